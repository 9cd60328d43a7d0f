#include "platform/allocator_tuning.h"

#include <cstdlib>  // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kovela::platform {

void tuneAllocator() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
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
#endif
}

}  // namespace kovela::platform
