#pragma once
// Row bands: pixel loops whose rows are independent run on several threads at once. The work holds
// no shared mutable state, so the import workers may call it from their own threads.
#include "imaging/src/core/vectorstate.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace imaging {

// The most threads inBands runs on; 0 or less: one per core. A benchmark sets 1 for its one-core peer.
inline std::atomic<int> &BandThreadLimit()
{
    static std::atomic<int> limit{0};
    return limit;
}

// Runs task(context) on the calling thread and on up to helpers of the threads kept for row bands,
// and returns when every one of those calls has returned. The threads are started on first use and
// kept for the life of the process: starting and joining seven threads for each loop took one to
// several milliseconds on a virtual machine, as long as keying a megapixel or two on eight threads.
// Loops from several threads at once share them; a kept thread done with one loop helps the next that
// still wants help. A helper that comes only after the caller has finished its task no longer joins
// that loop, so task must be one that any number of threads may run at once, doing nothing where the
// others have done everything. task must not throw.
void shareWithBandThreads(void (*task)(void *), void *context, int helpers);

// Runs work(first, last) over bands of the rows 0..rows - 1 that together cover them once, on up to
// as many threads as the machine has cores (the calling one included), and returns when all are
// done. Small images stay on the calling thread; so does all the work when no thread can be started.
// The threads take the bands in turn: with several bands per thread, one slowed down (by a costlier
// part of the picture or by the machine's other work) leaves its remaining bands to the others, which
// suits work whose cost varies along the picture. work must not throw.
template <class Work> void inBands(int rows, int rowBytes, Work work, int bandsPerThread = 1)
{
    constexpr long long kBytesPerThread = 1 << 20; // below this a thread costs more than it saves
    const int limit = BandThreadLimit().load();
    int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    if (limit > 0)
        cores = std::min(cores, limit);
    const int threads = int(std::clamp<long long>(static_cast<long long>(rows) * rowBytes / kBytesPerThread, 1, cores));
    releaseUpperVectorState();
    if (threads <= 1 || rows < threads)
        return work(0, rows);
    const int bands = std::min(rows, threads * std::max(1, bandsPerThread));
    std::atomic<int> next{0};
    auto takeBands = [&] {
        for (int band; (band = next.fetch_add(1, std::memory_order_relaxed)) < bands;)
            work(int(static_cast<long long>(rows) * band / bands),
                 int(static_cast<long long>(rows) * (band + 1) / bands));
    };
    shareWithBandThreads([](void *context) { (*static_cast<decltype(takeBands) *>(context))(); }, &takeBands,
                         threads - 1);
}

} // namespace imaging
