/*
 * Reads export options from JSON, checking each value's type instead of converting it. Unknown
 * keys are ignored.
 */
#include "export_options.h"

namespace kovela {

namespace {

// Null counts as missing and gives the default, but the string "true" or the number 1 throws.
bool boolOption(const ojson& o, const char* key, bool def) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return def;
    if (!it->is_boolean()) throw ExportError(std::string("导出选项 ") + key + " 必须是布尔值");
    return it->get<bool>();
}

std::string textOption(const ojson& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return {};
    if (!it->is_string()) throw ExportError(std::string("导出选项 ") + key + " 必须是文本");
    return it->get<std::string>();
}

}  // namespace

ExportOptions exportOptionsFromJson(const ojson& options) {
    ExportOptions out;
    // A request without options gets the defaults declared in ExportOptions; any other non-object,
    // such as an array, is refused.
    if (options.is_null()) return out;
    if (!options.is_object()) throw ExportError("导出选项必须是对象");
    out.bomPerFileSheet = boolOption(options, "bom_per_file_sheet", false);
    out.splitField = textOption(options, "split_field");
    out.templatePath = textOption(options, "template_path");
    out.withBomSheet = boolOption(options, "with_bom_sheet", true);
    return out;
}

}  // namespace kovela
