/*
 * Collects total and available physical memory in MB and whether swap exists. Windows fills the
 * result from one system call; other systems pass the text of /proc/meminfo through parseMeminfo,
 * which touches no system state and so works on any string.
 */
#include "platform/memory_info.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace kovela::platform {

MemoryInfo parseMeminfo(std::string_view text) {
    // -1 marks a missing MemAvailable, so a reported 0 is kept and does not fall back to MemFree.
    std::int64_t totalKb = 0, availableKb = -1, freeKb = 0, swapTotalKb = 0;
    while (!text.empty()) {
        auto eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // Moves on before any continue below, so a skipped line cannot loop forever; a last line
        // without a newline leaves text empty.
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);

        auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view key = line.substr(0, colon);
        std::string_view rest = line.substr(colon + 1);
        auto first = rest.find_first_not_of(' ');
        if (first == std::string_view::npos) continue;
        // from_chars does not skip leading blanks; it stops at the " kB" after the digits.
        rest = rest.substr(first);
        std::int64_t value = 0;
        auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        if (ec != std::errc{}) continue;

        if (key == "MemTotal") totalKb = value;
        else if (key == "MemAvailable") availableKb = value;
        else if (key == "MemFree") freeKb = value;
        else if (key == "SwapTotal") swapTotalKb = value;
    }
    MemoryInfo info;
    // Rounds down: 2047 kB gives 1 MB.
    info.totalMb = totalKb / 1024;
    // Kernels before 3.14 have no MemAvailable; free memory is the honest lower bound.
    info.availableMb = (availableKb >= 0 ? availableKb : freeKb) / 1024;
    info.swapEnabled = swapTotalKb > 0;
    return info;
}

MemoryInfo readMemoryInfo() {
#ifdef _WIN32
    MemoryInfo info;
    MEMORYSTATUSEX status{};
    // Must be set before the call, which fails otherwise.
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status)) {
        info.totalMb = static_cast<std::int64_t>(status.ullTotalPhys / (1024 * 1024));
        info.availableMb = static_cast<std::int64_t>(status.ullAvailPhys / (1024 * 1024));
        // The commit limit exceeds physical memory exactly when a page file exists.
        info.swapEnabled = status.ullTotalPageFile > status.ullTotalPhys;
    }
    return info;
#else
    std::ifstream in("/proc/meminfo");
    if (!in) return {};
    std::stringstream buffer;
    buffer << in.rdbuf();
    // The temporary string outlives the call, and the result keeps no view into it.
    return parseMeminfo(buffer.str());
#endif
}

}  // namespace kovela::platform
