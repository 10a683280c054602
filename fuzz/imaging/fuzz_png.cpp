// PNG files from arbitrary bytes (the signature put in front when missing): libpng's errors, the
// limits and the row conversion answer a result and never crash or take more than the limits allow.
#include "picturefuzz.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0) {
        loadAndWriteBack(data, size);
        return 0;
    }
    std::vector<uint8_t> png(kSignature, kSignature + sizeof kSignature);
    png.insert(png.end(), data, data + size);
    loadAndWriteBack(png.data(), png.size());
    return 0;
}
