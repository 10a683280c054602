// JPEG through the picture against libjpeg-turbo's own calls on the same bytes in the same run (what
// djpeg and cjpeg do), on a 24 MP (6000 x 4000) photograph-like file at quality 90. Goals, as the
// counter vs_libjpeg of each case:
//  - Draft: LoadFile (which checks the file by a 1/8 decode) + Resample to the store's 2 MiB draft
//    (1024 x 682, from a 1/4 decode) within 2 x a 1/4 decode;
//  - Thumbnail: LoadFile + CopyFrom + Resample to the 64 KiB import thumbnail (181 x 120, from the
//    load's 1/8 decode) within 1.3 x a 1/8 decode;
//  - Load: LoadFile + the first operation on the pixels (Invert), which decodes them whole, within
//    1.45 x a full decode;
//  - Encode: SaveToStream type 10 at quality 90 within 1.2 x libjpeg's compression with the same
//    settings (4:4:4, optimised Huffman tables, integer DCT).
#include "bench/benchpictures.h"
#include "bench/benchsupport.h"
#include "jpegreference.h"

#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/comclasses.h"
#include "platform/globalmemory.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

using namespace benchpictures;

using benchphoto::Clock;

// The photograph as a JPEG file, made once per run.
struct Photo {
    QTemporaryDir folder;
    QImage pixels = jpegbench::photoLike(1);
    QByteArray bytes = jpegbench::compress(pixels, 90, true);
    std::u16string path = folder.filePath("photo.jpg").toStdU16String();

    Photo()
    {
        QFile file(folder.filePath("photo.jpg"));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    static const Photo &get()
    {
        static const Photo photo;
        return photo;
    }
};

bool load(IBitmap *bitmap) { return bitmap->LoadFile(Photo::get().path.c_str(), 24) == S_OK; }

// Times the picture's work against libjpeg's on the same bytes; setUp runs untimed before each.
void compare(benchmark::State &state, const std::function<bool(IBitmap *)> &setUp,
             const std::function<bool(IBitmap *)> &work, const std::function<int()> &reference)
{
    RegisterImagingClasses();
    Photo::get();
    double pictureTime = 0, referenceTime = 0;
    for (auto _ : state) {
        ComPtr<IBitmap> bitmap = newPicture();
        if (!setUp(bitmap.get()))
            return state.SkipWithError("set-up failed");
        auto start = Clock::now();
        if (!work(bitmap.get()))
            return state.SkipWithError("the picture failed");
        const double t = bench::Seconds(start);
        pictureTime += t;
        state.SetIterationTime(t);

        start = Clock::now();
        benchmark::DoNotOptimize(reference());
        referenceTime += bench::Seconds(start);
    }
    state.counters["vs_libjpeg"] = pictureTime / referenceTime;
    state.SetItemsProcessed(int64_t(state.iterations()) * jpegbench::kWidth * jpegbench::kHeight);
}

bool nothing(IBitmap *) { return true; }

void Draft(benchmark::State &state)
{
    compare(state, nothing, [](IBitmap *b) { return load(b) && b->Resample(1024, 682, 24) == S_OK; },
            [] { return jpegbench::decompress(Photo::get().bytes, 4); });
}

void Thumbnail(benchmark::State &state)
{
    compare(state, nothing,
            [](IBitmap *b) {
                ComPtr<IBitmap> copy = newPicture();
                return load(b) && copy->CopyFrom(b) == S_OK && copy->Resample(181, 120, 24) == S_OK;
            },
            [] { return jpegbench::decompress(Photo::get().bytes, 8); });
}

void Load(benchmark::State &state)
{
    compare(state, nothing, [](IBitmap *b) { return load(b) && b->Invert() == S_OK; },
            [] { return jpegbench::decompress(Photo::get().bytes, 1); });
}

void Encode(benchmark::State &state)
{
    compare(state, load,
            [](IBitmap *b) {
                ComPtr<IStream> stream;
                return SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())) &&
                       b->SaveToStream(stream.get(), BITMAP_FILE_JPEG, 24, 90) == S_OK;
            },
            [] { return jpegbench::compress(Photo::get().pixels, 90, true).size(); });
}

BENCHMARK(Draft)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Thumbnail)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Load)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Encode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
