// Raising an event to 50 sinks, and proof that a raise allocates nothing.
#include "foundation/events/events.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<long> g_allocations{0};
}

// Replaces the global operator new for the whole program, so allocations made inside Broadcast
// count too; the deletes below must hand the memory back to free.
void *operator new(std::size_t size)
{
    ++g_allocations;
    // malloc(0) may return null, which would pass for out of memory, so a zero size asks for one
    // byte.
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// Tests the event's type as real sinks do.
class ImageSink : public EventSink {
public:
    int OnEvent(EventSource *, Event &event) override
    {
        if (auto *image = EventAs<ImageEvent>(event))
            seen += image->number;
        return 0;
    }
    long seen = 0;
};

void RaiseToFiftySinks(benchmark::State &state)
{
    EventSource source;
    std::vector<ImageSink> sinks(50);
    for (ImageSink &sink : sinks)
        source.Attach(&sink);
    ImageChangedEvent event("image", 1);

    // Read once the sinks are attached and the event is built, keeping their allocations out of
    // the difference.
    long before = g_allocations;
    for (auto _ : state)
        source.Broadcast(event);
    long allocations = g_allocations - before;

    state.counters["allocations_per_raise"] = double(allocations) / double(state.iterations());
    // Tests the total, not the average: a single allocation in 1,000,000 raises shows as 0.000001
    // but still fails.
    if (allocations != 0)
        state.SkipWithError("a raise allocated memory");
    benchmark::DoNotOptimize(sinks.front().seen);
}

} // namespace

BENCHMARK(RaiseToFiftySinks)->Iterations(1000000);
