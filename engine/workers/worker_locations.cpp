/*
 * Finds the script of a named worker and a Node.js runtime to run it with. Both lookups try an
 * environment variable first and return an empty string, not an exception, when nothing fits.
 */
#include "worker_process.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace kovela::workers {

namespace fs = std::filesystem;

namespace {

bool isRunnable(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return false;
#if defined(_WIN32)
    return true;
#else
    return ::access(p.c_str(), X_OK) == 0;
#endif
}

fs::path folderOfThisProgram() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // Where the link cannot be read the path is empty, and workerScript() then skips the program's
    // own folder.
    return ec ? fs::path() : self.parent_path();
}

}  // namespace

std::string workerScript(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "..")
        return {};
    std::error_code ec;
    // A folder named here that lacks the script does not end the search; the program's own folder
    // is tried next.
    if (const char* dir = std::getenv("KOVELA_WORKERS_DIR"); dir && *dir) {
        fs::path p = fs::path(dir) / name / "main.js";
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    fs::path here = folderOfThisProgram();
    if (!here.empty()) {
        fs::path p = here / "workers" / name / "main.js";
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return {};
}

std::string nodeRuntime() {
    // A named runtime is taken or refused as it is, never swapped for another.
    if (const char* named = std::getenv("KOVELA_NODE"); named && *named)
        return isRunnable(named) ? std::string(named) : std::string();
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string dirs = path;
    // The whole PATH is searched for nodejs first, so a nodejs in its last folder wins over a node
    // in its first.
    for (const char* program : {"nodejs", "node"}) {
        std::size_t start = 0;
        while (start <= dirs.size()) {
            std::size_t end = dirs.find(':', start);
            if (end == std::string::npos) end = dirs.size();
            std::string dir = dirs.substr(start, end - start);
            // An empty entry, as in "/a::/b", conventionally means the current folder; it is
            // passed over here.
            if (!dir.empty()) {
                fs::path p = fs::path(dir) / program;
                if (isRunnable(p)) return p.string();
            }
            start = end + 1;
        }
    }
    return {};
}

}  // namespace kovela::workers
