// BMP, GIF, ICO, WebP and TGA files from arbitrary bytes, read by our BMP and TGA decoders and Qt's
// plugins: the size checks before anything decodes, the GIF data check and the transparency taken from
// the image answer a result and never crash nor allocate above the picture limit.
// Inputs of the formats with their own targets (PNG) are left to them.
#include "picturefuzz.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char kPng[] = "\x89PNG";
    if (size >= 4 && std::memcmp(data, kPng, 4) == 0)
        return 0;
    loadAndWriteBack(data, size);
    return 0;
}
