#include "ai/ai_tasks.h"

#include <utility>

#include "common/json_reader.h"

namespace kovela {

namespace {

constexpr std::size_t kRecordsPerBatch = 20;
constexpr std::size_t kMaxIssues = 1000;
constexpr std::size_t kMaxTextBytes = 2000;
constexpr std::size_t kMaxFields = 50;
constexpr std::size_t kMaxLabelsPerField = 20;
constexpr std::size_t kMaxLines = 200;

ojson message(const char* role, const std::string& content) {
    ojson m;
    m["role"] = role;
    m["content"] = content;
    return m;
}

std::string shortText(const ojson& v, const char* what) {
    std::string s;
    if (v.is_string()) s = v.get<std::string>();
    else if (v.is_number()) s = v.dump();
    else if (v.is_null()) s = "";
    else throw AiError(std::string("AI 回复格式不符：") + what + " 应为文本");
    if (s.size() > kMaxTextBytes) throw AiError(std::string("AI 回复格式不符：") + what + " 过长");
    return s;
}

const char* kValidatePrompt =
    "你是机械图纸数据校核助手。下面是从图纸标题栏识别出的记录（JSON 数组，每项含文件名和字段）。"
    "找出明显可疑的值（图号格式异常、数量或重量不是数字、材料牌号不像材料、字段错位等）。"
    "只回答一个 JSON 数组，每项为 {\"field\": 字段名, \"value\": 识别值, \"reason\": 可疑原因}，"
    "没有问题时回答 []。不要回答其他文字。";

const char* kTemplatePrompt =
    "你是图纸标题栏模板助手。用户粘贴了标题栏中的文字（每行一条，通常为“标签：值”）。"
    "把每个标签映射到标准字段：图号、零件名称、材料、数量、版本、重量（其他字段用其原名）。"
    "只回答一个 JSON 对象 {\"field_map\": {标准字段名: [图纸上的标签, …]}}，不要回答其他文字。";

}  // namespace

ojson parseModelJson(const std::string& answer) {
    std::string text = answer;
    // Models like to wrap JSON in a Markdown code fence.
    std::size_t fence = text.find("```");
    if (fence != std::string::npos) {
        std::size_t start = text.find('\n', fence);
        std::size_t end = start == std::string::npos ? std::string::npos : text.find("```", start);
        if (start != std::string::npos && end != std::string::npos) text = text.substr(start + 1, end - start - 1);
    }
    auto j = readJson(text);
    if (!j) throw AiError("AI 回复不是有效的 JSON");
    return std::move(*j);
}

std::vector<AiIssue> issuesFromModel(const ojson& answer) {
    const ojson* list = &answer;
    if (answer.is_object() && answer.contains("issues")) list = &answer["issues"];
    if (!list->is_array()) throw AiError("AI 回复格式不符：应为问题列表");
    if (list->size() > kMaxIssues) throw AiError("AI 回复格式不符：问题过多");
    std::vector<AiIssue> issues;
    for (const ojson& item : *list) {
        if (!item.is_object()) throw AiError("AI 回复格式不符：问题应为对象");
        AiIssue i;
        i.field = shortText(item.value("field", ojson()), "field");
        i.value = shortText(item.value("value", ojson()), "value");
        i.reason = shortText(item.value("reason", ojson()), "reason");
        if (i.field.empty() && i.reason.empty()) throw AiError("AI 回复格式不符：问题缺少 field 和 reason");
        issues.push_back(std::move(i));
    }
    return issues;
}

ojson titleTemplateFromModel(const ojson& answer) {
    const ojson* map = answer.is_object() && answer.contains("field_map") ? &answer["field_map"] : &answer;
    if (!map->is_object() || map->empty()) throw AiError("AI 回复格式不符：缺少字段映射 field_map");
    if (map->size() > kMaxFields) throw AiError("AI 回复格式不符：字段过多");
    ojson fieldMap = ojson::object();
    for (auto it = map->begin(); it != map->end(); ++it) {
        if (it.key().empty() || it.key().size() > 100) throw AiError("AI 回复格式不符：字段名无效");
        ojson labels = ojson::array();
        if (it->is_string()) labels.push_back(shortText(*it, "label"));
        else if (it->is_array() && it->size() <= kMaxLabelsPerField) {
            for (const ojson& l : *it) {
                if (!l.is_string()) throw AiError("AI 回复格式不符：标签应为文本");
                labels.push_back(shortText(l, "label"));
            }
        } else {
            throw AiError("AI 回复格式不符：字段 " + it.key() + " 的标签应为文本列表");
        }
        fieldMap[it.key()] = std::move(labels);
    }
    ojson config;
    config["mode"] = "attribute_block";
    config["block_name"] = "";
    config["region"] = nullptr;
    config["field_map"] = std::move(fieldMap);
    return config;
}

std::string aiConnectionTest(const AiSettings& settings, const RetryPolicy& retry) {
    ojson messages = ojson::array();
    messages.push_back(message("user", "请只回答 OK"));
    return chatComplete(settings, messages, retry);
}

std::vector<AiIssue> aiValidateRecords(const AiSettings& settings, const std::vector<Record>& records,
                                       const RetryPolicy& retry) {
    std::vector<AiIssue> all;
    for (std::size_t at = 0; at < records.size(); at += kRecordsPerBatch) {
        ojson batch = ojson::array();
        for (std::size_t i = at; i < records.size() && i < at + kRecordsPerBatch; ++i) {
            ojson r;
            r["file_name"] = records[i].fileName;
            ojson fields = ojson::object();
            for (const auto& [k, v] : records[i].fields) fields[k] = v;
            r["fields"] = std::move(fields);
            batch.push_back(std::move(r));
        }
        ojson messages = ojson::array();
        messages.push_back(message("system", kValidatePrompt));
        messages.push_back(message("user", batch.dump(-1, ' ', false, ojson::error_handler_t::replace)));
        for (AiIssue& i : issuesFromModel(parseModelJson(chatComplete(settings, messages, retry)))) {
            if (all.size() >= kMaxIssues) break;
            all.push_back(std::move(i));
        }
    }
    return all;
}

ojson aiGenerateTitleTemplate(const AiSettings& settings, const std::vector<std::string>& lines,
                              const RetryPolicy& retry) {
    if (lines.empty()) throw AiError("请输入标题栏文字");
    if (lines.size() > kMaxLines) throw AiError("标题栏文字过多（最多 200 行）");
    std::string text;
    for (const std::string& l : lines) text += l.substr(0, kMaxTextBytes) + "\n";
    ojson messages = ojson::array();
    messages.push_back(message("system", kTemplatePrompt));
    messages.push_back(message("user", text));
    return titleTemplateFromModel(parseModelJson(chatComplete(settings, messages, retry)));
}

}  // namespace kovela
