/*
 * Keeps one process-wide slot, handed out by reference for setting or calling.
 */
#include "hooks.h"

namespace kovela::hooks {

std::function<QCoro::Task<>()>& engineStop() {
    static std::function<QCoro::Task<>()> s_hook;
    return s_hook;
}

}  // namespace kovela::hooks
