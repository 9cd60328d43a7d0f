#include "common/stale_temp_files.h"

#include <cerrno>
#include <chrono>
#include <string>

#include "common/atomic_file.h"

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

namespace kovela {

namespace fs = std::filesystem;

namespace {

bool allDigits(const std::string& s) {
    if (s.empty() || s.size() > 18) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool processRuns(long long pid) {
#ifndef _WIN32
    if (pid <= 0) return false;
    if (pid == static_cast<long long>(::getpid())) return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#else
    (void)pid;
    return false;  // the age alone decides
#endif
}

bool sweepOne(const fs::directory_entry& entry, fs::file_time_type now, std::chrono::seconds quiet) {
    std::error_code ec;
    if (!entry.is_regular_file(ec)) return false;
    long long pid = 0;
    if (!isAtomicTempName(pathToUtf8(entry.path().filename()), &pid)) return false;
    const auto written = entry.last_write_time(ec);
    if (ec || now - written < quiet || processRuns(pid)) return false;
    return fs::remove(entry.path(), ec);
}

}  // namespace

bool isAtomicTempName(const std::string& name, long long* pid) {
    // ".<target>.tmp-<pid>-<n>"
    if (name.size() < 9 || name[0] != '.') return false;
    const std::size_t tmp = name.rfind(".tmp-");
    if (tmp == std::string::npos || tmp < 2) return false;
    const std::string rest = name.substr(tmp + 5);
    const std::size_t dash = rest.find('-');
    if (dash == std::string::npos) return false;
    const std::string p = rest.substr(0, dash), n = rest.substr(dash + 1);
    if (!allDigits(p) || !allDigits(n)) return false;
    if (pid) *pid = std::stoll(p);
    return true;
}

std::size_t sweepStaleTempFiles(const fs::path& folder, bool recursive, std::chrono::seconds quiet) {
    std::size_t removed = 0;
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    try {
        if (recursive) {
            fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
            for (; !ec && it != end; it.increment(ec))
                if (sweepOne(*it, now, quiet)) ++removed;
        } else {
            fs::directory_iterator it(folder, ec), end;
            for (; !ec && it != end; it.increment(ec))
                if (sweepOne(*it, now, quiet)) ++removed;
        }
    } catch (const std::exception&) {
        // A folder that changes or breaks while it is walked: what is left goes next time.
    }
    return removed;
}

}  // namespace kovela
