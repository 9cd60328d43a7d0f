#pragma once
// An xlsx file as a set of named parts (the zip entries), read whole into
// memory. Enough to fill a user's template workbook and write it out again.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kovela {

class XlsxPackage {
public:
    // Throws ExportError when the file is missing or not a zip archive.
    static XlsxPackage read(const std::filesystem::path& file);

    bool has(const std::string& part) const { return m_parts.count(part) != 0; }
    // Throws ExportError when the part is missing.
    const std::string& get(const std::string& part) const;
    void set(const std::string& part, std::string bytes);
    void remove(const std::string& part);

    // Writes every part, in the original order and new parts after them
    // ("[Content_Types].xml" stays first, as readers expect). Throws ExportError.
    void write(const std::filesystem::path& file) const;

private:
    std::vector<std::string> m_order;
    std::map<std::string, std::string> m_parts;
};

}  // namespace kovela
