#include "dxf/mapped_file.h"

#include <fstream>

#include "dxf/dxf_error.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#endif

namespace kovela::dxf {

namespace {

[[noreturn]] void cannotOpen(const std::string& path) { throw DxfError("无法打开 DXF 文件：" + path); }

#ifndef _WIN32
// Below this a file is read into the heap: mapping and unmapping it costs
// more than copying it, and every unmapping makes the kernel flush the page
// tables of all processors running the engine's threads, so many workers
// parsing small drawings would wait on each other.
constexpr std::size_t kMapMin = 1u << 20;

// Reads the whole of fd into buf; false when a read fails or comes up short.
bool readWholeFile(int fd, std::size_t size, std::vector<char>& buf) {
    buf.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, buf.data() + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}
#endif

#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr std::size_t kHugePage = 2u << 20;
constexpr std::size_t kHugeReadMin = 8u << 20;  // below this, page handling costs too little to matter

// The kernel puts the active mode in brackets, so "always [madvise] never" qualifies. An
// unreadable file leaves the line empty and yields false.
bool hugePagesOffered() {
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    std::getline(f, line);
    return line.find("[always]") != std::string::npos || line.find("[madvise]") != std::string::npos;
}

// Reads the whole file into huge-page-aligned anonymous memory. Returns the
// region (to unmap later) or nullptr when anything fails.
void* readIntoHugePages(int fd, std::size_t size, std::size_t& regionSize, const char*& data) {
    // The extra page leaves room for aligning the start: 9 MiB rounds up to 10 and reserves 12, so
    // skipping almost 2 MiB still leaves space for the data.
    regionSize = ((size + kHugePage - 1) / kHugePage + 1) * kHugePage;
    void* region = ::mmap(nullptr, regionSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) return nullptr;
    auto* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(region) + kHugePage - 1) &
                                            ~static_cast<std::uintptr_t>(kHugePage - 1));
    ::madvise(aligned, size, MADV_HUGEPAGE);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, aligned + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended before the expected size; failing here keeps the zero-filled
        // tail from passing as file content.
        if (n <= 0) {
            ::munmap(region, regionSize);
            return nullptr;
        }
        got += static_cast<std::size_t>(n);
    }
    data = aligned;
    return region;
}
#endif

}  // namespace

MappedFile::MappedFile(const std::string& path) {
#ifndef _WIN32
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) cannotOpen(path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        cannotOpen(path);
    }
    m_size = static_cast<std::size_t>(st.st_size);
    if (m_size < kMapMin) {
        const bool read = readWholeFile(fd, m_size, m_fallback);
        ::close(fd);
        if (!read) cannotOpen(path);
        m_data = m_fallback.data();
        return;
    }
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (m_size >= kHugeReadMin && hugePagesOffered()) m_region = readIntoHugePages(fd, m_size, m_regionSize, m_data);
#endif
    if (!m_region && m_size > 0) {
#ifdef MAP_POPULATE
        constexpr int populate = MAP_POPULATE;  // read front to back: map it in one go
#else
        constexpr int populate = 0;
#endif
        void* p = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE | populate, fd, 0);
        if (p != MAP_FAILED) {
            ::madvise(p, m_size, MADV_SEQUENTIAL);
            m_region = p;
            m_regionSize = m_size;
            m_data = static_cast<const char*>(p);
        }
    }
    ::close(fd);
    if (m_region || m_size == 0) return;
#endif
    std::ifstream in(path, std::ios::binary);
    if (!in) cannotOpen(path);
    in.seekg(0, std::ios::end);
    const auto len = in.tellg();
    if (len < 0) cannotOpen(path);
    in.seekg(0);
    m_fallback.resize(static_cast<std::size_t>(len));
    if (len > 0 && !in.read(m_fallback.data(), len)) cannotOpen(path);
    m_data = m_fallback.data();
    m_size = m_fallback.size();
}

MappedFile::~MappedFile() {
#ifndef _WIN32
    // Unmaps from m_region, not m_data, which may point past the region's start after alignment.
    if (m_region) ::munmap(m_region, m_regionSize);
#endif
}

}  // namespace kovela::dxf
