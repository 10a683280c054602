#pragma once
// What the picture-file fuzz targets share: a picture loaded from the bytes through the stream load,
// under limits of 4 MP and 128 MiB, and written back as PNG when it loads; the loaded picture, or
// null, is handed back for more. fuzz/CMakeLists.txt caps every single allocation of the imaging
// targets at the same 128 MiB, so a decoder that allocates what a header declares before checking it
// fails the run.
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/bitmapstream.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/testing.h"
#include "platform/com/comclasses.h"
#include "platform/com/globalmemory.h"

#include <cstddef>

// A new empty picture; a component that cannot make one stops the run.
inline ComPtr<IBitmap> newPicture()
{
    ComPtr<IBitmap> bitmap;
    if (FAILED(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                reinterpret_cast<void **>(bitmap.put()))))
        __builtin_trap();
    return bitmap;
}

// The picture limits of every imaging target: 4 MP and 128 MiB, so that no picture a file declares
// comes near the run's allocation cap.
inline void SetFuzzPictureLimits()
{
    constexpr int64_t kPixels = 4'000'000, kBytes = int64_t(128) << 20;
    imaging::testing::SetPictureLimits(kPixels, kBytes);
}

inline ComPtr<IBitmap> loadAndWriteBack(const void *data, size_t size)
{
    static const bool ready = (RegisterImagingClasses(), SetFuzzPictureLimits(), true);
    (void)ready;
    ComPtr<IStream> in, out;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, in.put())) ||
        FAILED(CreateStreamOnHGlobal(nullptr, TRUE, out.put())))
        return {};
    in->Write(data, ULONG(size), nullptr);
    in->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    ComPtr<IBitmapStream> bitmap;
    if (FAILED(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmapStream::iid(),
                                reinterpret_cast<void **>(bitmap.put()))))
        return {};
    if (bitmap->LoadFromStream(in.get(), 0) != S_OK)
        return {};
    ComPtr<IBitmap> picture;
    if (SUCCEEDED(bitmap.query(picture)))
        picture->SaveToStream(out.get(), BITMAP_FILE_PNG, 0, 1);
    return picture;
}
