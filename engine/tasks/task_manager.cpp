#include "tasks/task_manager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "common/atomic_file.h"
#include "platform/allocator_tuning.h"
#include "tasks/after_task.h"
#include "tasks/task_errors.h"

namespace kovela {

namespace {

std::atomic<std::size_t> g_unjoinedWorkers{0};

std::string fileNameOf(const std::string& path) { return pathToUtf8(pathFromUtf8(path).filename()); }

std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", s);
    return buf;
}

// How a parsed file ends up under the task's corrupted-file policy: its state,
// its log line, and whether the task ends on it.
struct FileOutcome {
    FileState state = FileState::Done;
    bool abortTask = false;
    std::string level = "info";
    std::string line;
};

FileOutcome outcomeOf(CorruptedPolicy policy, const std::string& name, bool fromCache, double took, bool failed,
                      const std::string& reason, std::vector<Record>& records) {
    FileOutcome o;
    o.state = fromCache ? FileState::Cached : FileState::Done;
    o.line = fromCache ? "命中缓存：" + name : "解析完成：" + name + "（" + seconds(took) + " 秒）";
    if (!failed) return o;
    switch (policy) {
        case CorruptedPolicy::Warn:
            o.level = "warning";
            o.line = "解析失败：" + name + "（" + reason + "）";
            break;
        case CorruptedPolicy::Skip:
            o.level = "warning";
            o.line = "已跳过无法解析的文件：" + name + "（" + reason + "）";
            records.clear();
            break;
        case CorruptedPolicy::Error:
            o.level = "error";
            o.line = "文件无法解析，任务终止：" + name + "（" + reason + "）";
            o.state = FileState::Failed;
            o.abortTask = true;
            records.clear();
            break;
    }
    return o;
}

}  // namespace

// m_services must stay declared before m_snapshots and m_cache: members are initialised in
// declaration order, and both read from it after the parameter has been moved away.
TaskManager::TaskManager(std::filesystem::path dataDir, TaskServices services)
    : m_services(std::move(services)),
      m_snapshots(dataDir / "snapshots", m_services.readRequest),
      m_cache(dataDir / "hash_cache", m_services.version) {}

TaskManager::~TaskManager() {
    std::vector<std::shared_ptr<Task>> tasks = all();
    for (auto& t : tasks) t->stop();
    for (auto& t : tasks) joinWorkers(*t);
}

std::size_t TaskManager::unjoinedWorkerThreads() { return g_unjoinedWorkers.load(); }

void TaskManager::joinWorkers(Task& task) {
    for (auto& w : task.workers)
        if (w.joinable()) {
            w.join();
            --g_unjoinedWorkers;
        }
    task.workers.clear();
}

void TaskManager::replaceTask(const std::shared_ptr<Task>& task) {
    // Caller holds m_mutex. The previous task under this id is no longer live,
    // so its workers are leaving or gone.
    auto it = m_tasks.find(task->id());
    if (it != m_tasks.end()) joinWorkers(*it->second);
    reapEndedTasks();
    m_tasks[task->id()] = task;
    m_launchOrder[task->id()] = ++m_launches;
}

void TaskManager::reapEndedTasks() {
    // Caller holds m_mutex. A thread that has returned keeps its stack until it
    // is joined, and an ended task keeps its records and logs: without this an
    // engine that runs for days grows with every task it ever ran. The workers
    // of an ended task have returned, or are returning from finish(), which
    // takes no lock of ours.
    std::vector<std::pair<std::uint64_t, std::string>> ended;
    for (auto& [id, t] : m_tasks) {
        if (t->isLive()) continue;
        joinWorkers(*t);
        ended.emplace_back(m_launchOrder[id], id);
    }
    if (ended.size() <= m_services.keepEndedTasks) return;
    std::sort(ended.begin(), ended.end());
    const std::size_t drop = ended.size() - m_services.keepEndedTasks;
    for (std::size_t i = 0; i < drop; ++i) {
        m_tasks.erase(ended[i].second);
        m_launchOrder.erase(ended[i].second);
    }
}

void TaskManager::start(TaskRequest request) {
    // Held to the end of the launch, so two requests with the same id cannot both pass the live
    // check.
    std::lock_guard lock(m_mutex);
    if (auto it = m_tasks.find(request.taskId); it != m_tasks.end() && it->second->isLive())
        throw TaskStateError("任务正在运行：" + request.taskId);
    auto task = std::make_shared<Task>(std::move(request), nowSeconds());
    try {
        // A snapshot that cannot be written costs the ability to resume, not the run: the failure
        // becomes a warning in the task's log.
        m_snapshots.begin(task->request(), task->startTime);
    } catch (const std::exception& e) {
        task->log("warning", std::string("快照写入失败，本任务中断后将无法续跑：") + e.what());
    }
    replaceTask(task);
    launch(task, "任务开始：共 " + std::to_string(task->request().files.size()) + " 个文件");
}

std::shared_ptr<Task> TaskManager::require(const std::string& id) const {
    std::lock_guard lock(m_mutex);
    auto it = m_tasks.find(id);
    if (it == m_tasks.end()) throw NotFoundError("任务不存在：" + id);
    return it->second;
}

// Returns copies of the pointers, so callers can go through the tasks without holding m_mutex, and
// a task dropped meanwhile stays valid for them.
std::vector<std::shared_ptr<Task>> TaskManager::all() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<Task>> out;
    for (auto& [id, t] : m_tasks) out.push_back(t);
    return out;
}

void TaskManager::launch(std::shared_ptr<Task> task, const std::string& firstLog) {
    const TaskRequest& req = task->request();
    auto options = std::make_shared<ParseOptions>(baseParseOptions(req));
    if (!firstLog.empty()) task->log("info", firstLog);
    if (m_services.resolveTemplates) {
        try {
            for (const auto& w : m_services.resolveTemplates(*options, req)) task->log("warning", w);
        } catch (const std::exception& e) {
            task->log("warning", std::string("模板加载失败，将自动识别：") + e.what());
        }
    }
    options->cancel = &task->stopRequested;

    std::size_t pending = 0;
    {
        std::lock_guard lock(task->mutex);
        for (auto s : task->fileStates)
            if (!isFinished(s)) ++pending;
        std::size_t done = task->fileStates.size() - pending;
        task->finishedFiles = done;
        task->message = "解析中 " + std::to_string(done) + "/" + std::to_string(task->fileStates.size());
    }
    int workers = static_cast<int>(std::clamp<std::size_t>(pending, 1, req.extra.concurrency));
    task->activeWorkers = workers;
    for (int i = 0; i < workers; ++i) {
        task->workers.emplace_back([this, task, options] { workerLoop(task, *options); });
        ++g_unjoinedWorkers;
    }
}

void TaskManager::workerLoop(const std::shared_ptr<Task>& task, const ParseOptions& options) {
    const std::size_t n = task->fileStates.size();
    // What this worker frees goes back to the system when the task ends.
    platform::keepThreadMemoryReturnable();
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock lock(task->mutex);
            task->wake.wait(lock, [&] { return !task->paused || task->stopRequested || task->aborted; });
            if (task->stopRequested || task->aborted) break;
            while (task->nextIndex < n && task->fileStates[task->nextIndex] != FileState::Pending)
                ++task->nextIndex;
            if (task->nextIndex >= n) break;
            index = task->nextIndex++;
            task->fileStates[index] = FileState::Running;
        }
        processFile(task, options, index);
        // Again after every file: a trim in between (another request's
        // quiet point) has used up this thread's turn.
        platform::keepThreadMemoryReturnable();
    }
    if (m_services.releaseThreadResources) m_services.releaseThreadResources();
    if (--task->activeWorkers == 0) finish(task);
}

void TaskManager::processFile(const std::shared_ptr<Task>& task, const ParseOptions& options, std::size_t index) {
    const TaskRequest& req = task->request();
    const std::string& path = req.files[index];
    const std::string name = fileNameOf(path);
    auto t0 = std::chrono::steady_clock::now();

    std::optional<std::string> key;
    bool fromCache = false;
    std::vector<Record> records = readFileRecords(req, path, options, key, fromCache);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    auto failedIt = std::find_if(records.begin(), records.end(), [](const Record& r) { return r.status == "failed"; });
    bool failed = failedIt != records.end();
    std::string reason = failed ? failedIt->failReason : std::string();

    // A parse that a stop may have cut short (failed, empty, or only some of its
    // layouts) did not really happen: the file stays unfinished and is parsed
    // again when the task is resumed.
    if (!fromCache && task->stopRequested) {
        std::lock_guard lock(task->mutex);
        task->fileStates[index] = FileState::Pending;
        return;
    }

    const FileOutcome outcome = outcomeOf(req.extra.corruptedPolicy, name, fromCache, took, failed, reason, records);
    std::vector<std::string> diskWarnings =
        keepFileOutcome(*task, index, outcome.state, outcome.abortTask, failed, reason,
                        fromCache ? std::nullopt : key, records);

    {
        std::lock_guard lock(task->mutex);
        task->fileStates[index] = outcome.state;
        task->fileRecords[index] = std::move(records);
        task->fileFailed[index] = failed;
        // Counted, not recounted: a walk over every file's state on each
        // file would hold the task's lock longer the larger the task.
        if (isFinished(outcome.state)) ++task->finishedFiles;
        task->message = "解析中 " + std::to_string(task->finishedFiles) + "/" + std::to_string(task->fileStates.size()) +
                        "：" + name;
        task->logs.push_back({nowMs(), outcome.level, outcome.line});
        for (auto& w : diskWarnings) task->logs.push_back({nowMs(), "warning", w});
        if (outcome.abortTask && !task->aborted) {
            task->aborted = true;
            task->paused = false;
            task->error = "文件无法解析，任务终止：" + name + "（" + reason + "）";
        }
    }
    if (outcome.abortTask) task->wake.notify_all();
}

// The file's records from the hash cache when the task uses it and has them,
// else from the parser (whose exceptions become one failed record).
std::vector<Record> TaskManager::readFileRecords(const TaskRequest& req, const std::string& path,
                                                 const ParseOptions& options, std::optional<std::string>& key,
                                                 bool& fromCache) {
    if (req.extra.hashCache) {
        key = m_cache.keyFor(path, options);
        if (key) {
            if (auto hit = m_cache.lookup(*key, path)) {
                fromCache = true;
                return std::move(*hit);
            }
        }
    }
    try {
        return m_services.parse(path, options);
    } catch (const std::exception& e) {
        return {failedRecord(path, std::string("解析出错：") + e.what())};
    } catch (...) {
        return {failedRecord(path, "解析出错")};
    }
}

// The file's snapshot (or, when the task ends on it, the abort) and its cache
// entry (under cacheKey, when it is to be cached); answers the warnings of writes that failed.
std::vector<std::string> TaskManager::keepFileOutcome(Task& task, std::size_t index, FileState state, bool abortTask,
                                                      bool failed, const std::string& reason,
                                                      const std::optional<std::string>& cacheKey,
                                                      const std::vector<Record>& records) {
    const std::string& path = task.request().files[index];
    std::vector<std::string> warnings;
    if (abortTask) {
        // Kept so that a resume can skip or retry this file instead of ending on it again.
        try {
            m_snapshots.saveAbort(task.id(), index, path, reason);
        } catch (const std::exception& e) {
            warnings.push_back(std::string("快照写入失败：") + e.what());
        }
        return warnings;
    }
    try {
        m_snapshots.saveFile(task.id(), index, path, state, failed, records);
    } catch (const std::exception& e) {
        warnings.push_back(std::string("快照写入失败：") + e.what());
    }
    if (cacheKey && !failed) {
        try {
            m_cache.store(*cacheKey, records);
        } catch (const std::exception& e) {
            warnings.push_back(std::string("缓存写入失败：") + e.what());
        }
    }
    return warnings;
}

void TaskManager::finish(const std::shared_ptr<Task>& task) {
    const TaskRequest& req = task->request();
    std::string status;
    std::string error;
    {
        std::lock_guard lock(task->mutex);
        // An abort outranks a stop: a task that hit a broken file and was then stopped ends as
        // "failed".
        status = task->aborted ? "failed" : task->stopRequested ? "stopped" : "done";
        error = task->error;
    }
    // Only a task that ran to its end acts on its sources: a stopped one is
    // resumed from its snapshot, which must still find every file where it was.
    if (status == "done") runSourceActions(task);
    // Read after the source actions, so the workbook carries the new file locations. records()
    // takes the task's mutex itself, so it must not be held here.
    std::vector<Record> records = task->records();

    std::string writeLine;
    std::string writeLevel = "info";
    if (!req.outputPath.empty() && m_services.writeWorkbook) {
        try {
            m_services.writeWorkbook(req.outputPath, records, req.extra.bomPerFileSheet);
            writeLine = "结果已写入：" + req.outputPath;
        } catch (const std::exception& e) {
            writeLevel = "error";
            writeLine = std::string("结果文件写入失败：") + e.what();
            if (status == "done") status = "failed";
            if (error.empty()) error = writeLine;
        }
    }
    // A task that ran to its end leaves no snapshot; every other end keeps one
    // so the task can be resumed (a failed write is redone by the resume).
    if (status == "done") m_snapshots.remove(task->id());

    // Held until the final status is set, so a poll sees either the live task or the complete end
    // state, not a mixture. The file writing above runs without it.
    std::lock_guard lock(task->mutex);
    int ok = 0, bad = 0;
    std::size_t finished = 0;
    for (std::size_t i = 0; i < task->fileStates.size(); ++i) {
        // A file that aborted the task adds to bad but not to finished, while one that was
        // finished with failed records adds to both.
        if (task->fileStates[i] == FileState::Failed || (isFinished(task->fileStates[i]) && task->fileFailed[i])) ++bad;
        else if (isFinished(task->fileStates[i])) ++ok;
        if (isFinished(task->fileStates[i])) ++finished;
    }
    task->elapsedSec = std::chrono::duration<double>(std::chrono::steady_clock::now() - task->runStart).count();
    if (!writeLine.empty()) task->logs.push_back({nowMs(), writeLevel, writeLine});
    std::string total = std::to_string(task->fileStates.size());
    if (status == "done") {
        task->message = "解析完成";
        task->logs.push_back({nowMs(), "info", "解析完成：共 " + total + " 个文件，成功 " + std::to_string(ok) +
                                                   " 个，失败 " + std::to_string(bad) + " 个，耗时 " +
                                                   seconds(task->elapsedSec) + " 秒"});
    } else if (status == "stopped") {
        task->message = "任务已停止";
        task->logs.push_back({nowMs(), "info", "任务已停止：已完成 " + std::to_string(finished) + "/" + total +
                                                   " 个文件，可在断点续跑中继续"});
    } else {
        task->message = error;
        task->logs.push_back({nowMs(), "error", "任务失败：" + error});
    }
    task->error = error;
    // A stopped task also counts as a success here; an abort or a failed workbook write does not.
    task->resultSuccess = status != "failed";
    // Must follow the last push to logs, since later reads of the log come from the packed block.
    task->packEndedState();
    platform::returnFreedMemory();
    task->paused = false;
    task->statusText = status;
}

void TaskManager::runSourceActions(const std::shared_ptr<Task>& task) {
    const AfterTaskConfig& config = task->request().extra.afterTask;
    if (!config.any()) return;
    std::vector<SourceOutcome> sources;
    {
        std::lock_guard lock(task->mutex);
        for (std::size_t i = 0; i < task->fileStates.size(); ++i) {
            SourceOutcome s;
            s.path = task->request().files[i];
            s.parsed = isFinished(task->fileStates[i]) && !task->fileFailed[i];
            for (const Record& r : task->fileRecords[i]) {
                const std::string* number = r.field("图号");
                if (number && !number->empty()) {
                    s.drawingNumber = *number;
                    break;
                }
            }
            sources.push_back(std::move(s));
        }
    }
    std::vector<std::string> where =
        runAfterTask(config, sources, [&task](const std::string& level, const std::string& message) {
            task->log(level, message);
        });
    // Records name each source where it now is, so previews and "open file" find it.
    std::lock_guard lock(task->mutex);
    for (std::size_t i = 0; i < where.size() && i < task->fileRecords.size(); ++i) {
        if (where[i] == sources[i].path) continue;
        std::string name = pathToUtf8(pathFromUtf8(where[i]).filename());
        for (Record& r : task->fileRecords[i]) {
            if (r.originalFile.empty()) r.originalFile = sources[i].path;  // the client's list holds this one
            r.file = where[i];
            r.fileName = name;
        }
    }
}

ojson TaskManager::listSnapshots() const {
    std::vector<std::string> live;
    for (auto& t : all())
        if (t->isLive()) live.push_back(t->id());
    ojson arr = ojson::array();
    for (auto& s : m_snapshots.summaries(
             [&](const std::string& id) { return std::find(live.begin(), live.end(), id) != live.end(); }))
        arr.push_back(std::move(s));
    ojson j;
    j["snapshots"] = std::move(arr);
    return j;
}

void TaskManager::resumeSnapshot(const std::string& id, AbortingFileChoice choice) {
    std::lock_guard lock(m_mutex);
    if (auto it = m_tasks.find(id); it != m_tasks.end() && it->second->isLive())
        throw TaskStateError("任务正在运行：" + id);
    auto snap = m_snapshots.load(id);
    if (!snap && m_snapshots.exists(id))
        throw TaskStateError("快照无法续跑（保存的任务设置无法读取），可将其丢弃：" + id);
    if (!snap) throw NotFoundError("快照不存在：" + id);
    auto task = std::make_shared<Task>(snap->request, snap->startTime);
    std::size_t finished = 0;
    for (std::size_t i = 0; i < snap->fileStates.size(); ++i) {
        task->fileStates[i] = snap->fileStates[i];
        task->fileRecords[i] = std::move(snap->fileRecords[i]);
        task->fileFailed[i] = snap->fileFailed[i];
        if (isFinished(task->fileStates[i])) ++finished;
    }
    std::string abortLine;
    if (snap->aborting) {
        const AbortingFile& a = *snap->aborting;
        const std::string& path = task->request().files[a.index];
        const std::string name = fileNameOf(path);
        bool retry = choice == AbortingFileChoice::Retry || (choice == AbortingFileChoice::Auto && a.changedSince && !a.gone);
        if (retry) {
            abortLine = "重新解析上次导致任务终止的文件：" + name;
        } else {
            std::vector<Record> failed{failedRecord(path, a.reason.empty() ? "文件无法解析" : a.reason)};
            // Written first: a resume that is cut short does not meet this file again.
            try {
                m_snapshots.saveFile(id, a.index, path, FileState::Done, true, failed);
            } catch (const std::exception& e) {
                abortLine = std::string("快照写入失败：") + e.what() + "；";
            }
            task->fileStates[a.index] = FileState::Done;
            task->fileFailed[a.index] = true;
            task->fileRecords[a.index] = std::move(failed);
            ++finished;
            abortLine += "已跳过上次导致任务终止的文件（记为失败）：" + name + (a.reason.empty() ? "" : "（" + a.reason + "）");
        }
    }
    std::size_t total = task->fileStates.size();
    replaceTask(task);
    task->log("info", "从断点恢复：已完成 " + std::to_string(finished) + "/" + std::to_string(total) +
                          " 个文件，继续处理剩余 " + std::to_string(total - finished) + " 个");
    if (!abortLine.empty()) task->log("warning", abortLine);
    launch(task, {});
}

void TaskManager::discardSnapshot(const std::string& id) {
    // Covers both the live check and the removal, so the task cannot be resumed between them and
    // lose its snapshot while running.
    std::lock_guard lock(m_mutex);
    if (auto it = m_tasks.find(id); it != m_tasks.end() && it->second->isLive())
        throw TaskStateError("任务正在运行，无法丢弃：" + id);
    if (!m_snapshots.exists(id)) throw NotFoundError("快照不存在：" + id);
    m_snapshots.remove(id);
}

}  // namespace kovela
