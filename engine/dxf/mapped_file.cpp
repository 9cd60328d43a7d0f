#include "dxf/mapped_file.h"

#include <fstream>

#include "dxf/dxf_error.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kovela::dxf {

namespace {
[[noreturn]] void cannotOpen(const std::string& path) {
    throw DxfError("无法打开 DXF 文件：" + path);
}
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
    if (m_size > 0) {
        void* p = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            ::madvise(p, m_size, MADV_SEQUENTIAL);
            m_map = p;
            m_data = static_cast<const char*>(p);
        }
    }
    ::close(fd);
    if (m_map || m_size == 0) return;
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
    if (m_map) ::munmap(m_map, m_size);
#endif
}

}  // namespace kovela::dxf
