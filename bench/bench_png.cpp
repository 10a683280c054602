// PNG through libpng against Qt's own PNG handler, on a 24 MP (6000 x 4000) RGB picture of gradients
// with noise, in the same run. Goal: decode (IBitmap::LoadFile against QImageReader, the same file)
// and encode (IBitmap::SaveToStream, type 75 at zlib level 6,
// against QImageWriter at its default level, also 6) each within 1.1 x Qt (counters decode_vs_qt and
// encode_vs_qt).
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
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

namespace {

using namespace benchpictures;

using namespace benchphoto;

// Both decoders run in turn within one iteration on the same file, so drift in machine load or
// file cache falls on both. Only the IBitmap time goes to SetIterationTime; Qt's time shows up in
// the counter alone.
void Decode(benchmark::State &state)
{
    RegisterImagingClasses();
    QTemporaryDir folder;
    const QString path = folder.filePath("photo.png");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(qtPng(photoLike())) <= 0)
        return state.SkipWithError("no PNG file");
    // Closing flushes QFile's buffer; without it the readers below could meet a truncated PNG.
    file.close();
    double ours = 0, qt = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            // The inner scope releases the bitmap before the clock is read, so freeing the pixels
            // counts towards the decode time.
            ComPtr<IBitmap> bitmap = newPicture();
            if (bitmap->LoadFile(reinterpret_cast<LPCWSTR>(path.utf16()), 24) != S_OK)
                return state.SkipWithError("the PNG did not load");
        }
        const double t = bench::Seconds(start);
        ours += t;
        state.SetIterationTime(t);

        start = Clock::now();
        const QImage image = QImageReader(path, "png").read();
        // A failed read returns a null image of size 0 x 0, so this one test covers both failure
        // and wrong dimensions.
        if (image.size() != QSize(kWidth, kHeight))
            return state.SkipWithError("Qt did not read the PNG");
        qt += bench::Seconds(start);
    }
    state.counters["decode_vs_qt"] = ours / qt;
}
// UseManualTime makes the library report the values given to SetIterationTime instead of the whole
// loop body, which also holds Qt's share.
BENCHMARK(Decode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void Encode(benchmark::State &state)
{
    RegisterImagingClasses();
    const QImage image = photoLike();
    ComPtr<IBitmap> bitmap = newPicture();
    // The bitmap is filled from a PNG of the same image, so both encoders compress the same
    // picture.
    if (!loadFromBytes(bitmap.get(), qtPng(image)))
        return state.SkipWithError("the PNG did not load");
    double ours = 0, qt = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            ComPtr<IStream> out;
            // TRUE hands the memory block to the stream, which frees it on its last release, here
            // at the end of the timed scope.
            CreateStreamOnHGlobal(nullptr, TRUE, out.put());
            if (bitmap->SaveToStream(out.get(), BITMAP_FILE_PNG, 24, 6) != S_OK)
                return state.SkipWithError("the PNG was not written");
        }
        const double t = bench::Seconds(start);
        ours += t;
        state.SetIterationTime(t);

        start = Clock::now();
        if (qtPng(image).isEmpty())
            return state.SkipWithError("Qt did not write the PNG");
        qt += bench::Seconds(start);
    }
    // Both sums cover the same iterations, so this is also the ratio of the means; below 1 means
    // SaveToStream was faster.
    state.counters["encode_vs_qt"] = ours / qt;
}
BENCHMARK(Encode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
