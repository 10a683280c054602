#pragma once
// An event that stays set until it is reset, as the Windows manual-reset event: threads wait on it
// without a time limit or test it at once. Built on a mutex and a condition variable, so a wait
// that sees the event set also sees everything written before it was set.
#include <condition_variable>
#include <mutex>

class ManualResetEvent {
public:
    explicit ManualResetEvent(bool set);
    ManualResetEvent(const ManualResetEvent &) = delete;
    ManualResetEvent &operator=(const ManualResetEvent &) = delete;

    // Sets the event and wakes every waiter; it stays set until Reset.
    void Set();
    void Reset();
    // Returns once the event is set; no time limit.
    void Wait() const;
    // Whether the event is set, without waiting.
    bool TryWait() const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_set;
};
