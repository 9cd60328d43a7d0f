#include "ocr_threads.h"

#include <cstdlib>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace kovela::platform {

void restartWithOneOcrThreadPerCall(char** argv) {
#if defined(__linux__)
    if (std::getenv("OMP_THREAD_LIMIT") != nullptr) return;  // the user's own setting stands
    if (::setenv("OMP_THREAD_LIMIT", "1", 1) != 0) return;
    // The same program image, the same arguments and open descriptors (the
    // client's pipes, the port file handshake); only the environment differs.
    ::execv("/proc/self/exe", argv);
    // exec failed: carry on with the runtime's defaults.
#else
    (void)argv;
#endif
}

}  // namespace kovela::platform
