#pragma once
// The drawings a hot folder has already handled and left where they were
// (no move folder, or a move that failed), kept in the data folder so that a
// watch started again does not parse them, and export their results, a second
// time. A file counts as the same when its path, size and modification time
// match, or when only the time changed and its content hash still matches (a
// copy tool that touched it). Used by the watching thread only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace kovela {

class DoneFiles {
public:
    // Loads the list; a missing or unreadable list starts empty. An empty path
    // keeps the list in memory only.
    explicit DoneFiles(std::filesystem::path listFile);

    // Whether the file as it is now was handled before.
    bool contains(const std::filesystem::path& file, std::uintmax_t size, std::filesystem::file_time_type mtime);
    void remember(const std::filesystem::path& file, std::uintmax_t size, std::filesystem::file_time_type mtime);
    // Writes the list when it changed. Throws std::runtime_error when the disk refuses.
    void save();

private:
    struct Entry {
        std::uintmax_t size = 0;
        std::int64_t mtime = 0;  // the file clock's ticks
        std::string sha256;
    };

    std::filesystem::path m_listFile;
    std::map<std::string, Entry> m_entries;  // by UTF-8 path
    bool m_dirty = false;
};

}  // namespace kovela
