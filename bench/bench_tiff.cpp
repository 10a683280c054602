// TIFF through libtiff against libtiff's own strip reads and writes of the same data, in the same
// run, on a 24 MP (6000 x 4000) RGB picture of gradients with noise written as our LZW TIFF. Goal:
// reading (IBitmap::LoadFile against TIFFOpen and TIFFReadEncodedStrip of every strip of the same
// file) and writing (IBitmap::SaveToStream type 3 against TIFFWriteEncodedStrip of the same rows with
// the same tags into a file) each within 1.15 x libtiff (counters read_vs_libtiff and
// write_vs_libtiff).
#include "bench/benchpictures.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/bitmapstream.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "platform/com/globalmemory.h"

#include "photolike.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace benchpictures;

using namespace benchphoto;

constexpr uint32_t kRowsPerStrip = 32; // as our writer
LPCWSTR wide(const QString &path)
{
    return reinterpret_cast<LPCWSTR>(path.utf16());
}

// Our TIFF of the photo in the folder: a picture made from a PNG of it, saved as type 3.
bool writePhoto(const QTemporaryDir &folder, const QImage &image, ComPtr<IBitmap> &bitmap)
{
    const QString png = folder.filePath("photo.png");
    if (!QImageWriter(png, "png").write(image))
        return false;
    bitmap = newPicture();
    return bitmap->LoadFile(wide(png), 24) == S_OK &&
           bitmap->SaveFile(wide(folder.filePath("photo.tif")), BITMAP_FILE_TIFF, 24, 0) == S_OK;
}

// libtiff's own read of every strip of the file into a new buffer of the pixels, as a load must fill
// memory of its own (a reused buffer would skip the first-touch cost every load pays).
bool libtiffRead(const QString &path)
{
    TIFF *tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
    if (!tif)
        return false;
    const size_t bytes = size_t(kWidth) * kHeight * 3;
    const std::unique_ptr<uchar[]> pixels(new uchar[bytes]);
    const tmsize_t stripSize = TIFFStripSize(tif);
    uchar *to = pixels.get();
    bool ok = true;
    for (uint32_t s = 0; ok && s < TIFFNumberOfStrips(tif); ++s) {
        const tmsize_t n = TIFFReadEncodedStrip(tif, s, to, stripSize);
        ok = n > 0;
        to += n;
    }
    TIFFClose(tif);
    return ok && to == pixels.get() + bytes;
}

// libtiff's own write of the rows with our writer's tags.
bool libtiffWrite(const QString &path, const std::vector<uchar> &pixels)
{
    TIFF *tif = TIFFOpen(path.toLocal8Bit().constData(), "wl");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 96.0);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 96.0);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    const size_t rowBytes = size_t(kWidth) * 3;
    bool ok = true;
    for (uint32_t y = 0, s = 0; ok && y < uint32_t(kHeight); y += kRowsPerStrip, ++s) {
        const uint32_t rows = std::min(kRowsPerStrip, uint32_t(kHeight) - y);
        ok = TIFFWriteEncodedStrip(tif, s, const_cast<uchar *>(pixels.data() + y * rowBytes),
                                   tmsize_t(rows * rowBytes)) >= 0;
    }
    ok = ok && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    return ok;
}

void Read(benchmark::State &state)
{
    RegisterImagingClasses();
    QTemporaryDir folder;
    ComPtr<IBitmap> source;
    if (!writePhoto(folder, photoLike(), source))
        return state.SkipWithError("no TIFF file");
    const QString path = folder.filePath("photo.tif");
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            ComPtr<IBitmap> bitmap = newPicture();
            if (bitmap->LoadFile(wide(path), 24) != S_OK)
                return state.SkipWithError("the TIFF did not load");
        }
        const double t = bench::Seconds(start);
        ours += t;
        state.SetIterationTime(t);

        start = Clock::now();
        if (!libtiffRead(path))
            return state.SkipWithError("libtiff did not read the TIFF");
        peer += bench::Seconds(start);
    }
    state.counters["read_vs_libtiff"] = ours / peer;
}
BENCHMARK(Read)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void Write(benchmark::State &state)
{
    RegisterImagingClasses();
    QTemporaryDir folder;
    const QImage image = photoLike();
    ComPtr<IBitmap> bitmap;
    if (!writePhoto(folder, image, bitmap))
        return state.SkipWithError("no picture");
    std::vector<uchar> pixels(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(pixels.data() + size_t(y) * kWidth * 3, image.constScanLine(y), size_t(kWidth) * 3);
    const QString peerPath = folder.filePath("libtiff.tif");
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            ComPtr<IStream> out;
            CreateStreamOnHGlobal(nullptr, TRUE, out.put());
            if (bitmap->SaveToStream(out.get(), BITMAP_FILE_TIFF, 24, 0) != S_OK)
                return state.SkipWithError("the TIFF was not written");
        }
        const double t = bench::Seconds(start);
        ours += t;
        state.SetIterationTime(t);

        start = Clock::now();
        if (!libtiffWrite(peerPath, pixels))
            return state.SkipWithError("libtiff did not write the TIFF");
        peer += bench::Seconds(start);
    }
    state.counters["write_vs_libtiff"] = ours / peer;
}
BENCHMARK(Write)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
