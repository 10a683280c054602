#pragma once
// The colour profiles files carry: which embedded profile a decoder keeps with the picture, and which
// one a writer puts into a file. A profile that fails a rule is left out and the picture loads or
// is written without it; a bad profile never fails a load.
#include "imaging/src/pictures/picture.h"
#include "platform/colour/colour.h"

#include <memory>

namespace imaging {

// Embedded profiles above this size are not kept.
constexpr int kMaxProfileBytes = 4 << 20;

// The embedded profile opened, when it may be kept for pixels of the colour space: at most
// kMaxProfileBytes, lcms2 opens it, its colour space is the pixels' one and lcms2 can make its
// transform to sRGB (perceptual; with black-point compensation for CMYK). Null otherwise.
std::shared_ptr<const colour::Profile> usableProfile(const QByteArray &bytes, colour::ColourSpace pixels);

// The bytes a decoder keeps: the profile's when usableProfile accepts it, else none.
QByteArray keptProfile(const QByteArray &bytes, colour::ColourSpace pixels);

// The profile a writer embeds: the picture's when lcms2 opens it and its colour space is the file's
// (grey for an 8-bit grey file, RGB for a colour file), else none.
QByteArray profileForWriting(const Picture &picture, bool grey);

} // namespace imaging
