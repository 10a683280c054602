// Barcodes read from arbitrary pixels: the first byte sets the width (1 to 256), the rest are grey
// pixels row by row, handed over as a 24-bit packed DIB. Reading answers S_OK with a text, found or
// not, and never crashes.
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/imagebarcode.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/bstr.h"
#include "platform/com/comclasses.h"
#include "platform/graphics/dc.h"
#include "platform/com/globalmemory.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kBytesPerPixel = 3;
constexpr size_t kRowAlignment = 4;

// A packed bottom-up 24-bit DIB of the grey pixels, width a row.
HGLOBAL greyDib(const uint8_t *pixels, size_t width, size_t height)
{
    const size_t stride = (width * kBytesPerPixel + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    BITMAPINFOHEADER header;
    header.biSize = sizeof header;
    header.biWidth = LONG(width);
    header.biHeight = LONG(height);
    header.biPlanes = 1;
    header.biBitCount = 24;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof header + stride * height);
    if (!block)
        __builtin_trap();
    auto *bytes = static_cast<uint8_t *>(GlobalLock(block));
    std::memcpy(bytes, &header, sizeof header);
    for (size_t y = 0; y < height; ++y) {
        uint8_t *row = bytes + sizeof header + (height - 1 - y) * stride;
        for (size_t x = 0; x < width; ++x)
            std::memset(row + x * kBytesPerPixel, pixels[y * width + x], kBytesPerPixel);
    }
    GlobalUnlock(block);
    return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (RegisterImagingClasses(), true);
    (void)ready;
    if (size < 2)
        return 0;
    const size_t width = size_t(data[0]) + 1;
    const size_t height = (size - 1) / width;
    if (height == 0)
        return 0;
    ComPtr<IBitmap> picture;
    if (FAILED(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                reinterpret_cast<void **>(picture.put()))))
        __builtin_trap();
    HGLOBAL block = greyDib(data + 1, width, height);
    if (picture->SetHBitmap(block) != S_OK)
        __builtin_trap();
    ComPtr<IImageBarcode> reader;
    Bstr text;
    if (picture.query(reader) != S_OK || reader->GetBarcode(text.put()) != S_OK || text.isNull())
        __builtin_trap();
    return 0;
}
