/*
 * Picks the data folder from environment variables, taking the first usable one and falling back
 * to the system's temporary folder.
 */
#include "data_dir.h"

#include <cstdlib>
#include <string>

namespace kovela {

namespace {

// An unset variable and an empty one both give "", so callers move on to the next choice in either
// case.
std::string envValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

std::filesystem::path engineDataDir() {
    namespace fs = std::filesystem;
#ifdef _WIN32
    std::string local = envValue("LOCALAPPDATA");
    if (!local.empty()) return fs::path(std::u8string(local.begin(), local.end())) / "kovela";
    return fs::temp_directory_path() / "kovela";
#else
    // The XDG base-directory rules ignore a relative XDG_DATA_HOME.
    std::string xdg = envValue("XDG_DATA_HOME");
    if (!xdg.empty() && fs::path(xdg).is_absolute()) return fs::path(xdg) / "kovela";
    std::string home = envValue("HOME");
    if (!home.empty()) return fs::path(home) / ".local" / "share" / "kovela";
    return fs::temp_directory_path() / "kovela";
#endif
}

}  // namespace kovela
