/*
 * Keeps one replaceable exit function; it flushes C streams first, as _Exit need not.
 */
#include "app_exit.h"

#include <cstdio>
#include <cstdlib>

namespace kovela {

std::function<void(int)>& appExitHandler() {
    static std::function<void(int)> s_exit = [](int code) {
        std::fflush(nullptr);
        std::_Exit(code);
    };
    return s_exit;
}

}  // namespace kovela
