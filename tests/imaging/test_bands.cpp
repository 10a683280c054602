#include "imaging/src/core/bands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using imaging::BandThreadLimit;
using imaging::inBands;

constexpr int kMebibyte = 1 << 20; // a row this long is worth a thread of its own

bool severalCores()
{
    return std::thread::hardware_concurrency() >= 2;
}

// Restores the thread limit when a test ends.
class ThreadLimit {
public:
    explicit ThreadLimit(int limit) : m_was(BandThreadLimit().exchange(limit)) {}
    ~ThreadLimit() { BandThreadLimit() = m_was; }

private:
    int m_was;
};

// The ids of the threads that ran bands.
class BandThreadIds {
public:
    void add()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ids.insert(std::this_thread::get_id());
        m_changed.notify_all();
    }
    // Waits until bands ran on at least that many threads, or a minute has passed.
    bool waitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_ids.size() >= count; });
    }
    size_t count()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_ids.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::thread::id> m_ids;
};

TEST(RowBands, EveryRowOnceWithLoopsFromSeveralThreadsAtOnce)
{
    // Threads keyed, turned or sharpened pictures at once (import workers) and a band may itself run a
    // loop in bands: each loop covers its own rows exactly once and is finished when it returns.
    struct Case {
        int rows, rowBytes, bandsPerThread;
        bool nested; // each band runs a loop in bands of its own over a second table
    } cases[] = {
        {1, kMebibyte, 1, false},         // one row: on the calling thread
        {7, kMebibyte, 4, false},         // fewer rows than cores and bands
        {64, 1024, 1, false},             // too little work for a second thread
        {1000, kMebibyte / 64, 4, false}, // rows split unevenly among the bands
        {4097, kMebibyte, 1, false},
        {48, kMebibyte, 2, true},
    };
    constexpr int kCallers = 4, kRounds = 40, kInnerRows = 16;
    for (const Case &c : cases) {
        std::vector<std::thread> callers;
        std::vector<int> failures(kCallers);
        for (int caller = 0; caller < kCallers; ++caller)
            callers.emplace_back([&, caller] {
                std::vector<int> times(size_t(c.rows)), innerTimes(size_t(c.rows) * kInnerRows);
                for (int round = 1; round <= kRounds; ++round) {
                    inBands(
                        c.rows, c.rowBytes,
                        [&](int first, int last) {
                            for (int row = first; row < last; ++row)
                                ++times[size_t(row)];
                            if (c.nested)
                                for (int row = first; row < last; ++row)
                                    inBands(kInnerRows, kMebibyte, [&, row](int innerFirst, int innerLast) {
                                        for (int inner = innerFirst; inner < innerLast; ++inner)
                                            ++innerTimes[size_t(row) * kInnerRows + size_t(inner)];
                                    });
                        },
                        c.bandsPerThread);
                    for (int count : times)
                        failures[size_t(caller)] += count != round;
                    if (c.nested)
                        for (int count : innerTimes)
                            failures[size_t(caller)] += count != round;
                }
            });
        for (std::thread &caller : callers)
            caller.join();
        for (int caller = 0; caller < kCallers; ++caller)
            EXPECT_EQ(failures[size_t(caller)], 0) << c.rows << " rows, caller " << caller;
    }
}

TEST(RowBands, OtherThreadsJoinALoop)
{
    // The calling thread's first band waits until a band runs on another thread: a loop that no kept
    // thread came to help would wait out the minute.
    if (!severalCores())
        GTEST_SKIP() << "one core";
    const ThreadLimit noLimit(0);
    bool helped = true;
    const std::thread::id caller = std::this_thread::get_id();
    for (int round = 0; round < 20 && helped; ++round) {
        BandThreadIds roundIds;
        inBands(64, kMebibyte, [&](int, int) {
            roundIds.add();
            if (std::this_thread::get_id() == caller && !roundIds.waitFor(2))
                helped = false;
        });
    }
    EXPECT_TRUE(helped);
}

TEST(RowBands, NoMoreThreadsThanTheLimit)
{
    if (!severalCores())
        GTEST_SKIP() << "one core";
    const int cores = int(std::thread::hardware_concurrency());
    for (const int limit : {1, 2, cores - 1}) {
        const ThreadLimit limited(limit);
        BandThreadIds ids;
        // Bands long enough for every waiting thread to come if it were let in.
        inBands(
            64, kMebibyte,
            [&](int, int) {
                ids.add();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            },
            8);
        EXPECT_LE(ids.count(), size_t(limit)) << "limit " << limit;
    }
}

} // namespace
