#pragma once
// The process-wide signal that the engine is going away (its client closed
// the engine's standard input): long work — a block expansion, a recognition,
// a task — checks it beside its own stop flag and ends early, so the process
// can exit instead of running on as an orphan.

#include <atomic>

namespace kovela {

void requestEngineStop();
bool engineStopRequested();

// True when `cancel` is set or the engine is stopping.
inline bool shouldStop(const std::atomic<bool>* cancel) {
    return (cancel && cancel->load(std::memory_order_relaxed)) || engineStopRequested();
}

}  // namespace kovela
