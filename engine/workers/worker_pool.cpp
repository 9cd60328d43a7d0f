/*
 * Lends worker processes to threads, with the lists and the refusal reason under one mutex.
 * acquire() hands out an idle worker, makes a new one or waits, and the end of the Lease puts the
 * worker back and wakes one waiter. A Lease holds a plain pointer to the pool, so it must end
 * before the pool does.
 */
#include "workers/worker_pool.h"

#include <algorithm>
#include <chrono>

namespace kovela::workers {

namespace {

constexpr std::chrono::milliseconds kCancelLookEvery{50};

}  // namespace

// At least one worker is allowed; with a maximum of 0, acquire() would have nothing to wait for.
WorkerPool::WorkerPool(SetupSource setup, std::size_t maxWorkers)
    : m_setup(std::move(setup)), m_max(std::max<std::size_t>(1, maxWorkers)) {}

WorkerPool::~WorkerPool() = default;

WorkerPool::Lease::~Lease() {
    // A lease that was moved from has a null pool and gives nothing back.
    if (m_pool) m_pool->release(m_worker);
}

WorkerPool::Lease WorkerPool::acquire(const std::atomic<bool>* cancel) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (cancel && cancel->load()) throw WorkerError(WorkerFault::Cancelled, "worker: cancelled");
        if (!m_unavailable.empty()) throw WorkerUnavailable(m_unavailable);
        if (!m_idle.empty()) {
            // The worker given back last goes out first, so one with a running process tends to be
            // reused.
            WorkerProcess* w = m_idle.back();
            m_idle.pop_back();
            return Lease(this, w);
        }
        if (m_all.size() < m_max) {
            WorkerSetup setup;
            try {
                // Runs with the pool locked, so a setup must not call back into this pool.
                setup = m_setup();
            } catch (const WorkerUnavailable& e) {
                m_unavailable = e.what();
                m_idleChanged.notify_all();
                throw;
            }
            m_all.push_back(std::make_unique<WorkerProcess>(std::move(setup)));
            return Lease(this, m_all.back().get());
        }
        // A caller with a cancel flag looks at it now and then while it waits.
        if (cancel) m_idleChanged.wait_for(lock, kCancelLookEvery);
        else m_idleChanged.wait(lock);
    }
}

void WorkerPool::release(WorkerProcess* worker) {
    std::lock_guard lock(m_mutex);
    m_idle.push_back(worker);
    m_idleChanged.notify_one();
}

void WorkerPool::markUnavailable(const std::string& why) {
    std::lock_guard lock(m_mutex);
    if (m_unavailable.empty()) m_unavailable = why;
    m_idleChanged.notify_all();
}

std::string WorkerPool::unavailable() const {
    std::lock_guard lock(m_mutex);
    return m_unavailable;
}

int WorkerPool::starts() const {
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const auto& w : m_all) n += w->starts();
    return n;
}

}  // namespace kovela::workers
