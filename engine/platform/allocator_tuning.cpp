#include "platform/allocator_tuning.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>  // defines __GLIBC__ on the GNU C library
#include <ctime>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kovela::platform {

void tuneAllocator() {
#if defined(__GLIBC__)
    // One arena per processor: workers allocate side by side instead of
    // queueing for two locks, and memory they free goes back to the system
    // when a task ends (malloc_trim walks every arena), so memory at rest
    // stays where two arenas kept it. Unlimited (eight per processor) would
    // only add arenas that threads beyond the processors cannot use at once.
    mallopt(M_ARENA_MAX, static_cast<int>(std::max(2u, std::thread::hardware_concurrency())));
    // A fixed threshold: page images and OCR buffers of a megabyte and more
    // get pages of their own, which go back to the system when freed. Left to
    // itself the threshold climbs after the first large free, and later pages
    // are carved from the arenas, where the small allocations made meanwhile
    // pin them.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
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
#endif
}

}  // namespace kovela::platform
