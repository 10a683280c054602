// A packed DIB from arbitrary bytes, as the clipboard or another program hands one over, under
// picture limits low enough for the fuzzer's memory cap: SetHBitmap answers a result and never reads
// past the block. A refused block stays the caller's and leaves the picture as it was; a taken one is
// the picture's, and the picture's own DIB is taken again with the same pixels.
#include "picturefuzz.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/testing.h"
#include "platform/com/comclasses.h"
#include "platform/com/globalmemory.h"

#include <cstring>
#include <vector>

namespace {

// The picture's packed DIB, as bytes.
std::vector<uint8_t> dibOf(IBitmap *bitmap)
{
    HGLOBAL block = nullptr;
    if (bitmap->GetDIB(&block) != S_OK)
        __builtin_trap();
    const auto *bytes = static_cast<const uint8_t *>(GlobalLock(block));
    std::vector<uint8_t> dib(bytes, bytes + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return dib;
}

// A block of exactly the bytes, so that reading past them is reading past the allocation.
HGLOBAL blockOf(const uint8_t *data, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        __builtin_trap();
    if (size)
        std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready =
        (RegisterImagingClasses(), imaging::testing::SetPictureLimits(4'000'000, 128 << 20), true);
    (void)ready;
    ComPtr<IBitmap> bitmap = newPicture();
    if (bitmap->Create(2, 1, 24, 0) != S_OK)
        __builtin_trap();
    const std::vector<uint8_t> before = dibOf(bitmap.get());

    HGLOBAL block = blockOf(data, size);
    if (bitmap->SetHBitmap(block) != S_OK) {
        if (GlobalSize(block) != size || dibOf(bitmap.get()) != before)
            __builtin_trap();
        GlobalFree(block);
        return 0;
    }
    const std::vector<uint8_t> own = dibOf(bitmap.get());
    ComPtr<IBitmap> again = newPicture();
    if (again->SetHBitmap(blockOf(own.data(), own.size())) != S_OK || dibOf(again.get()) != own)
        __builtin_trap();
    return 0;
}
