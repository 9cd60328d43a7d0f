#pragma once
// Read-only view of a whole file: memory-mapped where the platform allows,
// read into memory otherwise. The bytes stay valid for the object's lifetime.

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
    void* m_map = nullptr;          // mmap'ed region, if any
    std::vector<char> m_fallback;   // used when mapping is unavailable
};

}  // namespace kovela::dxf
