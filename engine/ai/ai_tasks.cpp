/*
 * Puts drawing data to a language model through chatComplete() and turns the free-form answers
 * into checked structures. An answer passes through parseModelJson() and then a converter that
 * enforces types and size limits and throws AiError of kind Answer on a mismatch.
 * aiValidateRecords() splits records into batches, which worker threads send in parallel while the
 * calling thread watches the deadline and the asker; what was checked is merged in batch order.
 * aiGenerateTitleTemplate() makes a single call, and aiConnectionTest() returns the raw answer.
 */
#include "ai/ai_tasks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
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

// Numbers are accepted as their JSON text, so 12.5 becomes "12.5", and null becomes empty;
// booleans, lists and objects throw. The limit counts bytes, and a Chinese character takes three
// in UTF-8.
std::string shortText(const ojson& v, const char* what) {
    std::string s;
    if (v.is_string()) s = v.get<std::string>();
    else if (v.is_number()) s = v.dump();
    else if (v.is_null()) s = "";
    else throw AiError(std::string("AI 回复格式不符：") + what + " 应为文本", AiError::Kind::Answer);
    if (s.size() > kMaxTextBytes) throw AiError(std::string("AI 回复格式不符：") + what + " 过长", AiError::Kind::Answer);
    return s;
}

// The keys named here are the ones issuesFromModel() reads; change both together.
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
    // Keeps what lies between the end of the opening fence's line and the next fence, so a
    // language name after the backticks and any words around the block are dropped. If the line
    // end or closing fence is absent, the whole answer goes to the reader.
    if (fence != std::string::npos) {
        std::size_t start = text.find('\n', fence);
        std::size_t end = start == std::string::npos ? std::string::npos : text.find("```", start);
        if (start != std::string::npos && end != std::string::npos) text = text.substr(start + 1, end - start - 1);
    }
    auto j = readJson(text);
    if (!j) throw AiError("AI 回复不是有效的 JSON", AiError::Kind::Answer);
    return std::move(*j);
}

// Takes a bare list or an object holding it under "issues". One malformed item rejects the whole
// answer, so in aiValidateRecords() its batch counts as unchecked.
std::vector<AiIssue> issuesFromModel(const ojson& answer) {
    const ojson* list = &answer;
    if (answer.is_object() && answer.contains("issues")) list = &answer["issues"];
    if (!list->is_array()) throw AiError("AI 回复格式不符：应为问题列表", AiError::Kind::Answer);
    if (list->size() > kMaxIssues) throw AiError("AI 回复格式不符：问题过多", AiError::Kind::Answer);
    std::vector<AiIssue> issues;
    for (const ojson& item : *list) {
        if (!item.is_object()) throw AiError("AI 回复格式不符：问题应为对象", AiError::Kind::Answer);
        AiIssue i;
        // A missing key gives null here, which shortText() turns into an empty text.
        i.field = shortText(item.value("field", ojson()), "field");
        i.value = shortText(item.value("value", ojson()), "value");
        i.reason = shortText(item.value("reason", ojson()), "reason");
        // An item with only a value names neither a place nor a problem, so it is refused.
        if (i.field.empty() && i.reason.empty()) throw AiError("AI 回复格式不符：问题缺少 field 和 reason", AiError::Kind::Answer);
        issues.push_back(std::move(i));
    }
    return issues;
}

// Accepts the mapping under "field_map" or as the whole answer, and a lone label as well as a
// list: {"材料": "材质"} gives {"材料": ["材质"]}. The other keys of the result are fixed and never come
// from the model.
ojson titleTemplateFromModel(const ojson& answer) {
    const ojson* map = answer.is_object() && answer.contains("field_map") ? &answer["field_map"] : &answer;
    if (!map->is_object() || map->empty()) throw AiError("AI 回复格式不符：缺少字段映射 field_map", AiError::Kind::Answer);
    if (map->size() > kMaxFields) throw AiError("AI 回复格式不符：字段过多", AiError::Kind::Answer);
    ojson fieldMap = ojson::object();
    for (auto it = map->begin(); it != map->end(); ++it) {
        if (it.key().empty() || it.key().size() > 100) throw AiError("AI 回复格式不符：字段名无效", AiError::Kind::Answer);
        ojson labels = ojson::array();
        if (it->is_string()) labels.push_back(shortText(*it, "label"));
        else if (it->is_array() && it->size() <= kMaxLabelsPerField) {
            for (const ojson& l : *it) {
                if (!l.is_string()) throw AiError("AI 回复格式不符：标签应为文本", AiError::Kind::Answer);
                labels.push_back(shortText(l, "label"));
            }
        } else {
            throw AiError("AI 回复格式不符：字段 " + it.key() + " 的标签应为文本列表", AiError::Kind::Answer);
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

// The answer is returned without being compared with "OK"; a failed call shows as an exception
// from chatComplete().
std::string aiConnectionTest(const AiSettings& settings, const RetryPolicy& retry) {
    ojson messages = ojson::array();
    messages.push_back(message("user", "请只回答 OK"));
    return chatComplete(settings, messages, retry);
}

namespace {

// Covers records from up to but not including to, which must not exceed records.size().
ojson validationBatch(const std::vector<Record>& records, std::size_t from, std::size_t to) {
    ojson batch = ojson::array();
    for (std::size_t i = from; i < to; ++i) {
        ojson r;
        r["file_name"] = records[i].fileName;
        ojson fields = ojson::object();
        for (const auto& [k, v] : records[i].fields) fields[k] = v;
        r["fields"] = std::move(fields);
        batch.push_back(std::move(r));
    }
    return batch;
}

}  // namespace

ValidationReport aiValidateRecords(const AiSettings& settings, const std::vector<Record>& records,
                                   const std::function<bool()>& abandoned, const RetryPolicy& retry) {
    using Clock = std::chrono::steady_clock;
    // Rounds up: 45 records give (45 + 19) / 20 = 3 batches, of 20, 20 and 5.
    const std::size_t batches = (records.size() + kRecordsPerBatch - 1) / kRecordsPerBatch;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings.checkDeadlineSeconds));

    // Needs no lock: next hands each batch number to one worker, which writes only that slot, and
    // the slots are read after the workers are joined.
    std::vector<std::optional<std::vector<AiIssue>>> results(batches);  // set when the batch was checked
    std::atomic<std::size_t> next{0};
    std::atomic<bool> cancel{false};  // calls in flight end now, and none starts
    std::atomic<bool> noMore{false};  // no further call starts
    std::atomic<int> calls{0};
    std::mutex mutex;  // guards firstError and running
    std::condition_variable ended;
    std::optional<AiError> firstError;

    // No more workers than batches. With no records one worker still starts, finds no batch and
    // ends, giving an empty report. parallelCalls must not be 0, since std::clamp needs its upper
    // bound to be at least the lower one.
    const int parallel = static_cast<int>(std::clamp<std::size_t>(batches, 1, static_cast<std::size_t>(settings.parallelCalls)));
    int running = parallel;
    auto worker = [&] {
        for (;;) {
            if (noMore || cancel || Clock::now() >= deadline) break;
            const std::size_t b = next++;
            if (b >= batches) break;
            const std::size_t from = b * kRecordsPerBatch, to = std::min(records.size(), from + kRecordsPerBatch);
            ojson messages = ojson::array();
            messages.push_back(message("system", kValidatePrompt));
            // By default dump() throws on bytes that are not valid UTF-8, and an exception leaving
            // a thread ends the process; replace puts a substitute character there instead.
            messages.push_back(message(
                "user", validationBatch(records, from, to).dump(-1, ' ', false, ojson::error_handler_t::replace)));
            // Counted before the call, so failed and cancelled ones are included.
            ++calls;
            try {
                CallControl control{deadline, &cancel};
                results[b] = issuesFromModel(parseModelJson(chatComplete(settings, messages, retry, control)));
            } catch (const AiCallCancelled&) {
                // Not recorded in firstError: the end was asked for from here, and the empty slot
                // already marks the batch as unchecked.
                break;
            } catch (const AiError& e) {
                std::lock_guard lock(mutex);
                if (!firstError) firstError = e;
                // A service that fails (refused, timed out, an error status) would
                // fail the next call too: stop asking it. A bad answer is that
                // batch's alone.
                if (e.kind() == AiError::Kind::Service) noMore = true;
            }
        }
        std::lock_guard lock(mutex);
        // Lowered under the mutex, so the watching thread cannot miss the last worker between its
        // test and its wait.
        --running;
        ended.notify_all();
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < parallel; ++i) workers.emplace_back(worker);

    // The asker is watched while the calls run: once it has gone, or the
    // deadline has passed, the calls in flight are ended and no other starts.
    bool gone = false;
    {
        std::unique_lock lock(mutex);
        while (running > 0) {
            // Wakes when a worker ends, or after 100 ms to look at the asker and the clock again.
            ended.wait_for(lock, std::chrono::milliseconds(100));
            if (running == 0) break;
            // Released while abandoned() runs, because workers need the mutex to record an error
            // or to end. abandoned() is called on this thread only, and not again once it has
            // returned true.
            lock.unlock();
            if (!gone && abandoned && abandoned()) gone = true;
            if (gone || Clock::now() >= deadline) cancel = true;
            lock.lock();
        }
    }
    // running reaches 0 slightly before the threads are finished, and they use this function's
    // locals; a std::thread destroyed without a join would also end the process.
    for (auto& w : workers) w.join();

    ValidationReport report;
    report.calls = calls;
    for (std::size_t b = 0; b < batches; ++b) {
        // The last batch may be short: with 45 records, batch 2 has min(45, 60) - 40 = 5.
        const std::size_t size = std::min(records.size(), (b + 1) * kRecordsPerBatch) - b * kRecordsPerBatch;
        if (!results[b]) {
            report.unchecked += size;
            continue;
        }
        report.checked += size;
        // The issue limit holds for the merged report too; further issues are dropped, though
        // their records still count as checked.
        for (AiIssue& i : *results[b])
            if (report.issues.size() < kMaxIssues) report.issues.push_back(std::move(i));
    }
    // The order decides the outcome: a departed asker always gets an error, and a complete check
    // is returned even if the deadline has since passed. With nothing checked the first error is
    // thrown, or a timeout if there was none. With 25 of 45 checked the report is returned, and
    // its warning names the other 20 and the cause.
    if (gone) throw AiError("AI 校验已取消：客户端已断开");
    if (report.unchecked == 0) return report;
    const std::string limit = std::to_string(static_cast<int>(std::lround(settings.checkDeadlineSeconds)));
    if (report.checked == 0) {
        if (firstError) throw *firstError;
        throw AiError("AI 校验超时：" + limit + " 秒内没有完成任何一批记录的校验");
    }
    report.warning = "AI 校验未全部完成：还有 " + std::to_string(report.unchecked) + " 条记录未校验（" +
                     (firstError ? std::string(firstError->what()) : "已到 " + limit + " 秒时限") + "）";
    return report;
}

ojson aiGenerateTitleTemplate(const AiSettings& settings, const std::vector<std::string>& lines,
                              const RetryPolicy& retry) {
    // Both limits are tested before any call is made. Longer lines are cut to kMaxTextBytes rather
    // than refused.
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
