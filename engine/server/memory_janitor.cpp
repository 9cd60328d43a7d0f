/*
 * A background thread sleeps until work is noted, waits for a full settle period without more,
 * then trims with the mutex released.
 */
#include "server/memory_janitor.h"

namespace kovela::server {

MemoryJanitor::MemoryJanitor(std::chrono::milliseconds settle, std::function<void()> trim)
    : m_settle(settle), m_trim(std::move(trim)), m_thread([this] { run(); }) {}

MemoryJanitor::~MemoryJanitor() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void MemoryJanitor::noteWork() {
    std::lock_guard lock(m_mutex);
    m_lastWork = std::chrono::steady_clock::now();
    // Later notes only move the deadline: with a 2 s settle and work at 0 s and 1.5 s, the thread
    // wakes at 2 s, finds the deadline at 3.5 s and waits again.
    if (!m_pending) {
        m_pending = true;
        m_wake.notify_all();
    }
}

void MemoryJanitor::run() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_pending || m_stopping; });
        // Each new piece of work moves the trim back: one trim per burst.
        while (!m_stopping && std::chrono::steady_clock::now() < m_lastWork + m_settle)
            m_wake.wait_until(lock, m_lastWork + m_settle);
        if (m_stopping) return;
        // Cleared before the unlock, so work noted during the trim earns another one.
        m_pending = false;
        lock.unlock();
        m_trim();
        lock.lock();
    }
}

}  // namespace kovela::server
