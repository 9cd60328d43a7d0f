#pragma once
// Records of drawings already parsed, keyed by what decides the result: the
// file's content (SHA-256), the templates and synonyms in effect, the BOM
// switch and the engine version. A file moved or renamed is still a hit; a
// file edited by one byte, or parsed with other templates, is not.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/parse_options.h"
#include "common/records.h"

namespace kovela {

// Lower-case hex SHA-256 of a file's bytes; nullopt when it cannot be read.
std::optional<std::string> sha256OfFile(const std::filesystem::path& path);
std::string sha256Hex(const std::string& bytes);

class HashCache {
public:
    HashCache(std::filesystem::path root, std::string engineVersion);  // <data>/hash_cache

    // The cache key of a file under these options; nullopt when the file cannot be read.
    std::optional<std::string> keyFor(const std::string& path, const ParseOptions& options) const;

    // Stored records with status "cached", re-pointed at `path`; nullopt on a miss.
    std::optional<std::vector<Record>> lookup(const std::string& key, const std::string& path) const;
    // Throws std::runtime_error when the disk refuses the write.
    void store(const std::string& key, const std::vector<Record>& records) const;

private:
    std::filesystem::path m_root;
    std::string m_version;
};

}  // namespace kovela
