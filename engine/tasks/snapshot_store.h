#pragma once
// Snapshots of tasks on disk, so a task cut short (stopped, failed, or the
// engine killed) can carry on later without parsing a finished file twice.
//
// Layout, one folder per task under <data>/snapshots/<task id>/:
//   task.json          id, name, files, start time and the original request,
//                      written once when the task starts
//   files/<index>.json one per finished file: its state and its records,
//                      written atomically as soon as the file is done; for
//                      the file that ended the task under corrupted_policy
//                      "error", state "failed" with the reason and the
//                      file's size and time then (to tell whether it changed)
// A file is therefore written once per finished drawing, never rewritten, so
// saving stays cheap for tasks of thousands of files.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/records.h"
#include "tasks/task.h"
#include "tasks/task_request.h"

namespace kovela {

// A snapshot keeps the request exactly as it arrived, so resuming it passes
// the same checks as a new request; this reads it back or throws.
using TaskRequestReader = std::function<TaskRequest(const ojson& request)>;

// The file that ended the task under corrupted_policy "error".
struct AbortingFile {
    std::size_t index = 0;
    std::string reason;
    bool changedSince = false;  // size or time differ from when it failed
    bool gone = false;          // no longer there to be read
};

struct Snapshot {
    TaskRequest request;
    std::optional<AbortingFile> aborting;
    double startTime = 0;
    std::vector<FileState> fileStates;           // one per file of the request
    std::vector<std::vector<Record>> fileRecords;  // records of finished files
    std::vector<bool> fileFailed;
};

class SnapshotStore {
public:
    SnapshotStore(std::filesystem::path root, TaskRequestReader readRequest);  // <data>/snapshots

    // All throw std::runtime_error when the disk refuses the write.
    void begin(const TaskRequest& request, double startTime);
    void saveFile(const std::string& taskId, std::size_t index, const std::string& file,
                  FileState state, bool failedRecords, const std::vector<Record>& records);
    // The file that ended the task: its reason and its size and time now.
    void saveAbort(const std::string& taskId, std::size_t index, const std::string& file, const std::string& reason);
    void remove(const std::string& taskId);

    bool exists(const std::string& taskId) const;
    // nullopt when the snapshot is missing or unreadable.
    std::optional<Snapshot> load(const std::string& taskId) const;
    // Ids of every stored snapshot, oldest start first.
    std::vector<std::string> ids() const;
    // The listing entry of GET /api/snapshots, without the records.
    std::optional<ojson> summary(const std::string& taskId) const;
    // The entries of every stored snapshot whose id `skip` does not name,
    // oldest start first; each task.json is read once.
    std::vector<ojson> summaries(const std::function<bool(const std::string& taskId)>& skip) const;

private:
    struct Head {
        double startTime = 0;
        std::string taskId;
        ojson json;  // task.json
    };
    std::filesystem::path dirOf(const std::string& taskId) const;
    // Every readable task.json, oldest start first.
    std::vector<Head> heads() const;
    std::optional<ojson> summaryOf(const std::string& taskId, const ojson& head) const;
    void writeFileEntry(const std::string& taskId, std::size_t index, const ojson& entry);

    std::filesystem::path m_root;
    TaskRequestReader m_readRequest;
};

}  // namespace kovela
