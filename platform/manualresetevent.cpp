/*
 * A flag guarded by a mutex, with a condition variable that wakes the waiters when it becomes
 * true.
 */
#include "platform/manualresetevent.h"

ManualResetEvent::ManualResetEvent(bool set) : m_set(set) {}

void ManualResetEvent::Set()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_set = true;
    }
    // Notified after the lock is released, so woken threads need not wait for this one to let go
    // of the mutex.
    m_changed.notify_all();
}

void ManualResetEvent::Reset()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

void ManualResetEvent::Wait() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate handles spurious wake-ups and an event that is already set.
    m_changed.wait(lock, [this] { return m_set; });
}

bool ManualResetEvent::TryWait() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_set;
}
