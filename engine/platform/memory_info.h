#pragma once
// Memory facts the health call reports. The client reads swap_enabled to warn
// before PDF tasks: rendering large pages without a page file fails on Windows.

#include <cstdint>
#include <string_view>

namespace kovela::platform {

struct MemoryInfo {
    bool swapEnabled = false;
    std::int64_t totalMb = 0;
    std::int64_t availableMb = 0;
};

// Facts of this machine; zeros when the system does not tell.
MemoryInfo readMemoryInfo();

// Reads the text of /proc/meminfo (values in kB). Lines that do not parse are skipped.
MemoryInfo parseMeminfo(std::string_view text);

}  // namespace kovela::platform
