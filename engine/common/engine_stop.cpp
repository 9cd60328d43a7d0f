/*
 * Holds the one process-wide stop flag, which is only ever raised; its relaxed reads order no
 * other data.
 */
#include "common/engine_stop.h"

namespace kovela {

namespace {
std::atomic<bool> g_engineStopping{false};
}  // namespace

void requestEngineStop() { g_engineStopping.store(true); }
bool engineStopRequested() { return g_engineStopping.load(std::memory_order_relaxed); }

}  // namespace kovela
