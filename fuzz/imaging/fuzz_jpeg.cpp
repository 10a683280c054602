// JPEG files from arbitrary bytes (the start-of-image marker put in front when missing): libjpeg's
// errors, the damage warnings, the scan and memory caps and the limits answer a result and never
// crash. A picture that loads is also reduced, which decodes its bytes again at a DCT scale.
#include "picturefuzz.h"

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
    if (picture)
        picture->ReduceToPixels(64, 24);
    return 0;
}
