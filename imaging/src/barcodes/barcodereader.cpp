#include "imaging/src/barcodes/barcodereader.h"

#include "imaging/src/filters/masks.h"
#include "imaging/src/filters/scaling.h"

#include <ZXing/ReadBarcode.h>

#include <exception>

namespace imaging {

namespace {

// The symbologies a photograph of a school, a class or a team may carry. Check characters are left
// as each symbology defines them: Code 39's and ITF's optional ones are neither tested nor removed,
// and Codabar keeps its start and stop characters, which are part of the data a symbol is made from.
constexpr ZXing::BarcodeFormats kImportFormats = ZXing::BarcodeFormat::Code39 | ZXing::BarcodeFormat::Code128 |
                                                 ZXing::BarcodeFormat::ITF | ZXing::BarcodeFormat::Codabar |
                                                 ZXing::BarcodeFormat::EAN8 | ZXing::BarcodeFormat::EAN13 |
                                                 ZXing::BarcodeFormat::UPCA | ZXing::BarcodeFormat::UPCE |
                                                 ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::DataMatrix;

// One symbol a pass: zxing-cpp 1.4 (Debian's build keeps its assertions) aborts the process when it
// compares two linear symbols of the same text while gathering several, as a photograph showing one
// code twice makes it do; asked for one symbol, it stops at the first and compares none.
constexpr uint8_t kSymbolsAPass = 1;

} // namespace

QImage greyCopy(const PictureState &state, int64_t budget)
{
    state.requirePicture();
    const QSize size = sizeWithinPixels(state.content().size(), budget);
    // Through a JPEG file's reduced decode when it serves; the copy's own pixels otherwise.
    QImage rgb = scaledFromJpeg(state.content(), size, ScaleFilter::Quality);
    if (rgb.isNull())
        rgb = scaledPlane(state.picture().pixels, size, ScaleFilter::Quality);
    return lumaMask(rgb, rgb.size());
}

std::optional<QString> firstBarcode(const QImage &grey)
{
    ZXing::DecodeHints hints;
    hints.setFormats(kImportFormats)
        .setTryHarder(true)
        .setTryRotate(true)
        .setReturnCodabarStartEnd(true)
        .setMaxNumberOfSymbols(kSymbolsAPass);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                grey.bytesPerLine());
    ZXing::Results results;
    try {
        results = ZXing::ReadBarcodes(view, hints);
    } catch (const std::exception &) {
        // The reader throws on some damaged symbols (a QR code's format bits): a picture showing one
        // has no code that reads.
        return std::nullopt;
    }
    if (results.empty())
        return std::nullopt;
    return QString::fromStdString(results.front().text());
}

QString readBarcode(const PictureState &state)
{
    if (state.isEmpty())
        return QString();
    const QSize full = state.content().size();
    const bool reduces = sizeWithinPixels(full, kReducedBarcodePixels) != full;
    if (reduces)
        if (std::optional<QString> text = firstBarcode(greyCopy(state, kReducedBarcodePixels)))
            return *text;
    return firstBarcode(greyCopy(state, int64_t(full.width()) * full.height())).value_or(QString());
}

} // namespace imaging
