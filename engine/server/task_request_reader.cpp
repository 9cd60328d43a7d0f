/*
 * Turns the JSON body of a task into a TaskRequest, or stops at the first unacceptable value with
 * a RequestError. readTaskRequest works through the top-level keys, gives the four template keys
 * to checkedSelection and the nested "extra" object to readExtra, which in turn relies on
 * readConverterSettings and readAfterTask. Many optional keys pass the target field's present
 * value as the fallback, so those defaults live in the structs and not here.
 */
#include "server/task_request_reader.h"

#include "common/plain_text.h"
#include "server/request_error.h"
#include "server/request_fields.h"

namespace kovela::server {

namespace {

// A template selection: null, one name, or names in priority order.
std::vector<std::string> checkedSelection(const ojson& body, const std::string& key) {
    // A missing key and null both give an empty list, and a single name gives a list of one, so
    // "A" and ["A"] read the same. An empty array is accepted and cannot be told from null
    // afterwards.
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return {};
    if (it->is_string()) return {it->get<std::string>()};
    if (it->is_array()) {
        std::vector<std::string> names;
        for (const auto& e : *it) {
            if (!e.is_string())
                throw RequestError("字段 \"" + key + "\" 类型错误：应为 null、模板名或模板名列表");
            names.push_back(e.get<std::string>());
        }
        return names;
    }
    throw RequestError("字段 \"" + key + "\" 类型错误：应为 null、模板名或模板名列表");
}

// Both bounds are inclusive: with 1 to 3600, 3600 passes while 0 and 3601 throw. The test comes
// before the cast to int, so narrowing cannot turn an out-of-range number into an accepted one.
int boundedInt(const ojson& obj, const std::string& key, int def, int lo, int hi) {
    auto v = fields::optInt(obj, key, def);
    if (v < lo || v > hi)
        throw RequestError("字段 \"" + key + "\" 超出范围：应在 " + std::to_string(lo) + " 到 " +
                           std::to_string(hi) + " 之间");
    return static_cast<int>(v);
}

TaskExtra readExtra(const ojson& body);

}  // namespace

// Fields are overwritten one by one, so after a throw `into` may hold the new path beside the old
// timeout; use it only when the call returns.
void readConverterSettings(const ojson& obj, TaskExtra& into) {
    into.odaPath = fields::optString(obj, "oda_path", into.odaPath);
    into.odaVersion = fields::optString(obj, "oda_version", into.odaVersion);
    into.odaTimeout = boundedInt(obj, "oda_timeout", into.odaTimeout, 1, 3600);
}

namespace {

TaskExtra readExtra(const ojson& body) {
    TaskExtra x;
    auto it = body.find("extra");
    if (it == body.end() || it->is_null()) return x;
    if (!it->is_object()) throw RequestError("字段 \"extra\" 类型错误：应为对象");
    const ojson& e = *it;
    readConverterSettings(e, x);
    x.odaRetries = boundedInt(e, "oda_retries", x.odaRetries, 0, 10);
    x.concurrency = boundedInt(e, "concurrency", x.concurrency, 1, 16);
    std::string policy = fields::optString(e, "corrupted_policy", "warn");
    if (policy == "warn") x.corruptedPolicy = CorruptedPolicy::Warn;
    else if (policy == "skip") x.corruptedPolicy = CorruptedPolicy::Skip;
    else if (policy == "error") x.corruptedPolicy = CorruptedPolicy::Error;
    else throw RequestError("字段 \"corrupted_policy\" 取值无效：应为 warn、skip 或 error");
    x.hashCache = fields::optBool(e, "hash_cache", x.hashCache);
    x.bomPerFileSheet = fields::optBool(e, "bom_per_file_sheet", x.bomPerFileSheet);
    x.ocrScale = fields::optNumber(e, "ocr_scale", x.ocrScale);
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(x.ocrScale >= 0.5 && x.ocrScale <= 8))
        throw RequestError("字段 \"ocr_scale\" 超出范围：应在 0.5 到 8 之间");
    x.ocrLang = fields::optString(e, "ocr_lang", x.ocrLang);
    x.ocrDenoise = fields::optBool(e, "ocr_denoise", x.ocrDenoise);
    x.ocrKeepTemp = fields::optBool(e, "ocr_keep_temp", x.ocrKeepTemp);
    // A wrong type for the option as a whole is an error here, while readAfterTask is lenient
    // about the members inside it.
    if (auto a = e.find("after_task"); a != e.end() && !a->is_null()) {
        if (!a->is_object()) throw RequestError("字段 \"after_task\" 类型错误：应为对象");
        x.afterTask = readAfterTask(*a);
    }
    return x;
}

std::string trimmedString(const ojson& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return {};
    return trimBlank(it->get<std::string>());
}

}  // namespace

AfterTaskConfig readAfterTask(const ojson& option) {
    AfterTaskConfig c;
    if (!option.is_object()) return c;
    c.copySuccessDir = trimmedString(option, "copy_success_dir");
    c.moveFailDir = trimmedString(option, "move_fail_dir");
    auto r = option.find("rename_by_drawing");
    // get<bool> would throw on another type, so the type test has to come first; 1 or "true" leave
    // renaming off.
    c.renameByDrawing = r != option.end() && r->is_boolean() && r->get<bool>();
    return c;
}

TaskRequest readTaskRequest(const ojson& body) {
    fields::requireObject(body);
    TaskRequest r;
    r.taskId = fields::requireString(body, "task_id");
    if (!isSafeTaskId(r.taskId))
        throw RequestError("字段 \"task_id\" 取值无效：只能包含字母、数字、- 和 _（最多 64 个）");
    r.taskName = fields::optString(body, "task_name", r.taskId);
    r.files = fields::requireStringList(body, "files");
    if (r.files.empty()) throw RequestError("字段 \"files\" 不能为空：请至少提供一个图纸文件");
    // A NUL character is legal in a JSON string, but system file calls would end the path there
    // and reach another file.
    for (const auto& f : r.files)
        if (f.empty() || f.find('\0') != std::string::npos)
            throw RequestError("字段 \"files\" 含有空路径");
    r.outputPath = fields::optString(body, "output_path");
    r.sourceType = fields::optString(body, "source_type", r.sourceType);
    r.parsingMode = fields::optString(body, "parsing_mode", r.parsingMode);
    r.enableBom = fields::optBool(body, "enable_bom", r.enableBom);
    r.titleBarTemplate = checkedSelection(body, "title_bar_template");
    r.dxfBomTemplate = checkedSelection(body, "dxf_bom_template");
    r.pdfBomTemplate = checkedSelection(body, "pdf_bom_template");
    r.ocrTemplate = checkedSelection(body, "ocr_template");
    r.extra = readExtra(body);
    // The snapshot store saves this body and passes it through a request reader again on resume,
    // so it must stay as received, without the defaults filled in above.
    r.raw = body;
    return r;
}

}  // namespace kovela::server
