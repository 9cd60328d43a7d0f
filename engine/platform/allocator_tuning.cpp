#include "platform/allocator_tuning.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>  // defines __GLIBC__ on the GNU C library
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kovela::platform {

#if defined(__GLIBC__)
namespace {

// Blocks of a megabyte and more (page images, OCR buffers, preview replies)
// get pages of their own, which go back to the system when freed. Taken from
// the arenas instead, they would stay there while work goes on, in every
// arena that served one, and a burst of previews more than doubled the peak.
constexpr int kMmapThreshold = 1024 * 1024;
// Free memory at the top of an arena is kept up to this much while work goes
// on, more than a drawing's parse frees at once; the quiet-point trim hands
// back all of it.
constexpr int kTrimThresholdWhileBusy = 16 * 1024 * 1024;
// During the quiet-point trim: what the C library would keep by default.
constexpr int kTrimThresholdAtRest = 128 * 1024;
// Freeing a block this large makes the C library trim the top of the
// block's arena; smaller frees do not look at the top.
constexpr std::size_t kTopTrimTrigger = 64 * 1024;

// One block per arena-owning thread that asked for it: freeing it while the
// threshold is low trims that block's arena, whichever thread frees it.
std::mutex g_trimMutex;
std::vector<void*> g_trimTriggers;
std::atomic<std::uint64_t> g_trimRound{1};
thread_local std::uint64_t t_triggerRound = 0;

void reportHeap() {
    // For the soak bench: what the heap holds in use against what it keeps
    // free, after each trim, tells retained data from fragmentation.
    if (const char* report = std::getenv("KOVELA_ALLOCATOR_REPORT"); report && *report) {
        if (FILE* f = std::fopen(report, "a")) {
            const struct mallinfo2 m = mallinfo2();
            std::fprintf(f, "%lld in_use %zu free %zu mapped %zu arena %zu\n", static_cast<long long>(std::time(nullptr)),
                         m.uordblks, m.fordblks, m.hblkhd, m.arena);
            std::fclose(f);
        }
    }
}

}  // namespace
#endif

void tuneAllocator() {
#if defined(__GLIBC__)
    // Unlimited (eight per processor) would only add arenas that threads
    // beyond the processors cannot use at once.
    mallopt(M_ARENA_MAX, static_cast<int>(std::max(2u, std::thread::hardware_concurrency())));
    // Fixed thresholds: left to itself the C library moves them after large
    // frees, and when memory goes back would depend on what ran before.
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThresholdWhileBusy);
#endif
}

void keepThreadMemoryReturnable() {
#if defined(__GLIBC__)
    if (t_triggerRound == g_trimRound.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(g_trimMutex);
    const std::uint64_t round = g_trimRound.load(std::memory_order_relaxed);
    if (t_triggerRound == round) return;
    if (void* block = std::malloc(kTopTrimTrigger)) {
        g_trimTriggers.push_back(block);
        t_triggerRound = round;
    }
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
    {
        std::lock_guard lock(g_trimMutex);
        // Frees elsewhere meanwhile trim their arenas too: a moment's extra
        // work for them, nothing lost.
        mallopt(M_TRIM_THRESHOLD, kTrimThresholdAtRest);
        for (void* block : g_trimTriggers) std::free(block);
        g_trimTriggers.clear();
        g_trimRound.fetch_add(1, std::memory_order_relaxed);
        // The free blocks inside every arena, and the first arena's top.
        malloc_trim(0);
        mallopt(M_TRIM_THRESHOLD, kTrimThresholdWhileBusy);
    }
    reportHeap();
#endif
}

}  // namespace kovela::platform
