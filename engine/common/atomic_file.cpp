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
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string pathToUtf8(const fs::path& path) {
    std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

namespace {

std::atomic<unsigned> s_tempCounter{0};

[[noreturn]] void fail(const fs::path& target, const std::string& reason) {
    throw std::runtime_error("无法写入文件 " + pathToUtf8(target) + "：" + reason);
}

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
    // The target's name is cut to 100 bytes (on a character boundary) so that a
    // target near the file-name limit still gets a temporary name that fits.
    std::string base = pathToUtf8(m_target.filename());
    if (base.size() > 100) {
        std::size_t cut = 100;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    std::string name = "." + base + ".tmp-" + std::to_string(KOVELA_GETPID()) + "-" + std::to_string(s_tempCounter++);
    m_temp = m_target.parent_path() / pathFromUtf8(name);
}

AtomicFile::~AtomicFile() {
    if (!m_committed) {
        std::error_code ec;
        fs::remove(m_temp, ec);
    }
}

void AtomicFile::commit() {
    std::error_code ec;
    if (!fs::is_regular_file(m_temp, ec)) fail(m_target, "临时文件未生成");
    syncToDisk(m_temp);
    fs::rename(m_temp, m_target, ec);
    if (ec) fail(m_target, ec.message());
    m_committed = true;
}

void writeFileAtomic(const fs::path& target, std::string_view bytes) {
    AtomicFile file(target);
    {
        std::ofstream out(file.tempPath(), std::ios::binary | std::ios::trunc);
        if (!out) fail(target, std::strerror(errno));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) fail(target, "写入失败（磁盘已满？）");
    }
    file.commit();
}

}  // namespace kovela
