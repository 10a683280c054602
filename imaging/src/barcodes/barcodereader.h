#pragma once
// Barcodes read from a picture by zxing-cpp, off the main thread too: every call makes its own grey
// copy and its own reader and shares nothing with other calls.
#include "imaging/src/pictures/picturestate.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

namespace imaging {

// The pixels of the pass that comes first: a grey copy within this many pixels.
constexpr int64_t kReducedBarcodePixels = 2'000'000;

// The picture's luma (Format_Grayscale8) within budget pixels (sizeWithinPixels), the area filter
// shrinking it; a picture whose pixels are still those of a JPEG file and shrink to half or less is
// decoded through the DCT at the reduction that serves, so its full pixels are not decoded. The
// picture is not changed, though its full pixels may be decoded for it. Fails as
// PictureState::picture() when they must be and the file's data is damaged.
QImage greyCopy(const PictureState &state, int64_t budget);

// The text of the barcode zxing-cpp meets first in the grey plane, of the symbologies read for
// imports; none when it shows none.
std::optional<QString> firstBarcode(const QImage &grey);

// The picture's barcode: the first found in a grey copy within kReducedBarcodePixels, else in the
// full-size one (a picture within that budget is read once); an empty text when there is none, or
// the picture is empty.
QString readBarcode(const PictureState &state);

} // namespace imaging
