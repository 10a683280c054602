#pragma once
// The content of a picture: RGB pixels, a grey flag (the three channels are equal) and a resolution.
#include <QImage>

#include <cstdint>

namespace imaging {

// Pictures above this many pixels are refused before any pixel memory is taken.
constexpr int64_t kMaxPicturePixels = 400'000'000;

// Resolution in thousandths of a dot per inch, kept as integers so that equal pictures stay equal.
constexpr uint32_t kDefaultDpi1000 = 96'000;

struct Picture {
    QImage pixels; // Format_RGB888 without metadata, or null for the empty picture
    bool grey = false;
    uint32_t dpiX1000 = kDefaultDpi1000;
    uint32_t dpiY1000 = kDefaultDpi1000;

    int width() const { return pixels.width(); }
    int height() const { return pixels.height(); }
    bool isEmpty() const { return pixels.isNull(); }
};

// How a decoded image becomes a picture.
enum class ColourMode { AsStored, Colour, Grey };

// The picture of a decoded image: pixels copied into a bare RGB888 image (no text, colour space or
// other metadata of the file), turned grey with luma (77R + 150G + 29B + 128) >> 8 when asked, and the
// image's resolution when it has one of its own.
Picture pictureFromImage(const QImage &image, ColourMode mode);

// The pixels as an image for a writer: Grayscale8 when grey, else RGB888, with the resolution in
// dots per metre.
QImage imageForWriting(const Picture &picture, bool grey);

} // namespace imaging
