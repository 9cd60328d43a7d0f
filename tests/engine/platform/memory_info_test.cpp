/*
 * Checks parseMeminfo on fixed texts, covering units, swap and absent entries, then readMemoryInfo
 * on the running machine.
 */
#include <gtest/gtest.h>

#include "platform/memory_info.h"

namespace kovela::platform {
namespace {

TEST(MemoryInfo, ReadsProcMeminfo) {
    auto m = parseMeminfo(
        "MemTotal:       16314220 kB\nMemFree:          512000 kB\nMemAvailable:    8157110 kB\n"
        "SwapTotal:       2097148 kB\nSwapFree:        2097148 kB\n");
    // Kilobytes are divided by 1024 and the fraction dropped: 16314220 / 1024 is 15931.9, giving
    // 15931.
    EXPECT_EQ(m.totalMb, 15931);
    EXPECT_EQ(m.availableMb, 7965);
    EXPECT_TRUE(m.swapEnabled);

    auto noSwap = parseMeminfo("MemTotal: 1048576 kB\nMemFree: 524288 kB\nSwapTotal: 0 kB\ngarbage line\n");
    EXPECT_FALSE(noSwap.swapEnabled);
    EXPECT_EQ(noSwap.availableMb, 512);  // old kernels: free memory instead of MemAvailable

    EXPECT_EQ(parseMeminfo("").totalMb, 0);
    EXPECT_GT(readMemoryInfo().totalMb, 0);
}

}  // namespace
}  // namespace kovela::platform
