/*
 * Writes each event as one timestamped line under a mutex, to standard error first and then to the
 * file, which is reopened for every write.
 */
#include "server/engine_log.h"

#include <cstdio>
#include <fstream>

#include "common/atomic_file.h"
#include "common/time_text.h"

namespace kovela::server {

namespace fs = std::filesystem;

namespace {
// Past this size the log starts again, keeping the previous one as engine.log.1.
constexpr std::uintmax_t kMaxLogBytes = 8u * 1024 * 1024;
}

EngineLog::EngineLog(fs::path file) : m_file(std::move(file)) {}

void EngineLog::write(const std::string& level, const std::string& message) {
    std::string line = nowIsoUtc() + " [" + level + "] " + message + "\n";
    std::lock_guard lock(m_mutex);
    std::fputs(("kovela_core: " + line).c_str(), stderr);
    std::error_code ec;
    fs::create_directories(m_file.parent_path(), ec);
    // On failure file_size returns the largest possible value, so a missing log passes the size
    // test; the error code set by that same call then keeps it from being renamed.
    if (fs::file_size(m_file, ec) > kMaxLogBytes && !ec) {
        fs::path old = m_file;
        old += ".1";
        fs::rename(m_file, old, ec);
    }
    std::ofstream(m_file, std::ios::binary | std::ios::app) << line;
}

}  // namespace kovela::server
