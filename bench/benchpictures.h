#pragma once
// What the picture benchmarks share: a new picture of the component, a memory stream over bytes,
// a picture loaded from file bytes in memory, and Qt's PNG of an image.
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/bitmapstream.h"
#include "platform/com/comclasses.h"
#include "platform/com/globalmemory.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

namespace benchpictures {

inline ComPtr<IBitmap> newPicture()
{
    ComPtr<IBitmap> bitmap;
    CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(), reinterpret_cast<void **>(bitmap.put()));
    return bitmap;
}

inline ComPtr<IStream> memoryStream(const QByteArray &bytes)
{
    ComPtr<IStream> stream;
    CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
    stream->Write(bytes.constData(), ULONG(bytes.size()), nullptr);
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    return stream;
}

// The picture read from a file's bytes in memory; false when it does not load.
inline bool loadFromBytes(IBitmap *bitmap, const QByteArray &file)
{
    ComPtr<IBitmapStream> loader;
    return ComPtr<IBitmap>(bitmap).query(loader) == S_OK &&
           loader->LoadFromStream(memoryStream(file).get(), 24) == S_OK;
}

// The image as Qt's PNG handler writes it at its default level.
inline QByteArray qtPng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

} // namespace benchpictures
