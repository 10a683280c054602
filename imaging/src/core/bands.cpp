#include "imaging/src/core/bands.h"

#include <condition_variable>
#include <mutex>

namespace imaging {

namespace {

// A loop's task while its caller offers it to the kept threads; it lives on the caller's stack.
struct OfferedTask {
    void (*task)(void *);
    void *context;
    int wanted; // helpers that may still join
    int inside; // helpers running it
    OfferedTask *next;
};

// One thread fewer than the cores, waiting for tasks. Never destroyed: its threads are detached and
// wait for tasks until the process ends, so a loop still running while the process exits finds them.
class BandThreads {
public:
    BandThreads()
    {
        const int count = int(std::thread::hardware_concurrency()) - 1;
        for (int thread = 0; thread < count; ++thread) {
            try {
                std::thread(&BandThreads::serve, this).detach();
            } catch (...) {
                break; // no more threads to be had: those started serve alone
            }
            ++m_count;
        }
    }

    void share(void (*task)(void *), void *context, int helpers)
    {
        OfferedTask offered{task, context, std::min(helpers, m_count), 0, nullptr};
        const int wanted = offered.wanted;
        if (wanted <= 0)
            return task(context);
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            OfferedTask **end = &m_offered;
            while (*end)
                end = &(*end)->next;
            *end = &offered;
        }
        for (int helper = 0; helper < wanted; ++helper)
            m_wake.notify_one();
        task(context);
        std::unique_lock<std::mutex> lock(m_mutex);
        OfferedTask **at = &m_offered;
        while (*at != &offered)
            at = &(*at)->next;
        *at = offered.next;
        m_left.wait(lock, [&] { return offered.inside == 0; });
    }

private:
    void serve()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            OfferedTask *offered = nullptr;
            m_wake.wait(lock, [&] { return (offered = wanting()) != nullptr; });
            --offered->wanted;
            ++offered->inside;
            lock.unlock();
            offered->task(offered->context);
            lock.lock();
            if (--offered->inside == 0)
                m_left.notify_all();
        }
    }

    // The earliest offered task that still wants a helper.
    OfferedTask *wanting() const
    {
        for (OfferedTask *offered = m_offered; offered; offered = offered->next)
            if (offered->wanted > 0)
                return offered;
        return nullptr;
    }

    int m_count = 0; // set before any caller sees the object
    std::mutex m_mutex;
    std::condition_variable m_wake; // a task was offered
    std::condition_variable m_left; // a task's last helper left it
    OfferedTask *m_offered = nullptr;
};

} // namespace

void shareWithBandThreads(void (*task)(void *), void *context, int helpers)
{
    if (helpers <= 0)
        return task(context);
    static BandThreads *const threads = new BandThreads;
    threads->share(task, context, helpers);
}

} // namespace imaging
