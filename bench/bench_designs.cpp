// Design documents of the image component.
// Goals: Clone of a 600-item design costs at most 1.5 times building it with Add (clone_vs_add);
// a change event raised 1,000,000 times to 50 sinks makes no heap allocation per event
// (allocations_per_event, counted by this program's malloc).
// Sizes: BENCH_DESIGN_ITEMS items (default 600), BENCH_DESIGN_EVENTS events (default 1,000,000).
#include "bench/benchsupport.h"
#include "imaging/include/hvz/image.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "platform/com/connectionpoints.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

std::atomic<long long> g_allocations{0};

using bench::Clock;
using bench::Seconds;

long EnvCount(const char *name, long fallback)
{
    const char *value = std::getenv(name);
    return value ? std::atol(value) : fallback;
}

ComPtr<IImageItems> NewDocument()
{
    ComPtr<IUnknown> unknown;
    ComPtr<IImageItems> items;
    if (FAILED(CoCreateInstance(CLSID_ImageDocument, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                reinterpret_cast<void **>(unknown.put()))) ||
        FAILED(unknown.query(items)))
        std::abort();
    return items;
}

ComPtr<IImage> ImageOf(const ComPtr<IImageItems> &items)
{
    ComPtr<IImage> image;
    if (FAILED(items.query(image)))
        std::abort();
    return image;
}

// A design as a compound page is built: an item per entry, a 16-bit counting key, a frame and a clip.
ComPtr<IImageItems> BuildDesign(long items)
{
    ComPtr<IImageItems> design = NewDocument();
    hvzImage::THvzRegion clip;
    clip.kind = 1;
    for (long i = 0; i < items; ++i) {
        Variant key;
        key.vt = VT_I2;
        key.iVal = int16_t(i);
        hvzImage::THvzFrame frame;
        frame.units = 2;
        frame.cx = double(i) / items;
        frame.w = frame.h = 0.1;
        clip.frame = frame;
        if (FAILED(design->Add(key, u"item", &frame, &clip, ImageOf(NewDocument()).get())))
            std::abort();
    }
    return design;
}

void BM_CloneVsAdd(benchmark::State &state)
{
    RegisterImagingClasses();
    const long items = EnvCount("BENCH_DESIGN_ITEMS", 600);
    double add = 0, clone = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        ComPtr<IImageItems> design = BuildDesign(items);
        add += Seconds(start);
        start = Clock::now();
        ComPtr<IImage> copy;
        if (FAILED(ImageOf(design)->Clone(copy.put())))
            state.SkipWithError("Clone failed");
        clone += Seconds(start);
        ComPtr<IImageItems> copied;
        LONG count = 0;
        if (FAILED(copy.query(copied)) || FAILED(copied->GetCount(&count)) || count != items)
            state.SkipWithError("the copy lacks items");
    }
    state.counters["clone_vs_add"] = clone / add;
    state.counters["items"] = double(items);
}
BENCHMARK(BM_CloneVsAdd)->Unit(benchmark::kMillisecond);

class CountingSink : public ComObject<IImageEvents> {
public:
    HRESULT OnChanged(LONG) override { return ++changed, S_OK; }
    HRESULT OnReserved2(LONG) override { return S_OK; }
    HRESULT OnReserved3(LONG) override { return S_OK; }
    long long changed = 0;
};

void BM_ChangeEvents(benchmark::State &state)
{
    RegisterImagingClasses();
    constexpr int kSinks = 50;
    const long events = EnvCount("BENCH_DESIGN_EVENTS", 1000000);
    ComPtr<IImageItems> design = NewDocument();
    ComPtr<IImageItems> item = NewDocument();
    if (FAILED(design->Add(Variant(), nullptr, ImageOf(item).get())))
        std::abort();
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    if (FAILED(design.query(container)) || FAILED(container->FindConnectionPoint(IID_IImageEvents, point.put())))
        std::abort();
    std::vector<ComPtr<CountingSink>> sinks;
    for (int i = 0; i < kSinks; ++i) {
        sinks.push_back(MakeCom<CountingSink>());
        DWORD cookie = 0;
        if (FAILED(point->Advise(static_cast<IImageEvents *>(sinks.back().get()), &cookie)))
            std::abort();
    }
    const ComPtr<IImage> changing = ImageOf(item);
    long long allocations = 0, raised = 0;
    for (auto _ : state) {
        const long long before = g_allocations.load();
        for (long i = 0; i < events; ++i)
            changing->SetFillMode(LONG(i & 3));
        allocations += g_allocations.load() - before;
        raised += events;
    }
    for (const auto &sink : sinks) {
        if (sink->changed != raised)
            state.SkipWithError("a sink missed events");
    }
    state.counters["allocations_per_event"] = double(allocations) / double(raised);
    state.counters["events_per_second"] = benchmark::Counter(double(raised), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChangeEvents)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// Counts every heap allocation of the program, Qt's and operator new's alike: both end in glibc's
// malloc, which this executable's malloc stands in front of.
extern "C" void *__libc_malloc(std::size_t size);
extern "C" void *malloc(std::size_t size)
{
    ++g_allocations;
    return __libc_malloc(size);
}
