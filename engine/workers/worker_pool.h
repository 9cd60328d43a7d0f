#pragma once
// Worker processes of one kind shared by the engine's threads. A caller takes
// an idle worker, or one more is made while fewer than the pool's maximum
// exist, or the caller waits until one is given back. A worker's process
// starts on its first request and lives until the pool goes.
//
// The setup of each new worker is asked for when it is made, so a worker
// that needs something found on this machine (a runtime, models) looks for
// it on first use. A setup that throws WorkerUnavailable is remembered: every
// later acquire is refused at once with the same reason.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "workers/worker_process.h"

namespace kovela::workers {

// No worker can start here; what() says why.
class WorkerUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WorkerPool {
public:
    using SetupSource = std::function<WorkerSetup()>;

    WorkerPool(SetupSource setup, std::size_t maxWorkers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // A worker taken from the pool, given back when the lease ends.
    class Lease {
    public:
        Lease(Lease&& other) noexcept : m_pool(other.m_pool), m_worker(other.m_worker) { other.m_pool = nullptr; }
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();

        WorkerProcess& operator*() const { return *m_worker; }
        WorkerProcess* operator->() const { return m_worker; }

    private:
        friend class WorkerPool;
        Lease(WorkerPool* pool, WorkerProcess* worker) : m_pool(pool), m_worker(worker) {}
        WorkerPool* m_pool;
        WorkerProcess* m_worker;
    };

    // Throws WorkerUnavailable once no worker can start, and WorkerError
    // (Cancelled) when *cancel is set while the caller waits for a worker.
    Lease acquire(const std::atomic<bool>* cancel = nullptr);

    // From now on no worker can start (a start failed for good): acquire
    // refuses with `why`. The first reason stays.
    void markUnavailable(const std::string& why);
    // Why no worker can start, once a start has failed; else empty.
    std::string unavailable() const;
    // Processes started so far, over all workers (for tests and logs).
    int starts() const;

private:
    void release(WorkerProcess* worker);

    SetupSource m_setup;
    const std::size_t m_max;
    mutable std::mutex m_mutex;
    std::condition_variable m_idleChanged;
    std::vector<std::unique_ptr<WorkerProcess>> m_all;
    std::vector<WorkerProcess*> m_idle;
    std::string m_unavailable;
};

}  // namespace kovela::workers
