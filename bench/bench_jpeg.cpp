// JPEG through the picture against libjpeg-turbo's own calls on the same bytes in the same run (what
// djpeg and cjpeg do), on a 24 MP (6000 x 4000) photograph-like file at quality 90. A load decodes
// nothing; the pixels are decoded once, at the scale of their first need, and that decode checks the
// data. Goals, as the counter vs_libjpeg of each case:
//  - Scale/n (n = 1, 2, 4, 8): LoadFile + the first need of the pixels at 1/n (Invert for the whole
//    picture, else Resample to the 1/n size) within 1.1 x libjpeg's decode at 1/n;
//  - Draft: LoadFile + Resample to the store's 2 MiB draft (1024 x 682, from a 1/4 decode) within
//    1.2 x a 1/4 decode and Qt's smooth scaling of it to the draft's size;
//  - Thumbnail: LoadFile + CopyFrom + Resample to the 64 KiB import thumbnail (181 x 120, from a 1/8
//    decode) within 1.3 x a 1/8 decode and Qt's smooth scaling of it to the thumbnail's size;
//  - Encode: SaveToStream type 10 at quality 90 within 1.2 x libjpeg's compression with the same
//    settings (4:4:4, optimised Huffman tables, integer DCT), both into memory, of the same pixels:
//    the file's, decoded before timing on both sides.
// The process's cache of derived results (reductions and stored forms) is emptied before each
// iteration, untimed: every iteration decodes and reduces anew, as libjpeg does.
#include "bench/benchpictures.h"
#include "bench/benchsupport.h"
#include "jpegreference.h"

#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/testing.h"
#include "platform/com/comclasses.h"
#include "platform/com/globalmemory.h"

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
    QImage decoded = jpegbench::decode(bytes);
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

bool load(IBitmap *bitmap)
{
    return bitmap->LoadFile(Photo::get().path.c_str(), 24) == S_OK;
}

// Times the picture's work against libjpeg's on the same bytes; setUp runs untimed before each.
void compare(benchmark::State &state, const std::function<bool(IBitmap *)> &setUp,
             const std::function<bool(IBitmap *)> &work, const std::function<int()> &reference)
{
    RegisterImagingClasses();
    Photo::get();
    double pictureTime = 0, referenceTime = 0;
    for (auto _ : state) {
        imaging::testing::SetDerivedCacheEnabled(true);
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

bool nothing(IBitmap *)
{
    return true;
}

// Argument: the denominator of the scale.
void Scale(benchmark::State &state)
{
    const int n = int(state.range(0));
    compare(
        state, nothing,
        [n](IBitmap *b) {
            if (!load(b))
                return false;
            if (n == 1)
                return b->Invert() == S_OK;
            // libjpeg rounds the reduced size up.
            return b->Resample((jpegbench::kWidth + n - 1) / n, (jpegbench::kHeight + n - 1) / n, 24) == S_OK;
        },
        [n] { return jpegbench::decompress(Photo::get().bytes, unsigned(n)); });
}

// libjpeg's decode at 1/n, reduced to `size` by Qt's smooth scaling; a pixel of the result.
int decodeAndScale(unsigned n, const QSize &size)
{
    const QImage reduced =
        jpegbench::decode(Photo::get().bytes, n).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return int(reduced.pixel(0, 0));
}

void Draft(benchmark::State &state)
{
    const QSize draft(1024, 682);
    compare(
        state, nothing,
        [&](IBitmap *b) { return load(b) && b->Resample(draft.width(), draft.height(), 24) == S_OK; },
        [&] { return decodeAndScale(4, draft); });
}

void Thumbnail(benchmark::State &state)
{
    const QSize thumbnail(181, 120);
    compare(
        state, nothing,
        [&](IBitmap *b) {
            ComPtr<IBitmap> copy = newPicture();
            return load(b) && copy->CopyFrom(b) == S_OK &&
                   copy->Resample(thumbnail.width(), thumbnail.height(), 24) == S_OK;
        },
        [&] { return decodeAndScale(8, thumbnail); });
}

// Loads the file and decodes its pixels: two inversions leave them as they were.
bool loadPixels(IBitmap *b)
{
    return load(b) && b->Invert() == S_OK && b->Invert() == S_OK;
}

void Encode(benchmark::State &state)
{
    compare(
        state, loadPixels,
        [](IBitmap *b) {
            ComPtr<IStream> stream;
            return SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())) &&
                   b->SaveToStream(stream.get(), BITMAP_FILE_JPEG, 24, 90) == S_OK;
        },
        [] { return jpegbench::compress(Photo::get().decoded, 90, true).size(); });
}

BENCHMARK(Scale)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Draft)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Thumbnail)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Encode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
