// Reading the barcode of a photograph (IImageBarcode::GetBarcode) whose symbol the reduced pass
// finds: a Code 128 symbol of 8-pixel modules in photograph-like JPEG files (quality 90, 4:2:0) of
// 6, 12 and 24 MP, read from memory. Goals, as the counters of each size:
//  - vs_reduction: LoadFromStream + GetBarcode within 3 x LoadFromStream + ReduceToPixels to the
//    same 2 MP, the reduction alone;
//  - vs_zxing_full: below 1 at 24 MP, against zxing-cpp reading the full-size picture directly with
//    the same hints (its grey pixels made beforehand, untimed). Smaller pictures give zxing-cpp less
//    to read, so the ratio grows as they shrink.
#include "bench/benchpictures.h"
#include "bench/benchsupport.h"
#include "jpegreference.h"

#include "imaging/include/hvz/imagebarcode.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/src/barcodes/barcodereader.h"
#include "imaging/src/pictures/bitmap.h"
#include "imaging/src/filters/masks.h"

#include <benchmark/benchmark.h>

#include <zint.h>

#include <cmath>
#include <cstring>

namespace {

using namespace benchpictures;

using benchphoto::Clock;

constexpr char kData[] = "GROUP-7B";
constexpr float kZintScale = 4; // zint draws 2 pixels a module at scale 1
constexpr int kSymbolTop = 600;
constexpr int kSymbolLeft = 900;

// The photograph-like picture of width x height with the symbol painted on it.
QImage photographWithSymbol(int width, int height)
{
    QImage photo = jpegbench::photoLike(1).copy(0, 0, width, height);
    zint_symbol *symbol = ZBarcode_Create();
    symbol->symbology = BARCODE_CODE128;
    symbol->scale = kZintScale;
    symbol->show_hrt = 0;
    symbol->output_options |= BARCODE_QUIET_ZONES;
    if (ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char *>(kData), int(std::strlen(kData)), 0) <
        ZINT_ERROR) {
        const int rowBytes = symbol->bitmap_width * 3;
        for (int y = 0; y < symbol->bitmap_height; ++y)
            std::memcpy(photo.scanLine(kSymbolTop + y) + kSymbolLeft * 3, symbol->bitmap + size_t(y) * rowBytes,
                        size_t(rowBytes));
    }
    ZBarcode_Delete(symbol);
    return photo;
}

// Argument: the megapixels of the photograph, 3 : 2.
void GetBarcode(benchmark::State &state)
{
    RegisterImagingClasses();
    const double megapixels = double(state.range(0));
    const int width = int(std::lround(std::sqrt(megapixels * 1e6 * 3 / 2)));
    const int height = width * 2 / 3;
    const QImage pixels = photographWithSymbol(width, height);
    const QByteArray file = jpegbench::compress(pixels, 90, false);

    ComPtr<IBitmap> decoded = newPicture();
    if (!loadFromBytes(decoded.get(), file))
        return state.SkipWithError("the photograph does not load");
    const QImage fullRgb = imaging::Bitmap::of(decoded.get())->state().picture().pixels;
    const QImage fullGrey = imaging::lumaMask(fullRgb, fullRgb.size());

    double readTime = 0, reductionTime = 0, zxingTime = 0;
    for (auto _ : state) {
        ComPtr<IBitmap> bitmap = newPicture();
        ComPtr<IImageBarcode> reader;
        Bstr text;
        auto start = Clock::now();
        if (!loadFromBytes(bitmap.get(), file) || bitmap.query(reader) != S_OK ||
            reader->GetBarcode(text.put()) != S_OK)
            return state.SkipWithError("the barcode was not read");
        const double t = bench::Seconds(start);
        readTime += t;
        state.SetIterationTime(t);
        if (BstrToQString(text.get()) != kData)
            return state.SkipWithError("the barcode read is not the one painted");

        ComPtr<IBitmap> reduced = newPicture();
        start = Clock::now();
        if (!loadFromBytes(reduced.get(), file) ||
            reduced->ReduceToPixels(LONG(imaging::kReducedBarcodePixels), 24) != S_OK)
            return state.SkipWithError("the reduction failed");
        reductionTime += bench::Seconds(start);

        start = Clock::now();
        const bool found = imaging::firstBarcode(fullGrey).has_value();
        zxingTime += bench::Seconds(start);
        if (!found)
            return state.SkipWithError("zxing-cpp found nothing at full size");
    }
    state.counters["vs_reduction"] = readTime / reductionTime;
    state.counters["vs_zxing_full"] = readTime / zxingTime;
    state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
}

BENCHMARK(GetBarcode)->Arg(6)->Arg(12)->Arg(24)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
