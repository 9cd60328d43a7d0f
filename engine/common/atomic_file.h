#pragma once
// Files the engine writes appear whole or not at all: content goes to a hidden
// temporary file in the target's folder and replaces the target in one rename,
// so a crash or a killed process never leaves a half-written file behind.

#include <filesystem>
#include <string>
#include <string_view>

namespace kovela {

// Paths travel through the engine as UTF-8 text; these convert at the edges
// (a no-op on Linux, needed for wide paths on Windows).
std::filesystem::path pathFromUtf8(const std::string& utf8);
std::string pathToUtf8(const std::filesystem::path& path);

// Throws std::runtime_error saying what could not be done to which file and
// why: "<what> <path>：<reason>", the one form every file failure takes.
[[noreturn]] void throwFileError(const std::string& what, const std::filesystem::path& path, const std::string& reason);

// The name of the temporary file AtomicFile writes for a target named
// `targetName` in process `pid`: ".<target>.tmp-<pid>-<n>", the target's name
// cut to 100 bytes (on a character boundary) so that the name still fits.
std::string atomicTempName(const std::string& targetName, long long pid, unsigned n);
// True for a name of that form; `pid` is the writer.
bool isAtomicTempName(const std::string& name, long long* pid = nullptr);

// How far a write has got before the rename publishes it. Synced: the data
// is on the disk, and survives a power loss. Unsynced: it survives the
// engine's crash, and after a power loss the file may be empty or missing;
// for files whose readers take such a file as never written, written often
// enough that waiting for the disk each time would hold up the work.
enum class WriteDurability { Synced, Unsynced };

// A temporary file beside `target`, for writers that need a path of their own
// (libxlsxwriter, SQLite). Write the temporary path, then commit(). A file that
// was never committed is removed when the object goes away.
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const std::filesystem::path& target() const { return m_target; }
    const std::filesystem::path& tempPath() const { return m_temp; }

    // Flushes the temporary file to disk (when Synced) and renames it over
    // the target. Throws std::runtime_error naming the target and the system's reason.
    void commit(WriteDurability durability = WriteDurability::Synced);

private:
    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    bool m_committed = false;
};

// Writes `bytes` to `target` through an AtomicFile. Throws std::runtime_error.
void writeFileAtomic(const std::filesystem::path& target, std::string_view bytes,
                     WriteDurability durability = WriteDurability::Synced);

}  // namespace kovela
