// JPEG files from arbitrary bytes (the start-of-image marker put in front when missing): libjpeg's
// errors, the damage warnings, the scan and memory caps and the limits answer a result and never
// crash. A load checks the markers only and leaves the pixels to the first operation that needs them,
// which refuses damaged entropy-coded data with HR_ERROR_INVALID_DATA; any other failure of a copy's
// first pixel operation, or of a reduction to about a fifth of the pixels (decoded at 1/2), traps.
#include "picturefuzz.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const uint8_t kStart[3] = {0xFF, 0xD8, 0xFF};
    std::vector<uint8_t> jpeg;
    if (size < sizeof kStart || std::memcmp(data, kStart, sizeof kStart) != 0)
        jpeg.assign(kStart, kStart + sizeof kStart);
    jpeg.insert(jpeg.end(), data, data + size);
    ComPtr<IBitmap> picture = loadAndWriteBack(jpeg.data(), jpeg.size());
    if (!picture)
        return 0;
    ComPtr<IBitmap> copy;
    LONG width = 0, height = 0;
    if (FAILED(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                reinterpret_cast<void **>(copy.put()))) ||
        picture->GetWidth(&width) != S_OK || picture->GetHeight(&height) != S_OK)
        return 0;
    if (copy->CopyFrom(picture.get()) != S_OK)
        __builtin_trap();
    const HRESULT decoded = copy->Invert();
    if (decoded == HR_ERROR_INVALID_DATA)
        return 0;
    if (decoded != S_OK || picture->ReduceToPixels(LONG(std::max<int64_t>(1, int64_t(width) * height / 5)), 24) != S_OK)
        __builtin_trap();
    return 0;
}
