#pragma once
// Watches one folder and handles every drawing that arrives in it: parse,
// export the records beside or into the output folder, move the source to the
// success or fail folder. One background thread scans the folder every half
// second (change notification is unreliable on network shares); a file counts
// as arrived once its size and modification time have stayed the same for a
// settle window that grows with the file, and it ends the way a whole drawing
// ends (arrival_check.h), so a file still being copied is never read
// half-written. Drawings handled and left in place are remembered in the data
// folder (done_files.h): a watch started again does not handle them twice.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/records.h"
#include "hotfolder/hot_folder_config.h"

namespace kovela {

struct HotFolderServices {
    // Parses one drawing; never throws for bad input (failed records instead).
    std::function<std::vector<Record>(const std::string& path, bool enableBom, const std::atomic<bool>* cancel)> parse;
    // Writes records in an export format to a path; throws with a readable message.
    std::function<void(const std::string& format, const std::string& path, const std::vector<Record>&)> exportRecords;
    // The engine's log; called from the watching thread.
    std::function<void(const std::string& level, const std::string& message)> log;
};

class HotFolder {
public:
    // stateDir: where the handled files are remembered across watches (none: in memory only).
    explicit HotFolder(HotFolderServices services, std::filesystem::path stateDir = {});
    ~HotFolder();  // stops watching, after the file in hand
    HotFolder(const HotFolder&) = delete;
    HotFolder& operator=(const HotFolder&) = delete;

    // Replaces any previous watch.
    void start(const HotFolderConfig& config);
    void stop();

    struct Status {
        bool watching = false;
        std::string folder;
        std::uint64_t succeeded = 0;
        std::uint64_t failed = 0;
        // What keeps the watch from working now (the folder missing, or the
        // output folder gone for good, which ends the watch); empty when nothing.
        std::string problem;
        std::vector<std::string> recentLog;  // newest last
    };
    Status status() const;

private:
    struct Seen {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type mtime;
        std::chrono::steady_clock::time_point since;  // when this size/mtime was first seen
        bool handled = false;
        bool toldIncomplete = false;  // "waiting for the end marker" logged
    };
    struct Handled {
        bool stopWatching = false;  // the output folder is gone and cannot be made again
        bool remember = false;      // handled and left where it was
    };

    void run(HotFolderConfig config);
    // The drawings in the watched folder; none when it cannot be read, which
    // is logged once (and again when the reason changes, or it comes back).
    std::optional<std::vector<std::filesystem::path>> scan(const HotFolderConfig& config);
    void noteFolderTrouble(const HotFolderConfig& config, const std::string& trouble);
    Handled handle(const HotFolderConfig& config, const std::filesystem::path& file);
    // The output folder exists, made again when it went; false when it cannot be.
    bool outputFolderReady(const HotFolderConfig& config);
    std::filesystem::path claimOutput(const HotFolderConfig& config, const std::filesystem::path& source) const;
    void note(const std::string& level, const std::string& message);

    HotFolderServices m_services;
    std::filesystem::path m_stateDir;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;  // guards everything below
    std::condition_variable m_wake;
    Status m_status;
    std::deque<std::string> m_log;
    std::map<std::filesystem::path, Seen> m_seen;  // watching thread only
    std::string m_folderTrouble;                   // watching thread only
};

}  // namespace kovela
