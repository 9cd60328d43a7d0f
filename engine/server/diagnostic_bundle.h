#pragma once
// The diagnostic package: one zip with what a maintainer needs to see why
// something went wrong on a user's machine, without the drawings themselves.

#include <filesystem>
#include <string>
#include <vector>

namespace kovela::server {

struct BundleEntry {
    std::string name;                 // path inside the zip, UTF-8
    std::string bytes;                // content, when `file` is empty
    std::filesystem::path file;       // content read from disk
};

// Writes the zip atomically. Throws std::runtime_error with a readable reason.
void writeZip(const std::filesystem::path& target, const std::vector<BundleEntry>& entries);

}  // namespace kovela::server
