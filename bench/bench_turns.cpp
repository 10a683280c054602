// Turns and pixel adjustments of a 24 MP picture (6000 x 4000), each against a plain memcpy of its
// pixel bytes into memory already in use (no page faults) in the same run. The counter vs_memcpy is the operation's
// speed as a share of memcpy's (memcpy time / operation time). Goals: quarter turn >= 0.25, colour table >= 0.5,
// saturation >= 0.5; the free turn (4.5 degrees, bicubic) and sharpening (kernel 5) are measured to
// follow them.
#include "bench/benchsupport.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/bitmapadjust.h"
#include "imaging/include/hvz/bitmaplut.h"
#include "imaging/include/hvz/bitmaptransform.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using bench::Clock;

constexpr LONG kWidth = 6000;
constexpr LONG kHeight = 4000;
constexpr size_t kPixelBytes = size_t(kWidth) * kHeight * 3;

template <class I> ComPtr<I> as(IBitmap *bitmap)
{
    ComPtr<I> out;
    ComPtr<IBitmap>(bitmap).query(out);
    return out;
}

// An inverting table for ApplyTable, 256 x 4 bytes.
Variant invertingTable()
{
    const SAFEARRAYBOUND bounds[2] = {{256, 0}, {4, 0}};
    SAFEARRAY *array = SafeArrayCreate(VT_UI1, 2, bounds);
    BYTE *data = nullptr;
    SafeArrayAccessData(array, reinterpret_cast<void **>(&data));
    for (int i = 0; i < 1024; ++i)
        data[i] = BYTE(i < 256 ? i : 255 - i % 256);
    SafeArrayUnaccessData(array);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = array;
    return Variant::attach(v);
}

// Times change(picture) on a 24 MP picture against memcpy of its pixel bytes.
void Measure(benchmark::State &state, const std::function<HRESULT(IBitmap *)> &change)
{
    RegisterImagingClasses();
    ComPtr<IBitmap> picture;
    CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(), reinterpret_cast<void **>(picture.put()));
    if (!picture || picture->Create(kWidth, kHeight, 24, 0) != S_OK || picture->Invert() != S_OK)
        return state.SkipWithError("no 24 MP picture");
    std::vector<char> plainSource(kPixelBytes, 1), plainTarget(kPixelBytes, 2);

    double changeTime = 0, plainTime = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (change(picture.get()) != S_OK)
            return state.SkipWithError("the change failed");
        const double t = bench::Seconds(start);
        changeTime += t;
        state.SetIterationTime(t);

        start = Clock::now();
        std::memcpy(plainTarget.data(), plainSource.data(), kPixelBytes);
        benchmark::DoNotOptimize(plainTarget.data());
        benchmark::ClobberMemory();
        plainTime += bench::Seconds(start);
    }
    state.counters["vs_memcpy"] = plainTime / changeTime;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixelBytes));
}

void QuarterTurn(benchmark::State &state)
{
    Measure(state, [](IBitmap *b) { return b->Rotate(0.25); });
}

void FreeTurn(benchmark::State &state)
{
    Measure(state, [](IBitmap *b) { return b->Rotate(4.5 / 360); });
}

void Sharpen(benchmark::State &state)
{
    Measure(state, [](IBitmap *b) { return as<IBitmapTransform>(b)->Sharpen(5, 100); });
}

void ColourTable(benchmark::State &state)
{
    const Variant table = invertingTable();
    Measure(state, [&](IBitmap *b) { return as<IBitmapLut>(b)->ApplyTable(table); });
}

void Saturation(benchmark::State &state)
{
    Measure(state, [](IBitmap *b) { return as<IBitmapAdjust>(b)->SetSaturation(0.5f); });
}

} // namespace

BENCHMARK(QuarterTurn)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FreeTurn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Sharpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ColourTable)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Saturation)->UseManualTime()->Unit(benchmark::kMillisecond);
