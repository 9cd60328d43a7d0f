/*
 * Writes files by filling a temporary sibling and renaming it over the target. An AtomicFile picks
 * the temporary name, the caller writes to that path and closes it, and commit() publishes it;
 * without a successful commit the destructor deletes it. writeFileAtomic runs that whole sequence
 * for bytes in memory. The naming and the recognising function share one marker and must change
 * together.
 */
#include "atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#define KOVELA_GETPID _getpid
#else
#include <fcntl.h>
#include <unistd.h>
#define KOVELA_GETPID getpid
#endif

namespace kovela {

namespace fs = std::filesystem;

fs::path pathFromUtf8(const std::string& utf8) {
    // The char8_t string tells the path class that the bytes are UTF-8; a plain std::string would
    // be read in the system code page on Windows.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string pathToUtf8(const fs::path& path) {
    std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

void throwFileError(const std::string& what, const fs::path& path, const std::string& reason) {
    throw std::runtime_error(what + " " + pathToUtf8(path) + "：" + reason);
}

namespace {

// Keeps two writers in one process apart, even for the same target; the process id keeps processes
// apart.
std::atomic<unsigned> s_tempCounter{0};

constexpr std::string_view kTempMarker = ".tmp-";

bool tempNameNumber(const std::string& s) {
    // At most 18 digits always fit a long long, so the std::stoll in isAtomicTempName cannot
    // overflow.
    if (s.empty() || s.size() > 18) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::string atomicTempName(const std::string& targetName, long long pid, unsigned n) {
    std::string base = targetName;
    if (base.size() > 100) {
        // Steps back while the first byte cut off is a UTF-8 continuation byte. With a name of 40
        // three-byte characters, byte 100 lies inside the character starting at 99, so the cut
        // moves to 99 and 33 whole characters remain.
        std::size_t cut = 100;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    return "." + base + std::string(kTempMarker) + std::to_string(pid) + "-" + std::to_string(n);
}

bool isAtomicTempName(const std::string& name, long long* pid) {
    if (name.size() < 9 || name[0] != '.') return false;
    // Searches from the end, since the target's own name may contain the marker. For ".a.tmp-12-3"
    // the marker is at 2, `rest` is "12-3", and the writer is 12. A position below 2 would mean an
    // empty target name.
    const std::size_t tmp = name.rfind(kTempMarker);
    if (tmp == std::string::npos || tmp < 2) return false;
    const std::string rest = name.substr(tmp + kTempMarker.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string::npos) return false;
    const std::string p = rest.substr(0, dash), n = rest.substr(dash + 1);
    if (!tempNameNumber(p) || !tempNameNumber(n)) return false;
    if (pid) *pid = std::stoll(p);
    return true;
}

namespace {

// Pushes the file's data to the disk so the rename never publishes an empty file
// after a power loss.
void syncToDisk(const fs::path& file) {
#ifndef _WIN32
    int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    (void)file;
#endif
}

}  // namespace

AtomicFile::AtomicFile(fs::path target) : m_target(std::move(target)) {
    // Hidden, and ending in neither the target's extension nor ".json", so that
    // folder listings never mistake a file in progress for a finished one.
    const std::string name = atomicTempName(pathToUtf8(m_target.filename()), KOVELA_GETPID(), s_tempCounter++);
    // It must be in the target's own folder, because a rename cannot cross file systems.
    m_temp = m_target.parent_path() / pathFromUtf8(name);
}

AtomicFile::~AtomicFile() {
    if (!m_committed) {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove(m_temp, ec);
    }
}

void AtomicFile::commit(WriteDurability durability) {
    std::error_code ec;
    // Catches a writer that never created its file, before the rename would fail with a less
    // telling reason.
    if (!fs::is_regular_file(m_temp, ec)) throwFileError("无法写入文件", m_target, "临时文件未生成");
    // Has to come before the rename, or the new name could reach the disk ahead of the data.
    if (durability == WriteDurability::Synced) syncToDisk(m_temp);
    fs::rename(m_temp, m_target, ec);
    if (ec) throwFileError("无法写入文件", m_target, ec.message());
    // Set only after the rename worked, so a failed commit still has its temporary file removed.
    m_committed = true;
}

void writeFileAtomic(const fs::path& target, std::string_view bytes, WriteDurability durability) {
    AtomicFile file(target);
    {
        std::ofstream out(file.tempPath(), std::ios::binary | std::ios::trunc);
        if (!out) throwFileError("无法写入文件", target, std::strerror(errno));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Forces buffered bytes out now, so that a full disk shows up in the check below and not
        // unnoticed in the stream's destructor. The inner scope then closes the stream before
        // commit() syncs and renames the file.
        out.flush();
        if (!out) throwFileError("无法写入文件", target, "写入失败（磁盘已满？）");
    }
    file.commit(durability);
}

}  // namespace kovela
