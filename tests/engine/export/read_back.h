#pragma once
// Runs read_back.py (Debian's python3 with openpyxl, csv, sqlite3) on a file the
// engine wrote and hands back what the independent reader found, as JSON.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kovela::test {

// Fails the calling test (and answers null) when the reader cannot run or fails.
nlohmann::json readBack(const std::string& kind, const std::string& file);

// Runs a program with an argument vector (no shell) and collects its output.
struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};
ProcessResult runProcess(const std::vector<std::string>& argv);

// The whole file as bytes (empty when it cannot be read).
std::string slurp(const std::string& path);

}  // namespace kovela::test
