// Parsing designs into the renderer's parse list.
// Goal: parsing a 600-item design costs at most 3 times a plain depth-first walk over the same
// containers (parse_vs_walk): the walk asks each list for its items and each item whether it is a
// list; the parse also reads every frame and clip and makes a part for every item.
// Size: BENCH_PARSE_ITEMS items (default 600) in groups of 30: a document per group holding holes and
// image holders, every third hole showing a composition of two holders.
#include "bench/benchsupport.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/render.h"
#include "platform/com/comclasses.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using bench::Clock;
using bench::Seconds;

template <class I> ComPtr<I> Make(REFCLSID clsid)
{
    ComPtr<IUnknown> unknown;
    ComPtr<I> object;
    if (FAILED(
            CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(unknown.put()))) ||
        FAILED(unknown.query(object)))
        std::abort();
    return object;
}

template <class T> ComPtr<IImage> ImageOf(const ComPtr<T> &object)
{
    ComPtr<IImage> image;
    if (FAILED(object.query(image)))
        std::abort();
    return image;
}

void Add(const ComPtr<IImageItems> &list, const ComPtr<IImage> &item, double at)
{
    hvzImage::THvzFrame frame;
    frame.units = 2;
    frame.cx = frame.cy = at;
    frame.w = frame.h = 0.1;
    hvzImage::THvzRegion clip;
    clip.kind = 1;
    clip.frame = frame;
    if (FAILED(list->Add(Variant(), nullptr, &frame, &clip, item.get())))
        std::abort();
}

// A design of `items` items in all, compositions under holes counted with their holders.
ComPtr<IImageItems> BuildDesign(long items, long &listed)
{
    constexpr long kGroup = 30;
    ComPtr<IImageItems> design = Make<IImageItems>(CLSID_ImageDocument);
    listed = 0;
    for (long g = 0; listed < items; ++g) {
        ComPtr<IImageItems> group = Make<IImageItems>(CLSID_ImageDocument);
        Add(design, ImageOf(group), double(g) / items);
        ++listed;
        for (long i = 1; i < kGroup && listed < items; ++i) {
            if (i % 2) {
                Add(group, ImageOf(Make<IImageHolder>(CLSID_ImageHolder)), double(i) / kGroup);
                ++listed;
                continue;
            }
            ComPtr<IHoleItem> hole = Make<IHoleItem>(CLSID_HoleItem);
            Add(group, ImageOf(hole), double(i) / kGroup);
            ++listed;
            if (i % 3 == 0 && listed + 3 <= items) {
                ComPtr<IImageItems> composition = Make<IImageItems>(CLSID_ImageDocument);
                Add(composition, ImageOf(Make<IImageHolder>(CLSID_ImageHolder)), 0.25);
                Add(composition, ImageOf(Make<IImageHolder>(CLSID_ImageHolder)), 0.75);
                if (FAILED(hole->SetPicture(ImageOf(composition).get())))
                    std::abort();
                listed += 3;
            }
        }
    }
    return design;
}

// The peer: every item of every list, and what each hole shows, without frames or parts.
long Walk(IImage *item)
{
    long seen = 1;
    ComPtr<IImageItems> list;
    ComPtr<IHoleItem> hole;
    if (SUCCEEDED(item->QueryInterface(IImageItems::iid(), reinterpret_cast<void **>(list.put())))) {
        LONG count = 0;
        list->GetCount(&count);
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IImage> child;
            if (SUCCEEDED(list->Item(Variant(int32_t{i}), child.put())))
                seen += Walk(child.get());
        }
    } else if (SUCCEEDED(item->QueryInterface(IHoleItem::iid(), reinterpret_cast<void **>(hole.put())))) {
        ComPtr<IImage> shown;
        if (hole->GetPicture(shown.put()) == S_OK)
            seen += Walk(shown.get());
    }
    return seen;
}

void BM_ParseVsWalk(benchmark::State &state)
{
    RegisterImagingClasses();
    const char *size = std::getenv("BENCH_PARSE_ITEMS");
    long listed = 0;
    const ComPtr<IImage> design = ImageOf(BuildDesign(size ? std::atol(size) : 600, listed));
    const RenderContext context{};
    const hvzImage::THvzFrame target{2, 0.5, 0.5, 1, 1, 0};
    double parse = 0, walk = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const long walked = Walk(design.get());
        walk += Seconds(start);
        start = Clock::now();
        ComPtr<IImageRender> renderer = Make<IImageRender>(CLSID_ImageRenderer);
        if (FAILED(design->Render(renderer.get(), 0, &context, &target, nullptr, kRenderLayout)))
            state.SkipWithError("Render failed");
        LONG parts = 0;
        if (FAILED(renderer->GetCount(&parts)) || parts != listed + 1)
            state.SkipWithError("the parse missed items");
        renderer = nullptr;
        parse += Seconds(start);
        if (walked != listed + 1)
            state.SkipWithError("the walk missed items");
    }
    state.counters["parse_vs_walk"] = parse / walk;
    state.counters["items"] = double(listed);
}
BENCHMARK(BM_ParseVsWalk)->Unit(benchmark::kMicrosecond);

} // namespace
