// The persisted picture (IBitmap::Save and Load) on a 24 MP (6000 x 4000) photograph-like picture,
// each against the work it cannot avoid, in the same run. Goals:
//  - lossless Save (PNG pixels) within 1.05 x the PNG encoder alone on the same pixels (save_vs_png);
//  - compact Save of a picture that keeps its JPEG file within 1.5 x copying the file's bytes into a
//    new memory stream: one allocation of their size and one memcpy of them (save_vs_copy);
//  - Load of that record within 1.1 x the validating decode of the JPEG file (LoadFromStream,
//    load_vs_decode).
#include "bench/benchpictures.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/bitmapstream.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "platform/com/globalmemory.h"

#include "photolike.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace {

using namespace benchpictures;

using namespace benchphoto;

// The photograph-like picture as a JPEG file at level 2 (quality 90), written by the component.
QByteArray photoJpeg()
{
    ComPtr<IBitmap> bitmap = newPicture();
    QByteArray jpeg;
    if (!loadFromBytes(bitmap.get(), qtPng(photoLike())))
        return jpeg;
    ComPtr<IStream> out;
    CreateStreamOnHGlobal(nullptr, TRUE, out.put());
    if (bitmap->SaveToStream(out.get(), BITMAP_FILE_JPEG, 24, 2) != S_OK)
        return jpeg;
    ULARGE_INTEGER end{};
    out->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &end);
    out->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    jpeg.resize(int(end.QuadPart));
    out->Read(jpeg.data(), ULONG(jpeg.size()), nullptr);
    return jpeg;
}

void SaveLossless(benchmark::State &state)
{
    RegisterImagingClasses();
    const QImage image = photoLike();
    ComPtr<IBitmap> bitmap = newPicture();
    if (!loadFromBytes(bitmap.get(), qtPng(image)) || bitmap->PrepareLoad(0, 0) != S_OK)
        return state.SkipWithError("the picture did not load");
    double ours = 0, png = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            ComPtr<IStream> out;
            CreateStreamOnHGlobal(nullptr, TRUE, out.put());
            if (bitmap->Save(out.get(), FALSE) != S_OK)
                return state.SkipWithError("the picture was not saved");
        }
        const double t = bench::Seconds(start);
        ours += t;
        state.SetIterationTime(t);

        start = Clock::now();
        if (qtPng(image).isEmpty())
            return state.SkipWithError("no PNG");
        png += bench::Seconds(start);
    }
    state.counters["save_vs_png"] = ours / png;
}
BENCHMARK(SaveLossless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void SaveCompactSource(benchmark::State &state)
{
    RegisterImagingClasses();
    const QByteArray jpeg = photoJpeg();
    ComPtr<IBitmap> bitmap = newPicture();
    if (jpeg.isEmpty() || !loadFromBytes(bitmap.get(), jpeg) || bitmap->PrepareLoad(1, 2) != S_OK)
        return state.SkipWithError("the JPEG did not load");
    // Each writes into a new memory stream, which it releases.
    const auto save = [&] {
        ComPtr<IStream> out;
        CreateStreamOnHGlobal(nullptr, TRUE, out.put());
        return bitmap->Save(out.get(), FALSE) == S_OK;
    };
    const auto copy = [&] {
        ComPtr<IStream> out;
        CreateStreamOnHGlobal(nullptr, TRUE, out.put());
        return out->Write(jpeg.constData(), ULONG(jpeg.size()), nullptr) == S_OK;
    };
    // One untimed round of each first: the process's first touch of the memory both then reuse (page
    // faults, dear in a virtual machine) would otherwise all fall on the side that runs first.
    if (!save() || !copy())
        return state.SkipWithError("the picture was not saved");
    double ours = 0, copied = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!save())
            return state.SkipWithError("the picture was not saved");
        const double t = bench::Seconds(start);
        ours += t;
        state.SetIterationTime(t);

        start = Clock::now();
        if (!copy())
            return state.SkipWithError("the bytes were not copied");
        copied += bench::Seconds(start);
    }
    state.counters["save_vs_copy"] = ours / copied;
}
// A save takes a fraction of a millisecond: enough rounds that one preemption on a busy machine does
// not decide the ratio.
BENCHMARK(SaveCompactSource)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void LoadCompactSource(benchmark::State &state)
{
    RegisterImagingClasses();
    const QByteArray jpeg = photoJpeg();
    ComPtr<IBitmap> bitmap = newPicture();
    if (jpeg.isEmpty() || !loadFromBytes(bitmap.get(), jpeg) || bitmap->PrepareLoad(1, 2) != S_OK)
        return state.SkipWithError("the JPEG did not load");
    ComPtr<IStream> record;
    CreateStreamOnHGlobal(nullptr, TRUE, record.put());
    if (bitmap->Save(record.get(), FALSE) != S_OK)
        return state.SkipWithError("the picture was not saved");
    double ours = 0, decode = 0;
    for (auto _ : state) {
        record->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
        auto start = Clock::now();
        {
            ComPtr<IBitmap> loaded = newPicture();
            if (loaded->Load(record.get(), 0) != S_OK)
                return state.SkipWithError("the record did not load");
        }
        const double t = bench::Seconds(start);
        ours += t;
        state.SetIterationTime(t);

        const ComPtr<IStream> file = memoryStream(jpeg);
        start = Clock::now();
        {
            ComPtr<IBitmap> decoded = newPicture();
            ComPtr<IBitmapStream> loader;
            if (decoded.query(loader) != S_OK || loader->LoadFromStream(file.get(), 24) != S_OK)
                return state.SkipWithError("the JPEG did not load");
        }
        decode += bench::Seconds(start);
    }
    state.counters["load_vs_decode"] = ours / decode;
}
BENCHMARK(LoadCompactSource)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
