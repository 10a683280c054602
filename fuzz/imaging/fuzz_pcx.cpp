// PCX files from arbitrary bytes (the maker byte put in front when missing): the header checks, the
// limits and the run-length lines answer a result and never crash, write past a line or take more
// than the limits allow.
#include "picturefuzz.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr uint8_t kMaker = 0x0A;
    if (size > 0 && data[0] == kMaker) {
        loadAndWriteBack(data, size);
        return 0;
    }
    std::vector<uint8_t> pcx(1, kMaker);
    pcx.insert(pcx.end(), data, data + size);
    loadAndWriteBack(pcx.data(), pcx.size());
    return 0;
}
