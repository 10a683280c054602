// Writing the export file types of our own (PCX, TGA) against writing the picture's raw RGB bytes to
// a file the same way (a temporary file in the same folder, synced and renamed), on photograph-like
// pictures of 6, 12 and 24 MP. Goal: each within 2 x the raw write at 24 MP (counter vs_raw).
// Everything written lies in a temporary folder that goes with the run.
#include "bench/benchpictures.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/imaging.h"

#include "photolike.h"

#include <benchmark/benchmark.h>

#include <QSaveFile>
#include <QTemporaryDir>

namespace {

using namespace benchpictures;
using namespace benchphoto;

// The raw pixels of the picture, row after row.
QByteArray rawBytes(const QImage &image)
{
    QByteArray bytes;
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(image.constScanLine(y)), image.width() * 3);
    return bytes;
}

bool writeRaw(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

void Write(benchmark::State &state, LONG type)
{
    RegisterImagingClasses();
    const int64_t pixels = state.range(0) * 1'000'000;
    const QImage image = photoLike().copy(0, 0, kWidth, int(pixels / kWidth));
    ComPtr<IBitmap> bitmap = newPicture();
    if (!loadFromBytes(bitmap.get(), qtPng(image)))
        return state.SkipWithError("the picture did not load");
    const QByteArray raw = rawBytes(image);
    QTemporaryDir folder;
    const QString ours = folder.filePath("picture"), peer = folder.filePath("raw");
    double oursSeconds = 0, peerSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (bitmap->SaveFile(reinterpret_cast<LPCWSTR>(ours.utf16()), type, 24, 0) != S_OK)
            return state.SkipWithError("the file was not written");
        const double t = bench::Seconds(start);
        oursSeconds += t;
        state.SetIterationTime(t);

        start = Clock::now();
        if (!writeRaw(peer, raw))
            return state.SkipWithError("the raw bytes were not written");
        peerSeconds += bench::Seconds(start);
    }
    state.counters["vs_raw"] = oursSeconds / peerSeconds;
}

void WritePcx(benchmark::State &state)
{
    Write(state, BITMAP_FILE_PCX);
}
void WriteTga(benchmark::State &state)
{
    Write(state, BITMAP_FILE_TGA);
}
BENCHMARK(WritePcx)->Arg(6)->Arg(12)->Arg(24)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(WriteTga)->Arg(6)->Arg(12)->Arg(24)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
