/*
 * Formats epoch seconds as UTC text, using the platform's gmtime variant that fills a caller's
 * struct rather than a shared one.
 */
#include "time_text.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace kovela {

std::string isoUtc(double epochSeconds) {
    // Rounds down also before the epoch: -0.5 gives second -1, where a bare cast would give 0.
    std::time_t t = static_cast<std::time_t>(std::floor(epochSeconds));
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &t);
#else
    gmtime_r(&t, &utc);
#endif
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return buf;
}

std::string nowIsoUtc() {
    return isoUtc(double(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now())));
}

}  // namespace kovela
