/*
 * Saves a task's progress as small JSON files and rebuilds it from them. begin empties the task's
 * folder and writes task.json, so it must run before the saves; saveFile and saveAbort then add
 * one entry per file index. load passes the stored request through the injected reader and
 * combines it with the entries, leaving as Pending whatever is not shown to be finished. The
 * listing side goes through heads and summaryOf, which report states without decoding records. The
 * store takes no lock and caches nothing, so each query reads the disk again.
 */
#include "tasks/snapshot_store.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <tuple>

#include "common/atomic_file.h"
#include "common/json_reader.h"

namespace kovela {

namespace fs = std::filesystem;

namespace {

// Unreadable, damaged or limit-breaking files count as absent.
std::optional<ojson> readSnapshotJson(const fs::path& p) { return readJsonFile(p); }

// Invalid UTF-8, possible in file names or messages, is replaced; the default handler would throw
// and the entry would not be saved.
std::string dumpJson(const ojson& j) {
    return j.dump(-1, ' ', false, ojson::error_handler_t::replace);
}

// File states read from files/<index>.json; entries that do not parse are
// treated as not finished, so at worst a file is parsed again.
struct FileEntry {
    FileState state = FileState::Pending;
    // Set for a finished file whose records count as a failure. This differs from
    // FileState::Failed, which marks the file that ended the task.
    bool failed = false;
    std::vector<Record> records;
    std::string reason;  // of the file that ended the task
    // This and `gone` are worked out while reading a Failed entry, by comparing with the disk at
    // that moment; for other states they stay false.
    bool changedSince = false;
    bool gone = false;
};

// A file's size and modification time, to tell later whether it changed.
std::pair<std::int64_t, std::int64_t> sourceStamp(const std::string& file) {
    std::error_code ec;
    const fs::path p = pathFromUtf8(file);
    auto size = fs::file_size(p, ec);
    // A size of -1 stands for a file that could not be examined, since no real size is negative.
    // If -1 was saved and the file is back later with 2048 bytes, the sizes differ and it counts
    // as changed.
    if (ec) return {-1, 0};
    auto mtime = fs::last_write_time(p, ec);
    if (ec) return {-1, 0};
    return {static_cast<std::int64_t>(size), static_cast<std::int64_t>(mtime.time_since_epoch().count())};
}

std::optional<FileEntry> readFileEntry(const fs::path& p, const std::string& expectedFile, bool withRecords) {
    auto j = readSnapshotJson(p);
    if (!j || !j->is_object()) return std::nullopt;
    // Entries are found by index alone, so the stored path must match too; otherwise the records
    // of one drawing could be credited to another.
    if (j->value("file", std::string()) != expectedFile) return std::nullopt;
    FileEntry e;
    e.state = fileStateFromName(j->value("status", std::string()));
    e.failed = j->value("failed_records", false);
    if (e.state == FileState::Failed) {
        e.reason = j->value("reason", std::string());
        auto [size, mtime] = sourceStamp(expectedFile);
        e.gone = size < 0;
        // Stamps are compared for equality only, so an older modification time is a change as
        // well. An entry without "size" falls back to -1 and therefore counts as changed when the
        // file exists.
        e.changedSince = !e.gone && (size != j->value("size", std::int64_t(-1)) || mtime != j->value("mtime", std::int64_t(0)));
        return e;
    }
    // Listings pass false and skip decoding the records. With true, one record that does not
    // decode rejects the whole entry, so a file is never restored with part of its records.
    if (withRecords) {
        auto it = j->find("records");
        if (it == j->end() || !it->is_array()) return std::nullopt;
        try {
            for (const auto& r : *it) e.records.push_back(recordFromJson(r));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return e;
}

// What every files/<index>.json begins with.
ojson fileEntryHead(std::size_t index, const std::string& file, FileState state, bool failedRecords) {
    ojson j;
    j["index"] = index;
    j["file"] = file;
    j["status"] = fileStateName(state);
    j["failed_records"] = failedRecords;
    return j;
}

// A missing or non-numeric time reads as 0, which puts such a snapshot before those with a later
// time in the sorted lists.
double startTimeOf(const ojson& head) {
    auto st = head.find("start_time");
    return st != head.end() && st->is_number() ? st->get<double>() : 0;
}

}  // namespace

SnapshotStore::SnapshotStore(fs::path root, TaskRequestReader readRequest)
    : m_root(std::move(root)), m_readRequest(std::move(readRequest)) {}

fs::path SnapshotStore::dirOf(const std::string& taskId) const {
    // Ids are checked by isSafeTaskId before they reach the store.
    return m_root / taskId;
}

void SnapshotStore::begin(const TaskRequest& request, double startTime) {
    fs::path dir = dirOf(request.taskId);
    // A new task under an old id must not inherit the old task's finished files.
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir / "files");
    ojson j;
    j["task_id"] = request.taskId;
    j["task_name"] = request.taskName;
    j["files"] = request.files;
    j["start_time"] = startTime;
    j["request"] = request.raw;
    // Written after the folders exist, and the file that exists() looks for: a folder left without
    // it by an interruption does not count as a snapshot. "files" and "task_name" are stored
    // beside the request so that a listing can show them even when the request no longer passes
    // its checks.
    writeFileAtomic(dir / "task.json", dumpJson(j));
}

void SnapshotStore::saveFile(const std::string& taskId, std::size_t index, const std::string& file,
                             FileState state, bool failedRecords, const std::vector<Record>& records) {
    ojson j = fileEntryHead(index, file, state, failedRecords);
    ojson arr = ojson::array();
    for (const auto& r : records) arr.push_back(toJson(r));
    j["records"] = std::move(arr);
    writeFileEntry(taskId, index, j);
}

void SnapshotStore::saveAbort(const std::string& taskId, std::size_t index, const std::string& file,
                              const std::string& reason) {
    // The stamp is taken now, when the failure is saved, because a later look compares against it
    // to decide whether parsing again is worthwhile.
    auto [size, mtime] = sourceStamp(file);
    ojson j = fileEntryHead(index, file, FileState::Failed, true);
    j["reason"] = reason;
    j["size"] = size;
    j["mtime"] = mtime;
    // Kept as an empty array although readFileEntry returns for a Failed entry before it looks at
    // records.
    j["records"] = ojson::array();
    writeFileEntry(taskId, index, j);
}

void SnapshotStore::writeFileEntry(const std::string& taskId, std::size_t index, const ojson& entry) {
    fs::path dir = dirOf(taskId) / "files";
    // Does nothing when begin has already made the folder; it matters when the folder has gone
    // missing since then.
    fs::create_directories(dir);
    // Not waited onto the disk: one entry per parsed file, and the workers
    // would queue for the disk instead of parsing. After a power loss an
    // empty or missing entry reads as a file not finished, parsed again on
    // resume; the task's own file (its request) is synced.
    writeFileAtomic(dir / (std::to_string(index) + ".json"), dumpJson(entry), WriteDurability::Unsynced);
}

// Errors are dropped, so a caller cannot tell from this call whether the folder is gone; a missing
// folder is no error. The id becomes part of the path being deleted, so it must have passed
// isSafeTaskId beforehand.
void SnapshotStore::remove(const std::string& taskId) {
    std::error_code ec;
    fs::remove_all(dirOf(taskId), ec);
}

bool SnapshotStore::exists(const std::string& taskId) const {
    std::error_code ec;
    // The id test comes first so that an unchecked id never becomes part of a path.
    return isSafeTaskId(taskId) && fs::is_regular_file(dirOf(taskId) / "task.json", ec);
}

std::optional<Snapshot> SnapshotStore::load(const std::string& taskId) const {
    if (!isSafeTaskId(taskId)) return std::nullopt;
    auto head = readSnapshotJson(dirOf(taskId) / "task.json");
    if (!head || !head->is_object()) return std::nullopt;
    Snapshot s;
    try {
        // operator[] yields null for a missing "request", so the reader decides about that case
        // too. Any exception it throws makes the snapshot count as unreadable.
        s.request = m_readRequest((*head)["request"]);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The folder name and the id inside the request must agree; a folder copied or renamed by hand
    // would otherwise resume under another task's id.
    if (s.request.taskId != taskId) return std::nullopt;
    s.startTime = startTimeOf(*head);
    std::size_t n = s.request.files.size();
    // Everything starts as Pending and only a finished entry changes that. With three files, entry
    // 0 done, entry 1 failed and entry 2 missing, the states become Done, Pending, Pending and
    // `aborting` points at index 1.
    s.fileStates.assign(n, FileState::Pending);
    s.fileRecords.assign(n, {});
    s.fileFailed.assign(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        fs::path p = dirOf(taskId) / "files" / (std::to_string(i) + ".json");
        std::error_code ec;
        if (!fs::exists(p, ec)) continue;
        auto e = readFileEntry(p, s.request.files[i], true);
        if (e && e->state == FileState::Failed) {
            // The file itself stays Pending, and its reason travels separately for whoever resumes
            // the task. Should several entries be marked failed, the one with the highest index is
            // kept.
            s.aborting = AbortingFile{i, e->reason, e->changedSince, e->gone};
            continue;
        }
        // A damaged entry, or one naming an unfinished state such as running, is passed over,
        // which costs a second parse but loses no file.
        if (!e || !isFinished(e->state)) continue;
        s.fileStates[i] = e->state;
        s.fileFailed[i] = e->failed;
        s.fileRecords[i] = std::move(e->records);
    }
    return s;
}

std::vector<SnapshotStore::Head> SnapshotStore::heads() const {
    std::vector<Head> found;
    std::error_code ec;
    // With the error code, a root folder that does not exist yet gives an empty list instead of an
    // exception, and an error midway ends the scan with what was found so far.
    for (fs::directory_iterator it(m_root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string id = pathToUtf8(it->path().filename());
        if (!isSafeTaskId(id)) continue;
        auto head = readSnapshotJson(it->path() / "task.json");
        if (!head || !head->is_object()) continue;
        // Braced initialisers are evaluated left to right, so the start time is read before the
        // JSON is moved away.
        found.push_back({startTimeOf(*head), std::move(id), std::move(*head)});
    }
    // The id breaks ties between equal start times, so the order does not depend on how the file
    // system lists folders.
    std::sort(found.begin(), found.end(), [](const Head& a, const Head& b) {
        return std::tie(a.startTime, a.taskId) < std::tie(b.startTime, b.taskId);
    });
    return found;
}

std::vector<std::string> SnapshotStore::ids() const {
    std::vector<std::string> out;
    for (auto& h : heads()) out.push_back(std::move(h.taskId));
    return out;
}

std::vector<ojson> SnapshotStore::summaries(const std::function<bool(const std::string& taskId)>& skip) const {
    std::vector<ojson> out;
    // `skip` is asked before summaryOf, so no file entries are read for a task that is left out.
    for (const auto& h : heads())
        if (!skip(h.taskId))
            if (auto s = summaryOf(h.taskId, h.json)) out.push_back(std::move(*s));
    return out;
}

std::optional<ojson> SnapshotStore::summary(const std::string& taskId) const {
    if (!isSafeTaskId(taskId)) return std::nullopt;
    auto head = readSnapshotJson(dirOf(taskId) / "task.json");
    if (!head || !head->is_object()) return std::nullopt;
    return summaryOf(taskId, *head);
}

std::optional<ojson> SnapshotStore::summaryOf(const std::string& taskId, const ojson& head) const {
    auto files = head.find("files");
    if (files == head.end() || !files->is_array()) return std::nullopt;
    ojson status = ojson::object();
    std::size_t i = 0;
    std::optional<std::pair<std::string, FileEntry>> aborting;
    // `i` has to advance in step with the list, since the position in "files" is the number in the
    // entry's file name. A value that is not a string gives up the whole summary.
    for (const auto& f : *files) {
        if (!f.is_string()) return std::nullopt;
        std::string path = f.get<std::string>();
        fs::path p = dirOf(taskId) / "files" / (std::to_string(i) + ".json");
        std::error_code ec;
        FileState state = FileState::Pending;
        if (fs::exists(p, ec))
            if (auto e = readFileEntry(p, path, false)) {
                state = e->state;
                if (state == FileState::Failed) aborting.emplace(path, std::move(*e));
            }
        status[path] = fileStateName(state);
        ++i;
    }
    ojson j;
    j["task_id"] = taskId;
    j["task_name"] = head.value("task_name", std::string());
    j["files"] = *files;
    j["file_status"] = std::move(status);
    j["start_time"] = startTimeOf(head);
    // Whether continuing can work, and what it will do about the file that
    // ended the task, in words for the list.
    bool resumable = true;
    std::string note;
    // The reader runs only to learn whether it throws; its result is discarded. This applies the
    // check load would make, so the listing can warn before anyone tries to resume.
    try {
        const auto request = head.find("request");
        m_readRequest(request != head.end() ? *request : ojson());
    } catch (const std::exception& e) {
        resumable = false;
        note = std::string("无法续跑：保存的任务设置无效（") + e.what() + "）";
    }
    j["resumable"] = resumable;
    if (aborting) {
        j["aborting_file"] = aborting->first;
        j["abort_reason"] = aborting->second.reason;
        // What a resume may be told to do with it ("failed_file"), and what it
        // does when told nothing: parse it again only when it changed. A file
        // that is gone can only be skipped.
        const bool gone = aborting->second.gone;
        j["failed_file_choices"] = gone ? ojson::array({"skip"}) : ojson::array({"skip", "retry"});
        // An edited file gives the choices skip and retry with retry as default; an unchanged one
        // gives both with skip as default; a deleted one gives skip alone.
        j["failed_file_default"] = !gone && aborting->second.changedSince ? "retry" : "skip";
        const std::string name = pathToUtf8(pathFromUtf8(aborting->first).filename());
        // When the request is invalid, the note explaining that stays, as advice on how continuing
        // would treat the file would be misleading.
        if (resumable)
            note = "任务因文件无法解析而终止：" + name +
                   (aborting->second.gone           ? "；该文件已不存在，继续时将跳过（记为失败）"
                    : aborting->second.changedSince ? "；该文件已修改，继续时将重新解析"
                                                    : "；继续时将跳过该文件（记为失败），也可选择重新解析");
    }
    // The key is left out when there is nothing to say, so readers of the entry must treat it as
    // optional.
    if (!note.empty()) j["resume_note"] = note;
    return j;
}

}  // namespace kovela
