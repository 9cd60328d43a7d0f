#pragma once
// Runs parsing tasks: each on its own pool of `concurrency` worker threads,
// with pause / continue / stop between files, a snapshot after every file, the
// hash cache, and the result workbook written when the task ends. HTTP
// handlers only read task state through here and never wait for parsing.

#include <filesystem>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/parse_options.h"
#include "common/records.h"
#include "tasks/hash_cache.h"
#include "tasks/snapshot_store.h"
#include "tasks/task.h"
#include "tasks/task_request.h"

namespace kovela {

// What the runtime needs from the rest of the engine, injected so the runtime
// does not depend on how drawings are read or results written.
struct TaskServices {
    // Parses one drawing; never throws for bad input (failed records instead).
    std::function<std::vector<Record>(const std::string& path, const ParseOptions&)> parse;
    // Fills the task's templates and synonyms into the options; returns warnings
    // (for example a selected template that no longer exists) for the task log.
    std::function<std::vector<std::string>(ParseOptions&, const TaskRequest&)> resolveTemplates;
    // Writes the result workbook; throws with a message a user can read.
    std::function<void(const std::string& path, const std::vector<Record>&, bool bomPerFileSheet)> writeWorkbook;
    // Checks a snapshot's stored request again before the task resumes.
    TaskRequestReader readRequest;
    std::string version;
    // How many ended tasks stay in memory for their results, logs and exports;
    // the oldest beyond this are let go when a task starts. Unfinished ones keep
    // their snapshot on disk and can still be resumed. The client reads the
    // records of the task it last saw end and exports that task; twenty leave
    // room for several clients and the hot folder, while the memory the kept
    // tasks take (some 60 KiB each, resident) stops growing within minutes.
    std::size_t keepEndedTasks = 20;
    // Runs on each worker thread just before it leaves: lets go of what parsing
    // keeps per thread (the OCR recognisers, tens of MiB each). The memory handed
    // back at the task's end then includes it, instead of it being freed after
    // that, when the last worker's thread exits, and kept by the allocator.
    std::function<void()> releaseThreadResources;
};

// What a resume does with the file that ended the task under corrupted_policy
// "error". Auto: parse it again when it changed since (the user replaced it),
// else skip it — parsed again unchanged (or gone) it would end the task again.
enum class AbortingFileChoice { Auto, Skip, Retry };

class TaskManager {
public:
    TaskManager(std::filesystem::path dataDir, TaskServices services);
    ~TaskManager();  // stops every task between files; their snapshots stay
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    // Throws TaskStateError when a task with this id is still running.
    void start(TaskRequest request);
    // Throws NotFoundError "任务不存在：<id>".
    std::shared_ptr<Task> require(const std::string& id) const;
    std::vector<std::shared_ptr<Task>> all() const;

    // Unfinished tasks on disk that are not running now, oldest first.
    ojson listSnapshots() const;
    // Carries on with the unfinished files under the same id; a skipped
    // aborting file counts as failed, with its reason. Both throw
    // NotFoundError for a missing snapshot, TaskStateError while the task runs.
    void resumeSnapshot(const std::string& id, AbortingFileChoice choice = AbortingFileChoice::Auto);
    void discardSnapshot(const std::string& id);

    const std::string& version() const { return m_services.version; }

    // Worker threads started by any task runtime of this process and not yet
    // joined. A thread that returned but was never joined keeps its stack, so
    // this is what a long-running engine would leak.
    static std::size_t unjoinedWorkerThreads();

private:
    void launch(std::shared_ptr<Task> task, const std::string& firstLog);
    void workerLoop(const std::shared_ptr<Task>& task, const ParseOptions& options);
    void processFile(const std::shared_ptr<Task>& task, const ParseOptions& options, std::size_t index);
    std::vector<Record> readFileRecords(const TaskRequest& req, const std::string& path, const ParseOptions& options,
                                        std::optional<std::string>& key, bool& fromCache);
    std::vector<std::string> keepFileOutcome(Task& task, std::size_t index, FileState state, bool abortTask, bool failed,
                                             const std::string& reason, const std::optional<std::string>& cacheKey,
                                             const std::vector<Record>& records);
    void finish(const std::shared_ptr<Task>& task);
    // The after-task actions on the sources, and the records moved along.
    void runSourceActions(const std::shared_ptr<Task>& task);
    void replaceTask(const std::shared_ptr<Task>& task);
    // Joins the workers of ended tasks and lets go of the oldest ended tasks
    // beyond keepEndedTasks.
    void reapEndedTasks();
    static void joinWorkers(Task& task);

    TaskServices m_services;
    SnapshotStore m_snapshots;
    HashCache m_cache;
    mutable std::mutex m_mutex;  // guards m_tasks and task replacement
    std::map<std::string, std::shared_ptr<Task>> m_tasks;
    std::map<std::string, std::uint64_t> m_launchOrder;  // by id: when it was last (re)started
    std::uint64_t m_launches = 0;
};

}  // namespace kovela
