#pragma once
// Row bands: pixel loops whose rows are independent run on several threads at once. The work holds
// no shared mutable state, so the import workers may call it from their own threads.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace imaging {

// The most threads inBands runs on; 0 or less: one per core. A benchmark sets 1 for its one-core peer.
inline std::atomic<int> &BandThreadLimit()
{
    static std::atomic<int> limit{0};
    return limit;
}

// Runs work(first, last) over bands of the rows 0..rows - 1 that together cover them once, on up to
// as many threads as the machine has cores (the calling one included), and returns when all are
// done. Small images stay on the calling thread; so does all the work when no thread can be started.
// work must not throw.
template <class Work> void inBands(int rows, int rowBytes, Work work)
{
    constexpr long long kBytesPerBand = 1 << 20; // below this a thread costs more than it saves
    const int limit = BandThreadLimit().load();
    int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    if (limit > 0)
        cores = std::min(cores, limit);
    const int bands = int(std::clamp<long long>(static_cast<long long>(rows) * rowBytes / kBytesPerBand, 1, cores));
    if (bands <= 1 || rows < bands)
        return work(0, rows);
    std::vector<std::thread> threads;
    int first = 0;
    for (int band = 1; band < bands; ++band) {
        const int last = int(static_cast<long long>(rows) * band / bands);
        try {
            threads.emplace_back(work, first, last);
        } catch (...) {
            work(first, last); // no thread to be had: this one does the band
        }
        first = last;
    }
    work(first, rows);
    for (std::thread &thread : threads)
        thread.join();
}

} // namespace imaging
