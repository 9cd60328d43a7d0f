#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/allocator_tuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kovela::platform {
namespace {

#if defined(__GLIBC__)
// Bytes the arenas hold from the system, free or not (mapped blocks aside).
std::size_t arenaBytes() { return mallinfo2().arena; }
#endif

// A worker's life in a task: many small blocks made and freed on a thread of
// its own, whose arena keeps them at the top, where the C library's own trim
// never looks. While work goes on they stay; the quiet-point trim hands them back.
TEST(AllocatorTuning, WorkerMemoryStaysWhileBusyAndGoesBackAtTheTrim) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "tuning applies to the GNU C library only";
#else
    tuneAllocator();
    returnFreedMemory();
    const std::size_t before = arenaBytes();
    constexpr std::size_t kBlocks = 12 * 1024, kBlockSize = 1000;  // about 12 MiB, a big drawing's parse
    std::thread worker([] {
        keepThreadMemoryReturnable();
        std::vector<void*> blocks(kBlocks);
        for (auto& b : blocks) {
            b = std::malloc(kBlockSize);
            std::memset(b, 1, kBlockSize);
        }
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
    });
    worker.join();
    const std::size_t busy = arenaBytes();
    EXPECT_GE(busy, before + 10u * 1024 * 1024) << "freed memory was handed back while work went on";

    returnFreedMemory();
    EXPECT_LE(arenaBytes(), before + 2u * 1024 * 1024) << "the trim left the worker's memory in its arena";
#endif
}

}  // namespace
}  // namespace kovela::platform
