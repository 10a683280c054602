// A job-file draft: MakeColourBitmapCopy of a 24 MP (6000 x 4000) photograph-like picture to a
// 1 MiB budget (724 x 482), as imports and job-file drafts make them, scaled by Resample (the
// default) or by Resize (option ResizeDraftOnly). Goal: no more than 1.05 x the component's own
// CopyFrom and scaling call to the same size in the same run (counter copy_vs_component), i.e. the
// helper adds no copy or pass of its own; the budget costs one square root.
#include "photolike.h"

#include "controls/options/options.h"
#include "document/documentruntime.h"
#include "foundation/files/bytestreams.h"
#include "imaging/include/hvz/bitmapstream.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"

#include <benchmark/benchmark.h>

#include <QBuffer>

namespace {

using benchphoto::Clock;

constexpr UINT32 kBudget = 1 << 20;
constexpr LONG kDraftWidth = 724;
constexpr LONG kDraftHeight = 482;

IBitmapPtr newPicture()
{
    IBitmapPtr picture;
    CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(), reinterpret_cast<void **>(picture.put()));
    return picture;
}

// The photograph-like picture, handed over as BMP bytes (quick to write and read).
IBitmapPtr photograph()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!benchphoto::photoLike().save(&buffer, "BMP"))
        return nullptr;
    IBitmapPtr picture = newPicture();
    ComPtr<IBitmapStream> loader;
    if (!picture || FAILED(picture.query(loader)) ||
        loader->LoadFromStream(MakeCom<CBytes_IStream>(&bytes).get(), 0) != S_OK)
        return nullptr;
    return picture;
}

// Argument: 1 with ResizeDraftOnly, 0 without.
void DraftCopy(benchmark::State &state)
{
    const bool resize = state.range(0) != 0;
    RegisterImagingClasses();
    const IBitmapPtr source = photograph();
    if (!source)
        return state.SkipWithError("no 24 MP picture");
    const bool oldResize = GetOptions().ResizeDraftOnly;
    GetOptions().ResizeDraftOnly = resize;

    double helperTime = 0, componentTime = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const IBitmapPtr draft = MakeColourBitmapCopy(source, kBudget, false);
        const double t = bench::Seconds(start);
        helperTime += t;
        state.SetIterationTime(t);
        LONG width = 0, height = 0;
        if (!draft || draft->GetWidth(&width) != S_OK || draft->GetHeight(&height) != S_OK || width != kDraftWidth ||
            height != kDraftHeight)
            return state.SkipWithError("the draft has another size");

        start = Clock::now();
        const IBitmapPtr plain = newPicture();
        const HRESULT hr = plain->CopyFrom(source.get());
        const HRESULT scaled =
            resize ? plain->Resize(kDraftWidth, kDraftHeight, 24) : plain->Resample(kDraftWidth, kDraftHeight, 24);
        componentTime += bench::Seconds(start);
        if (hr != S_OK || scaled != S_OK)
            return state.SkipWithError("the component's own copy failed");
    }
    GetOptions().ResizeDraftOnly = oldResize;
    state.counters["copy_vs_component"] = helperTime / componentTime;
    state.SetItemsProcessed(int64_t(state.iterations()) * benchphoto::kWidth * benchphoto::kHeight);
}
BENCHMARK(DraftCopy)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
