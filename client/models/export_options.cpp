/*
 * Writes the options that are set as compact JSON; testing the optional rather than its value
 * means an explicit false is still sent.
 */
#include "export_options.h"

#include <nlohmann/json.hpp>

namespace kovela {

QByteArray ExportOptions::toJsonText() const {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    if (splitField) o["split_field"] = splitField->toStdString();
    if (bomPerFileSheet) o["bom_per_file_sheet"] = *bomPerFileSheet;
    if (templatePath) o["template_path"] = templatePath->toStdString();
    if (withBomSheet) o["with_bom_sheet"] = *withBomSheet;
    return QByteArray::fromStdString(o.dump());
}

}  // namespace kovela
