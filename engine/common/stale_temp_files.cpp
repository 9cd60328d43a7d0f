/*
 * Walks a folder and deletes leftover temporary files, counting the ones removed. Each entry must
 * pass the tests of sweepOne: regular file, matching name, old enough, owner gone. Errors end the
 * walk or skip the entry, and the count so far is still returned.
 */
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

bool processRuns(long long pid) {
#ifndef _WIN32
    // kill() takes zero and negative ids as process groups, so they must not reach it.
    if (pid <= 0) return false;
    if (pid == static_cast<long long>(::getpid())) return true;
    // Signal 0 delivers nothing and only tests existence; EPERM means the process exists but
    // belongs to another user.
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
    // A file written after the sweep took its time has a negative age and stays, even with a quiet
    // time of zero.
    if (ec || now - written < quiet || processRuns(pid)) return false;
    return fs::remove(entry.path(), ec);
}

}  // namespace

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
