// The janitor that hands freed memory back once the engine's work rests.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "server/memory_janitor.h"

using namespace std::chrono_literals;
using kovela::server::MemoryJanitor;

namespace {

// Drives the janitor with real time: a callback counts the trims, and the tests compare that count
// before, during and after bursts of work. This helper polls the count every 10 ms for about 5 s
// at most, so a slow machine delays a test instead of failing it.
bool waitFor(const std::atomic<int>& value, int expected) {
    for (int i = 0; i < 500 && value.load() < expected; ++i) std::this_thread::sleep_for(10ms);
    return value.load() >= expected;
}

}  // namespace

TEST(MemoryJanitor, OneTrimForEachBurstOfWorkOnceItRests) {
    std::atomic<int> trims{0};
    std::atomic<std::chrono::steady_clock::time_point> trimmedAt{};
    MemoryJanitor janitor(300ms, [&] {
        // The time is stored before the count goes up, so whoever sees the new count also sees its
        // time.
        trimmedAt = std::chrono::steady_clock::now();
        ++trims;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(trims.load(), 0) << "no work, nothing to hand back";

    // A burst that goes on longer than the settling time: still one trim, after it.
    std::chrono::steady_clock::time_point lastWork;
    // Twenty steps of 20 ms last about 400 ms, longer than the 300 ms settling time, while each
    // gap stays far below it.
    for (int i = 0; i < 20; ++i) {
        lastWork = std::chrono::steady_clock::now();
        janitor.noteWork();
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(trims.load(), 0) << "trimmed in the middle of the burst";
    ASSERT_TRUE(waitFor(trims, 1));
    EXPECT_GE(trimmedAt.load() - lastWork, 300ms);
    // Longer than the settling time, so a second trim for the same burst would show.
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(trims.load(), 1);

    janitor.noteWork();
    ASSERT_TRUE(waitFor(trims, 2));
}

TEST(MemoryJanitor, EndsAtOnceWithWorkPending) {
    std::atomic<int> trims{0};
    const auto start = std::chrono::steady_clock::now();
    {
        // With an hour to settle, the inner scope can only end quickly if the destructor does not
        // wait for the pending trim.
        MemoryJanitor janitor(1h, [&] { ++trims; });
        janitor.noteWork();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(trims.load(), 0);
}
