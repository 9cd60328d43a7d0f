#pragma once
// One parsing task's live state, shared between its worker threads and the
// HTTP handlers that report on it. Every member below the mutex is guarded by
// it; handlers only copy out small views, so polls never wait on parsing.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/records.h"
#include "tasks/task_request.h"

namespace kovela {

// A file is finished when done or cached. "failed" marks the file that ended a
// task under corrupted_policy "error"; like "pending" it is parsed on resume.
enum class FileState { Pending, Running, Done, Cached, Failed };
const char* fileStateName(FileState s);
FileState fileStateFromName(const std::string& name);  // unknown names read as Pending
inline bool isFinished(FileState s) { return s == FileState::Done || s == FileState::Cached; }

struct LogLine {
    std::int64_t timeMs = 0;  // milliseconds since the epoch
    std::string level;        // info | warning | error
    std::string message;
};

std::int64_t nowMs();
double nowSeconds();

class Task {
public:
    Task(TaskRequest request, double startTime);

    const TaskRequest& request() const { return m_request; }
    const std::string& id() const { return m_request.taskId; }

    // Views for the handlers.
    ojson progressJson() const;
    ojson logsJson(std::size_t since) const;
    ojson resultJson(const std::string& version) const;
    std::vector<Record> records() const;  // in file order
    std::string status() const;
    bool isLive() const;  // running or paused
    std::vector<LogLine> logLines() const;

    void log(const std::string& level, const std::string& message);

    // Control, between files.
    void pause();
    void resume();
    void stop();

    // Guarded state, used by the runner (TaskManager's workers).
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::vector<FileState> fileStates;
    std::vector<std::vector<Record>> fileRecords;
    std::vector<bool> fileFailed;  // finished with failed records (counted as failures)
    std::string statusText = "running";  // running | paused | done | failed | stopped
    std::string message;
    std::string error;
    bool paused = false;
    bool aborted = false;  // corrupted_policy "error" hit a broken file
    std::size_t nextIndex = 0;
    std::size_t finishedFiles = 0;  // done or cached, kept by the runner for its messages
    double startTime = 0;  // seconds since the epoch, first start of the task
    std::chrono::steady_clock::time_point runStart = std::chrono::steady_clock::now();
    double elapsedSec = 0;
    bool resultSuccess = false;
    std::vector<LogLine> logs;

    std::atomic<bool> stopRequested{false};  // also handed to the parser as ParseOptions::cancel
    std::atomic<int> activeWorkers{0};       // the last worker to leave finishes the task
    std::vector<std::thread> workers;

    // Once the task has ended (the caller holds mutex), nothing is added to
    // its records and log lines, and both are kept as one packed block.
    // Otherwise their thousands of small pieces, made while files were
    // parsed, lie scattered among the pages the OCR has since freed, and each
    // piece keeps a page resident, for each of the ended tasks the engine
    // keeps; packed, a task costs its own size.
    void packEndedState();

private:
    std::size_t finishedCountLocked() const;
    // The log lines from number `since` on.
    std::vector<LogLine> logLinesLocked(std::size_t since) const;
    // The records, then the log lines as [time, level, message] from
    // m_packedLogsAt on: two MessagePack arrays in one block.
    std::optional<std::vector<std::uint8_t>> m_packed;
    std::ptrdiff_t m_packedLogsAt = 0;

    TaskRequest m_request;
};

}  // namespace kovela
