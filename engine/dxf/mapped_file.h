#pragma once
// Read-only view of a whole file. Large files are read into memory backed by
// huge pages where the system offers them (parsing touches every byte once,
// and 4 KB pages make that slow under virtualisation); otherwise the file is
// memory-mapped; small files, and any file where mapping is unavailable, are
// read into an ordinary buffer.
// The bytes stay valid for the object's lifetime.

#include <cstddef>
#include <string>
#include <vector>

namespace kovela::dxf {

class MappedFile {
public:
    explicit MappedFile(const std::string& path);  // throws DxfError when the file cannot be read
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    const char* m_data = nullptr;
    std::size_t m_size = 0;
    void* m_region = nullptr;       // mmap'ed region (file or anonymous), if any
    std::size_t m_regionSize = 0;
    std::vector<char> m_fallback;   // small files, and files where mapping is unavailable
};

}  // namespace kovela::dxf
