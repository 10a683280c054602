#pragma once
// Picture files read through Qt's image plugins (GIF, ICO, WebP), and the step every decoder that
// makes a QImage shares (BMP and TGA have their own, bmpfile.h and tgafile.h). Before the plugin
// decodes anything, the size its decoder will allocate is read from the file by our own header parse
// and checked against the picture limits: a GIF's logical screen and every frame (and the first
// frame, the picture, must be of the screen's size), every ICO entry's own header, a WebP's canvas and
// frame. GIF and ICO files must hold all the data their headers describe, and a GIF's compressed data must decode to
// every pixel of its first frame without a code the decoder has not defined yet (Qt's plugin draws what it can of
// damaged data; PIL says "broken data stream").
#include "imaging/src/pictures/picture.h"

namespace imaging {

// Memory per pixel while a decoder makes a picture: its own 32-bit image, the RGB copy, the bare
// picture and a mask.
constexpr int64_t kDecodeBytesPerPixel = 4 + 3 + 3 + 1;

// The picture of an image a decoder made: pixels, grey flag and resolution as pictureFromImage makes
// them; an alpha channel becomes the mask (255 - alpha) with transparency kind 3, unless every pixel
// is opaque, and for a GIF a palette with one fully transparent entry marks the mask where pixels are
// that entry, with kind 2 and its colour.
Picture pictureOfDecodedImage(QImage image, const char *format, ColourMode mode);

// Decodes bytes of the named Qt format into out, as pictureOfDecodedImage makes it. False, with out untouched, when the
// plugin cannot read the bytes, a size the decoder allocates is unknown or above the limits, or a GIF or ICO is cut
// short or damaged.
bool decodeWithQt(const QByteArray &bytes, const char *format, ColourMode mode, Picture &out);

} // namespace imaging
