/*
 * Keeps one task's file states, records and log under a single mutex and turns them into JSON
 * views for handlers that poll. While the task runs, the views read the plain vectors; after
 * packEndedState() records and log lines are decoded from a packed block instead, in the same
 * shape. pause(), resume() and stop() change flags that workers look at between files. Methods
 * ending in Locked expect the caller to hold the mutex, because one thread cannot lock a
 * std::mutex twice.
 */
#include "tasks/task.h"

#include <cmath>

namespace kovela {

const char* fileStateName(FileState s) {
    switch (s) {
        case FileState::Pending: return "pending";
        case FileState::Running: return "running";
        case FileState::Done: return "done";
        case FileState::Cached: return "cached";
        case FileState::Failed: return "failed";
    }
    return "pending";
}

// "running" also reads as Pending, so a file that was in the middle of a parse counts as
// unfinished and can be picked up again.
FileState fileStateFromName(const std::string& name) {
    if (name == "done") return FileState::Done;
    if (name == "cached") return FileState::Cached;
    if (name == "failed") return FileState::Failed;
    return FileState::Pending;
}

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

double nowSeconds() { return static_cast<double>(nowMs()) / 1000.0; }

// The per-file vectors share one index with request.files. The size comes from m_request because
// the parameter has already been moved from.
Task::Task(TaskRequest request, double start) : m_request(std::move(request)) {
    std::size_t n = m_request.files.size();
    fileStates.assign(n, FileState::Pending);
    fileRecords.assign(n, {});
    fileFailed.assign(n, false);
    startTime = start;
}

std::size_t Task::finishedCountLocked() const {
    std::size_t n = 0;
    for (auto s : fileStates)
        if (isFinished(s)) ++n;
    return n;
}

ojson Task::progressJson() const {
    std::lock_guard lock(mutex);
    std::size_t total = fileStates.size();
    // A task without files reports 100 instead of dividing by zero. The value is rounded to one
    // decimal: 1 of 3 files gives 33.333, then 333 after scaling and rounding, then 33.3.
    double percent = total ? 100.0 * static_cast<double>(finishedCountLocked()) / total : 100.0;
    percent = std::round(percent * 10) / 10;
    ojson j;
    j["progress"] = percent;
    j["message"] = message;
    j["status"] = statusText;
    return j;
}

ojson Task::logsJson(std::size_t since) const {
    std::lock_guard lock(mutex);
    ojson arr = ojson::array();
    for (const LogLine& line : logLinesLocked(since)) {
        ojson l;
        l["time"] = line.timeMs;
        l["level"] = line.level;
        l["message"] = line.message;
        arr.push_back(std::move(l));
    }
    ojson j;
    j["logs"] = std::move(arr);
    return j;
}

ojson Task::resultJson(const std::string& version) const {
    std::lock_guard lock(mutex);
    int successCount = 0, failCount = 0;
    for (std::size_t i = 0; i < fileStates.size(); ++i) {
        // Pending and Running files fall into neither count, so the two can add up to less than
        // file_count.
        if (fileStates[i] == FileState::Failed || (isFinished(fileStates[i]) && fileFailed[i])) ++failCount;
        else if (isFinished(fileStates[i])) ++successCount;
    }
    // elapsedSec is filled in when the task finishes; until then the time is measured from
    // runStart.
    bool live = statusText == "running" || statusText == "paused";
    double elapsed = live ? std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count()
                          : elapsedSec;
    ojson r;
    r["success"] = !live && resultSuccess;
    r["error"] = error;
    r["output_path"] = m_request.outputPath;
    r["file_count"] = static_cast<int>(fileStates.size());
    r["success_count"] = successCount;
    r["fail_count"] = failCount;
    r["elapsed_sec"] = std::round(elapsed * 1000) / 1000;
    r["version"] = version;
    r["status"] = statusText;
    ojson j;
    j["result"] = std::move(r);
    return j;
}

std::vector<Record> Task::records() const {
    std::lock_guard lock(mutex);
    std::vector<Record> out;
    if (m_packed) {
        // from_msgpack expects exactly one value in its range, so the range must stop at
        // m_packedLogsAt, where the log array begins.
        const ojson all = ojson::from_msgpack(m_packed->begin(), m_packed->begin() + m_packedLogsAt);
        out.reserve(all.size());
        for (const auto& r : all) out.push_back(recordFromJson(r));
        return out;
    }
    for (std::size_t i = 0; i < fileRecords.size(); ++i)
        if (isFinished(fileStates[i]))
            out.insert(out.end(), fileRecords[i].begin(), fileRecords[i].end());
    return out;
}

void Task::packEndedState() {
    // MessagePack keeps every byte of a text and every number as it was.
    ojson records = ojson::array();
    // The same filter as in records(), so packing does not change which records a caller gets.
    for (std::size_t i = 0; i < fileRecords.size(); ++i)
        if (isFinished(fileStates[i]))
            for (const auto& r : fileRecords[i]) records.push_back(toJson(r));
    ojson lines = ojson::array();
    for (const auto& l : logs) lines.push_back(ojson::array({l.timeMs, l.level, l.message}));
    // One block, the log after the records: a log poll decodes the log alone.
    std::vector<std::uint8_t> packed = ojson::to_msgpack(records);
    m_packedLogsAt = static_cast<std::ptrdiff_t>(packed.size());
    ojson::to_msgpack(lines, packed);
    packed.shrink_to_fit();
    m_packed = std::move(packed);
    // From here on readers use m_packed, so closing log lines must be pushed before packing.
    // fileStates and fileFailed stay, since resultJson() still counts from them.
    fileRecords = {};
    logs = {};
}

std::vector<LogLine> Task::logLinesLocked(std::size_t since) const {
    std::vector<LogLine> out;
    if (!m_packed) {
        // A live task's poll copies only the lines it has not seen.
        if (since < logs.size()) out.assign(logs.begin() + static_cast<std::ptrdiff_t>(since), logs.end());
        return out;
    }
    const ojson all = ojson::from_msgpack(m_packed->begin() + m_packedLogsAt, m_packed->end());
    for (std::size_t i = since; i < all.size(); ++i)
        out.push_back({all[i][0].get<std::int64_t>(), all[i][1].get<std::string>(), all[i][2].get<std::string>()});
    return out;
}

std::string Task::status() const {
    std::lock_guard lock(mutex);
    return statusText;
}

bool Task::isLive() const {
    std::lock_guard lock(mutex);
    return statusText == "running" || statusText == "paused";
}

std::vector<LogLine> Task::logLines() const {
    std::lock_guard lock(mutex);
    return logLinesLocked(0);
}

void Task::log(const std::string& level, const std::string& msg) {
    std::lock_guard lock(mutex);
    logs.push_back({nowMs(), level, msg});
}

void Task::pause() {
    std::lock_guard lock(mutex);
    if (statusText != "running") return;
    paused = true;
    statusText = "paused";
    message = "已暂停";
    logs.push_back({nowMs(), "info", "任务已暂停，当前文件完成后停止处理"});
}

void Task::resume() {
    {
        std::lock_guard lock(mutex);
        if (statusText != "paused") return;
        paused = false;
        statusText = "running";
        message = "继续解析";
        logs.push_back({nowMs(), "info", "任务已继续"});
    }
    // Notified after the lock is released, so a woken worker does not run straight into a held
    // mutex.
    wake.notify_all();
}

// The task stays live until finish() sets its final status, so its id cannot be started again
// while workers are still leaving.
void Task::stop() {
    {
        std::lock_guard lock(mutex);
        if (statusText != "running" && statusText != "paused") return;
        // Set under the mutex although it is atomic: a worker that has just tested its wait
        // condition could otherwise fall asleep after the notification and miss it.
        stopRequested = true;
        if (paused) statusText = "running";  // waiting workers wake up and leave
        paused = false;
        message = "正在停止...";
        logs.push_back({nowMs(), "info", "收到停止指令，正在停止任务"});
    }
    wake.notify_all();
}

}  // namespace kovela
