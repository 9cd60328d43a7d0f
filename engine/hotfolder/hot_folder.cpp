/*
 * Watches a folder from a background thread, parses each drawing once it has stopped changing,
 * exports the records and moves the source to the success or failure folder. run() repeats scan()
 * about every half second, compares the result with m_seen and passes settled files to handle(),
 * one at a time. m_seen is used by the worker while it runs and by start() only after stop() has
 * joined it. m_mutex guards m_status and m_log, which status() copies for other threads.
 */
#include "hotfolder/hot_folder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "common/atomic_file.h"
#include "common/drawing_files.h"
#include "common/file_moves.h"

namespace kovela {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kScanInterval = std::chrono::milliseconds(500);
constexpr std::size_t kRecentLogLines = 1000;

// Compares whole path components, so "/in/done2" is not inside "/in/done", while a folder counts
// as inside itself. The comparison is purely textual: links and ".." are not resolved.
bool isInside(const fs::path& child, const fs::path& parent) {
    if (parent.empty()) return false;
    auto c = child.begin();
    for (auto p = parent.begin(); p != parent.end(); ++p, ++c)
        if (c == child.end() || *c != *p) return false;
    return true;
}

// Creates the file only when the name is free; false when taken or refused.
bool createExclusive(const fs::path& p) {
#ifdef _WIN32
    std::FILE* f = _wfopen(p.c_str(), L"wxb");
#else
    // The "x" mode makes checking and creating one step, so two processes cannot both obtain the
    // same name.
    std::FILE* f = std::fopen(p.c_str(), "wxb");
#endif
    if (!f) return false;
    std::fclose(f);
    return true;
}

}  // namespace

HotFolder::HotFolder(HotFolderServices services) : m_services(std::move(services)) {}

// The worker uses this object's members, so it must have ended before they are destroyed.
HotFolder::~HotFolder() { stop(); }

void HotFolder::start(const HotFolderConfig& config) {
    stop();
    // No lock is needed, as stop() has just joined any earlier worker. With the map empty, files
    // already in the folder count as new and are handled after settling.
    m_seen.clear();
    m_stop = false;
    {
        std::lock_guard lock(m_mutex);
        m_status.watching = true;
        m_status.folder = pathToUtf8(config.folder);
        m_status.succeeded = 0;
        m_status.failed = 0;
    }
    note("info", "热文件夹开始监听：" + pathToUtf8(config.folder) + (config.recursive ? "（含子文件夹）" : ""));
    // The thread gets its own copy of the settings, so the caller's object may change or go away.
    m_thread = std::thread([this, config] { run(config); });
}

void HotFolder::stop() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so that the worker cannot test the flag, miss the notification and
        // then sleep out the whole interval.
        m_stop = true;
    }
    m_wake.notify_all();
    // Joined without holding m_mutex: the worker takes it in note() and handle(), so holding it
    // here would deadlock. The wait lasts until the file in hand has been dealt with.
    m_thread.join();
    std::string folder;
    {
        std::lock_guard lock(m_mutex);
        m_status.watching = false;
        folder = m_status.folder;
    }
    note("info", "热文件夹停止监听：" + folder);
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
    // Called after the lock is released, so the callback may call status() without deadlocking. It
    // runs on the worker as well as on the thread that calls start() or stop().
    if (m_services.log) m_services.log(level, message);
}

void HotFolder::run(HotFolderConfig config) {
    const auto settle = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(config.settleSeconds));
    while (!m_stop) {
        std::map<fs::path, Seen> now;
        for (const fs::path& file : scan(config)) {
            std::error_code ec;
            auto size = fs::file_size(file, ec);
            // A file can vanish between the scan and this query; it is left out of this round.
            if (ec) continue;
            auto mtime = fs::last_write_time(file, ec);
            if (ec) continue;
            Seen s;
            auto it = m_seen.find(file);
            // An unchanged file keeps its first-seen time and handled flag; a new size or time
            // stamp restarts both. With a settle time of 2 s, a file first seen at 0 s that grows
            // at 1.5 s is due at 3.5 s, not 2 s.
            if (it != m_seen.end() && it->second.size == size && it->second.mtime == mtime) s = it->second;
            else s = {size, mtime, Clock::now(), false};
            now[file] = s;
        }
        // Files that are gone drop out of the map, so a name that disappears for a scan and
        // returns is treated as new.
        m_seen = std::move(now);
        for (auto& [file, seen] : m_seen) {
            if (m_stop) break;
            if (seen.handled || Clock::now() - seen.since < settle) continue;
            seen.handled = true;  // a source left in place is not handled again until it changes
            handle(config, file);
        }
        std::unique_lock lock(m_mutex);
        // The lock is released during the wait, and stop() ends the wait early.
        m_wake.wait_for(lock, kScanInterval, [this] { return m_stop.load(); });
    }
}

std::vector<fs::path> HotFolder::scan(const HotFolderConfig& config) {
    std::vector<fs::path> files;
    // The folders this watch writes into are never read from, even when they
    // lie inside the watched one.
    std::vector<fs::path> ownFolders;
    // A destination equal to the watched folder is not excluded, because that would exclude every
    // file in it.
    for (const fs::path* own : {&config.outputDir, &config.successDir, &config.failDir})
        if (!own->empty() && *own != config.folder && isInside(*own, config.folder)) ownFolders.push_back(*own);
    auto excluded = [&](const fs::path& dir) {
        return std::any_of(ownFolders.begin(), ownFolders.end(), [&](const fs::path& own) { return isInside(dir, own); });
    };
    std::error_code ec;
    if (config.recursive) {
        fs::recursive_directory_iterator it(config.folder, fs::directory_options::skip_permission_denied, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code e2;
            if (it->is_directory(e2)) {
                // Keeps the walk from descending, so the whole subtree of a destination folder is
                // skipped.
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
    // An error ends the walk, but the files found up to then are still returned.
    if (ec) note("warning", "热文件夹读取失败：" + pathToUtf8(config.folder) + "（" + ec.message() + "）");
    return files;
}

// Reserves a result name by creating an empty file in the output folder, which the export then
// fills. Taken names lead to the next number, up to 9999 tries.
fs::path HotFolder::claimOutput(const HotFolderConfig& config, const fs::path& source) const {
    std::string ext = exportExtension(config.exportFormat);
    std::string stem = pathToUtf8(source.stem());
    for (int n = 1; n < 10000; ++n) {
        std::string name = numberedName(stem + ext, n);
        fs::path candidate = config.outputDir / pathFromUtf8(name);
        // CSV with BOM rows writes a second file beside the first; both must be free.
        if (config.exportFormat == "csv") {
            std::error_code ec;
            // With ext ".csv", the name "a.csv" gives "a_bom.csv".
            std::string bomName = name.substr(0, name.size() - ext.size()) + "_bom" + ext;
            if (fs::exists(config.outputDir / pathFromUtf8(bomName), ec)) continue;
        }
        if (createExclusive(candidate)) return candidate;
    }
    throw std::runtime_error("结果输出目录中同名文件过多：" + pathToUtf8(config.outputDir));
}

void HotFolder::handle(const HotFolderConfig& config, const fs::path& file) {
    std::string name = pathToUtf8(file);
    std::vector<Record> records = m_services.parse(name, config.enableBom, &m_stop);
    if (m_stop) return;  // cut short: the file stays and is handled at the next start
    // One failed record makes the whole file count as failed, and so does an empty result. Its
    // records are exported all the same.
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
            // Removes the placeholder from claimOutput() if it is still empty; a file that already
            // has content is left alone.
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
    // With no target folder set, the source stays in place and its handled flag keeps it from
    // being parsed again while unchanged.
    if (exported && !target.empty()) {
        try {
            // Subfolders are mirrored in the target: with "/in" watched and "/done" as target, a
            // file in "/in/a" goes to "/done/a". A file directly in "/in" gives "." and goes to
            // "/done" itself.
            fs::path rel = file.parent_path().lexically_relative(config.folder);
            fs::path dir = (rel.empty() || rel == ".") ? target : target / rel;
            fs::path moved = moveNoClobber(file, dir, pathToUtf8(file.filename()));
            note("info", std::string(failed ? "热文件夹已移动失败文件：" : "热文件夹已移动成功文件：") + name + " → " +
                             pathToUtf8(moved));
        } catch (const std::exception& e) {
            note("error", std::string("热文件夹移动文件失败：") + e.what());
        }
    }
    std::lock_guard lock(m_mutex);
    // Counts the parse outcome alone; a failed export or move does not change which counter rises.
    ++(failed ? m_status.failed : m_status.succeeded);
}

}  // namespace kovela
