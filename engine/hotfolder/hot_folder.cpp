/*
 * Runs a watch on one background thread: scan the folder, wait for each drawing to settle, then
 * parse it, export the records and move the source. run() drives the loop and carries what it
 * knows of each file from pass to pass in m_seen, while DoneFiles carries it from one watch to the
 * next. handle() does the work for one file and tells run() whether to remember it or end the
 * watch. Other threads see the watch through status(), which shares m_status and m_log with it
 * under m_mutex. start() and stop() use m_thread without a lock, so callers must not run them at
 * the same time.
 */
#include "hotfolder/hot_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "common/atomic_file.h"
#include "common/drawing_files.h"
#include "common/file_moves.h"
#include "hotfolder/arrival_check.h"
#include "hotfolder/done_files.h"

namespace kovela {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kScanInterval = std::chrono::milliseconds(500);
constexpr std::size_t kRecentLogLines = 1000;

// Compares whole path components, so /in/output is not inside /in/out, though the text begins the
// same. A folder counts as inside itself. The test is purely lexical and never touches the disk,
// so both paths must be spelled the same way.
bool isInside(const fs::path& child, const fs::path& parent) {
    if (parent.empty()) return false;
    auto c = child.begin();
    for (auto p = parent.begin(); p != parent.end(); ++p, ++c)
        if (c == child.end() || *c != *p) return false;
    return true;
}

// Creates the file only when the name is free: 0, else the errno (EEXIST when taken).
int createExclusive(const fs::path& p) {
    errno = 0;
#ifdef _WIN32
    // The x mode makes the open fail when the file exists, so test and creation are one step and
    // two writers cannot both win the name.
    std::FILE* f = _wfopen(p.c_str(), L"wxb");
#else
    std::FILE* f = std::fopen(p.c_str(), "wxb");
#endif
    // errno was cleared above, so a failure that sets none is reported as EIO and not as some
    // stale value, or as 0, which would mean success.
    if (!f) return errno ? errno : EIO;
    std::fclose(f);
    return 0;
}

std::string ledgerSaveFailure(const std::exception& e) {
    return std::string("热文件夹已处理文件清单写入失败（重新开始监听时可能再次处理这些文件）：") + e.what();
}

}  // namespace

HotFolder::HotFolder(HotFolderServices services, fs::path stateDir)
    : m_services(std::move(services)), m_stateDir(std::move(stateDir)) {}

// The thread works on this object's members, so it has to be joined before they are destroyed.
HotFolder::~HotFolder() { stop(); }

void HotFolder::start(const HotFolderConfig& config) {
    // Joining the old thread first is what allows the lines below to touch m_seen and
    // m_folderTrouble, which belong to the watching thread, without a lock. m_stop may be cleared
    // only after that join, or the old loop could miss its signal.
    stop();
    m_seen.clear();
    m_folderTrouble.clear();
    m_stop = false;
    {
        std::lock_guard lock(m_mutex);
        m_status.watching = true;
        m_status.problem.clear();
        m_status.folder = pathToUtf8(config.folder);
        m_status.succeeded = 0;
        m_status.failed = 0;
    }
    note("info", "热文件夹开始监听：" + pathToUtf8(config.folder) + (config.recursive ? "（含子文件夹）" : ""));
    m_thread = std::thread([this, config] { run(config); });
}

void HotFolder::stop() {
    // A thread that ended its watch by itself is still joinable, so it is joined here too. Calling
    // stop() from a service callback would make the watching thread wait for itself.
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so that the change cannot fall between the loop's test of m_stop and
        // its going to sleep, where the wake-up would be lost.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    std::string folder;
    bool wasWatching = false;
    {
        std::lock_guard lock(m_mutex);
        wasWatching = m_status.watching;
        m_status.watching = false;
        folder = m_status.folder;
    }
    // A watch that ended on its own has said why already.
    if (wasWatching) note("info", "热文件夹停止监听：" + folder);
}

HotFolder::Status HotFolder::status() const {
    std::lock_guard lock(m_mutex);
    Status s = m_status;
    s.recentLog.assign(m_log.begin(), m_log.end());
    return s;
}

void HotFolder::note(const std::string& level, const std::string& message) {
    {
        std::lock_guard lock(m_mutex);
        m_log.push_back("[" + level + "] " + message);
        if (m_log.size() > kRecentLogLines) m_log.pop_front();
    }
    // The callback runs after the lock is released, so it may call status(). For the same reason
    // note() must not be called with m_mutex held: the mutex is not recursive.
    if (m_services.log) m_services.log(level, message);
}

void HotFolder::run(HotFolderConfig config) {
    DoneFiles done(m_stateDir.empty() ? fs::path() : m_stateDir / "done_files.json");
    bool toldSaveFailure = false;
    bool stopped = false;
    while (!m_stop && !stopped) {
        std::map<fs::path, Seen> now;
        // A failed scan counts as an empty folder. m_seen is then emptied, and when the folder
        // comes back every file starts its settle window again.
        for (const fs::path& file : scan(config).value_or(std::vector<fs::path>{})) {
            std::error_code ec;
            auto size = fs::file_size(file, ec);
            if (ec) continue;
            auto mtime = fs::last_write_time(file, ec);
            if (ec) continue;
            Seen s;
            auto it = m_seen.find(file);
            // An unchanged file keeps its first-seen time and flags. Any change of size or time
            // starts a fresh entry, which restarts the window and clears handled, so a drawing
            // replaced in place is handled again.
            if (it != m_seen.end() && it->second.size == size && it->second.mtime == mtime) s = it->second;
            else s = {size, mtime, Clock::now(), false, false};
            now[file] = s;
        }
        // Replacing the whole map drops the files that have gone from the folder.
        m_seen = std::move(now);
        std::size_t skipped = 0;
        for (auto& [file, seen] : m_seen) {
            if (m_stop) break;
            if (seen.handled) continue;  // a source left in place is not handled again until it changes
            const auto still = Clock::now() - seen.since;
            // Stillness is tested before the done list and the end marker, since both of those may
            // have to read the file.
            if (still < settleWindow(seen.size, config.settleSeconds)) continue;
            if (done.contains(file, seen.size, seen.mtime)) {
                seen.handled = true;  // handled by an earlier watch, unchanged since
                ++skipped;
                continue;
            }
            if (drawingEndMarker(file) == EndMarker::Missing) {
                // Both waits count from the same moment: with a 2 s base, a small file without its
                // marker is looked at again on each pass from 2 s until 30 s of stillness.
                if (still < incompleteGiveUp(seen.size, config.settleSeconds)) {
                    if (!seen.toldIncomplete)
                        note("info", "热文件夹等待文件写入完成（文件尚未结束）：" + pathToUtf8(file));
                    seen.toldIncomplete = true;
                    continue;
                }
                note("warning", "热文件夹文件长时间没有写完（缺少结束标记），按现状解析：" + pathToUtf8(file));
            }
            // Marked before the work starts, so a file whose export fails is not parsed again on
            // every pass; within this watch only a change to it brings it back.
            seen.handled = true;
            Handled h = handle(config, file);
            if (h.remember) done.remember(file, seen.size, seen.mtime);
            if (h.stopWatching) {
                stopped = true;
                break;
            }
        }
        if (skipped)
            note("info", "热文件夹跳过此前已处理且未改动的文件 " + std::to_string(skipped) + " 个");
        try {
            // Also reached when the pass was cut short by a stop, so files handled in it are still
            // recorded. A failed save is tried again on the next pass but logged once per run of
            // failures.
            done.save();
            toldSaveFailure = false;
        } catch (const std::exception& e) {
            if (!toldSaveFailure) note("error", ledgerSaveFailure(e));
            toldSaveFailure = true;
        }
        if (stopped) break;
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, kScanInterval, [this] { return m_stop.load(); });
    }
    // The reason is already in m_status.problem. Clearing watching here also keeps a later stop()
    // from logging a second ending.
    if (stopped) {
        std::lock_guard lock(m_mutex);
        m_status.watching = false;
    }
}

void HotFolder::noteFolderTrouble(const HotFolderConfig& config, const std::string& trouble) {
    // Called on each scan, so only a change is reported. The text starts empty, and a folder that
    // is fine from the outset logs nothing.
    if (trouble == m_folderTrouble) return;
    const bool recovered = trouble.empty();
    m_folderTrouble = trouble;
    {
        std::lock_guard lock(m_mutex);
        m_status.problem = trouble;
    }
    if (recovered) note("info", "热文件夹已恢复，继续监听：" + pathToUtf8(config.folder));
    else note("warning", trouble + "，恢复后将自动继续");
}

std::optional<std::vector<fs::path>> HotFolder::scan(const HotFolderConfig& config) {
    std::vector<fs::path> files;
    // The folders this watch writes into are never read from, even when they
    // lie inside the watched one.
    std::vector<fs::path> ownFolders;
    // An own folder that is the watched folder itself is not excluded, since that would leave
    // nothing to read.
    for (const fs::path* own : {&config.outputDir, &config.successDir, &config.failDir})
        if (!own->empty() && *own != config.folder && isInside(*own, config.folder)) ownFolders.push_back(*own);
    auto excluded = [&](const fs::path& dir) {
        return std::any_of(ownFolders.begin(), ownFolders.end(), [&](const fs::path& own) { return isInside(dir, own); });
    };
    std::error_code ec;
    if (!fs::is_directory(config.folder, ec)) {
        noteFolderTrouble(config, "热文件夹不存在或不是文件夹：" + pathToUtf8(config.folder));
        return std::nullopt;
    }
    if (config.recursive) {
        fs::recursive_directory_iterator it(config.folder, fs::directory_options::skip_permission_denied, ec), end;
        // Two error codes are kept apart: ec ends the scan, while e2 concerns one entry, which is
        // then merely passed over.
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code e2;
            if (it->is_directory(e2)) {
                // Keeps the iterator from descending into this folder on the next increment.
                if (excluded(it->path())) it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file(e2) && isDrawingFile(it->path()) && !excluded(it->path().parent_path()))
                files.push_back(it->path());
        }
    } else {
        fs::directory_iterator it(config.folder, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code e2;
            if (it->is_regular_file(e2) && isDrawingFile(it->path())) files.push_back(it->path());
        }
    }
    if (ec) {
        noteFolderTrouble(config, "热文件夹读取失败：" + pathToUtf8(config.folder) + "（" + ec.message() + "）");
        return std::nullopt;
    }
    noteFolderTrouble(config, {});
    return files;
}

bool HotFolder::outputFolderReady(const HotFolderConfig& config) {
    std::error_code ec;
    if (fs::is_directory(config.outputDir, ec)) return true;
    fs::create_directories(config.outputDir, ec);
    std::error_code again;
    // The folder's presence decides, not the result of creating it, because something else may
    // have made it in the meantime. The creation error only serves the message.
    if (fs::is_directory(config.outputDir, again)) {
        note("warning", "热文件夹结果输出目录已不存在，已重新创建：" + pathToUtf8(config.outputDir));
        return true;
    }
    const std::string problem = "热文件夹结果输出目录已不存在，且无法重新创建：" + pathToUtf8(config.outputDir) +
                                (ec ? "（" + ec.message() + "）" : std::string()) + "；已停止监听";
    {
        std::lock_guard lock(m_mutex);
        m_status.problem = problem;
    }
    note("error", problem);
    return false;
}

// The returned path already exists as an empty file that holds the name until the export fills it.
// Numbers 1 to 9999 are tried in turn.
fs::path HotFolder::claimOutput(const HotFolderConfig& config, const fs::path& source) const {
    std::string ext = exportExtension(config.exportFormat);
    std::string stem = pathToUtf8(source.stem());
    for (int n = 1; n < 10000; ++n) {
        std::string name = numberedName(stem + ext, n);
        fs::path candidate = config.outputDir / pathFromUtf8(name);
        // CSV with BOM rows writes a second file beside the first; both must be free.
        if (config.exportFormat == "csv") {
            std::error_code ec;
            std::string bomName = name.substr(0, name.size() - ext.size()) + "_bom" + ext;
            if (fs::exists(config.outputDir / pathFromUtf8(bomName), ec)) continue;
        }
        const int err = createExclusive(candidate);
        if (err == 0) return candidate;
        // Only a taken name is worth another number; an error such as a denied permission would
        // come back for each of them.
        if (err != EEXIST)
            throw std::runtime_error("无法在结果输出目录中创建文件：" + pathToUtf8(candidate) + "（" + std::strerror(err) + "）");
    }
    throw std::runtime_error("结果输出目录中同名文件过多：" + pathToUtf8(config.outputDir));
}

HotFolder::Handled HotFolder::handle(const HotFolderConfig& config, const fs::path& file) {
    std::string name = pathToUtf8(file);
    std::error_code gone;
    if (!fs::is_regular_file(file, gone)) return {};  // went away since the scan
    // Results for a folder that is gone cannot be written; the source stays
    // untouched and unremembered, so a later watch handles it.
    if (!outputFolderReady(config)) return {true, false};
    std::vector<Record> records = m_services.parse(name, config.enableBom, &m_stop);
    if (m_stop) return {};  // cut short: the file stays and is handled at the next start
    // One failed record makes the whole drawing failed: with 1 of 5 failed, all 5 are still
    // exported, but the source goes to the fail folder.
    bool failed = records.empty() ||
                  std::any_of(records.begin(), records.end(), [](const Record& r) { return r.status == "failed"; });
    std::string reason;
    for (const Record& r : records)
        if (r.status == "failed" && reason.empty()) reason = r.failReason;
    note(failed ? "warning" : "info",
         failed ? "热文件夹解析失败：" + name + (reason.empty() ? "" : "（" + reason + "）")
                : "热文件夹解析完成：" + name + "（" + std::to_string(records.size()) + " 条记录）");

    bool exported = false;
    try {
        fs::path out = claimOutput(config, file);
        try {
            m_services.exportRecords(config.exportFormat, pathToUtf8(out), records);
        } catch (...) {
            std::error_code ec;
            // Removes the placeholder only while it is empty. If the size cannot be read,
            // file_size() returns the largest value, not 0, and nothing is removed.
            if (fs::file_size(out, ec) == 0) fs::remove(out, ec);
            throw;
        }
        exported = true;
        note("info", "热文件夹结果已导出：" + pathToUtf8(out));
    } catch (const std::exception& e) {
        note("error", std::string("热文件夹结果导出失败：") + name + "（" + e.what() + "）");
    }

    // A source whose results could not be written stays where it is, so nothing is lost.
    const fs::path& target = failed ? config.failDir : config.successDir;
    bool moved = false;
    if (exported && !target.empty()) {
        try {
            // Keeps the subfolder layout: with /in watched, /in/a/x.dxf goes to a below the
            // target, while /in/x.dxf gives "." and goes straight into it.
            fs::path rel = file.parent_path().lexically_relative(config.folder);
            fs::path dir = (rel.empty() || rel == ".") ? target : target / rel;
            fs::path where = moveNoClobber(file, dir, pathToUtf8(file.filename()));
            moved = true;
            note("info", std::string(failed ? "热文件夹已移动失败文件：" : "热文件夹已移动成功文件：") + name + " → " +
                             pathToUtf8(where));
        } catch (const std::exception& e) {
            note("error", std::string("热文件夹移动文件失败：") + e.what());
        }
    }
    {
        std::lock_guard lock(m_mutex);
        // The counters follow the parse result alone, not the export or the move.
        ++(failed ? m_status.failed : m_status.succeeded);
    }
    // Remembered only when exported and still in place, because no target is set or the move
    // failed. A moved file needs no entry, and one whose export failed gets none, so a later watch
    // tries it again.
    return {false, exported && !moved};
}

}  // namespace kovela
