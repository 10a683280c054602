#pragma once
// A width x height 24-bit picture of ramps and noise, made in memory, for the tests and their child
// process: its stored form does not shrink to nothing; and a picture of one colour.
#include "foundation/files/bytestreams.h"
#include "imaging/include/hvz/bitmapstream.h"
#include "imaging/include/hvz/imaging.h"

#include <QBuffer>
#include <QImage>

namespace gqvtest {

// The image as a picture of the imaging component; null when the imaging classes are not registered
// or cannot load it.
inline IBitmapPtr PictureOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    IBitmapPtr picture;
    ComPtr<IBitmapStream> loader;
    if (FAILED(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                reinterpret_cast<void **>(picture.put()))) ||
        FAILED(picture.query(loader)) || FAILED(loader->LoadFromStream(MakeCom<CBytes_IStream>(&bytes).get(), 0)))
        return nullptr;
    return picture;
}

inline IBitmapPtr MakeNoisePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    uint32_t seed = uint32_t(width * 7919 + height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525 + 1013904223;
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, int(seed >> 24)));
        }
    return PictureOf(image);
}

// A width x height picture of one colour.
inline IBitmapPtr MakeSolidPicture(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    return PictureOf(image);
}

} // namespace gqvtest
