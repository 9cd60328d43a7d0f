#include "automation_settings.h"

#include <nlohmann/json.hpp>

#include "json_read.h"

namespace kovela {

namespace {

// Only a missing or non-text member gives the default. A stored empty text is kept, so an empty
// "export_format" does not turn back into "excel".
QString textOr(const OJson& o, const char* key, const QString& def) {
    const OJson& v = json::member(o, key);
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : def;
}

std::string trimmed(const QString& s) { return s.trimmed().toStdString(); }

}  // namespace

HotFolderConfig HotFolderConfig::fromStored(const JsonObject& stored) {
    const OJson o = stored.toJson();
    HotFolderConfig c;
    c.folder = textOr(o, "folder", c.folder);
    c.recursive = json::isTrue(json::member(o, "recursive"));
    c.outputDir = textOr(o, "output_dir", c.outputDir);
    c.successDir = textOr(o, "success_dir", c.successDir);
    c.failDir = textOr(o, "fail_dir", c.failDir);
    c.exportFormat = textOr(o, "export_format", c.exportFormat);
    c.enableBom = json::isTrue(json::member(o, "enable_bom"));
    c.parsingMode = textOr(o, "parsing_mode", c.parsingMode);
    return c;
}

JsonObject HotFolderConfig::toJson() const {
    OJson o = OJson::object();
    o["folder"] = trimmed(folder);
    o["recursive"] = recursive;
    o["output_dir"] = trimmed(outputDir);
    o["success_dir"] = trimmed(successDir);
    o["fail_dir"] = trimmed(failDir);
    o["export_format"] = trimmed(exportFormat);
    o["enable_bom"] = enableBom;
    o["parsing_mode"] = trimmed(parsingMode);
    return JsonObject::fromJson(o);
}

AfterTaskConfig AfterTaskConfig::fromStored(const JsonObject& stored) {
    const OJson o = stored.toJson();
    AfterTaskConfig c;
    c.copySuccessDir = textOr(o, "copy_success_dir", QString());
    c.moveFailDir = textOr(o, "move_fail_dir", QString());
    c.renameByDrawing = json::isTrue(json::member(o, "rename_by_drawing"));
    return c;
}

JsonObject AfterTaskConfig::mergedInto(const JsonObject& stored) const {
    // Works on a copy of the stored object, which is how members unknown to this struct survive a
    // save.
    OJson o = stored.toJson();
    o["copy_success_dir"] = trimmed(copySuccessDir);
    o["move_fail_dir"] = trimmed(moveFailDir);
    o["rename_by_drawing"] = renameByDrawing;
    return JsonObject::fromJson(o);
}

}  // namespace kovela
