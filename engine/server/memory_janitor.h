#pragma once
// Hands freed memory back to the system a little after the engine's work
// quiets down. A task hands back its memory when it ends, but previews,
// exports and region texts allocate and free on the server's threads between
// tasks; without a trim after them, what they freed stays resident, and the
// engine at rest holds a different amount after every burst of requests.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kovela::server {

class MemoryJanitor {
public:
    // `trim` runs once `settle` has passed without new work after some work.
    MemoryJanitor(std::chrono::milliseconds settle, std::function<void()> trim);
    ~MemoryJanitor();
    MemoryJanitor(const MemoryJanitor&) = delete;
    MemoryJanitor& operator=(const MemoryJanitor&) = delete;

    // A request that may have allocated much has been handled.
    void noteWork();

private:
    void run();

    const std::chrono::milliseconds m_settle;
    const std::function<void()> m_trim;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_pending = false;
    bool m_stopping = false;
    std::chrono::steady_clock::time_point m_lastWork;
    std::thread m_thread;  // last: starts once the rest is set up
};

}  // namespace kovela::server
