// The readers of stored strings over arbitrary bytes: they may only raise the archive's exceptions.
#include "foundation/archive.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 0xFFFFFFFF)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    try {
        for (;;) {
            switch (data[0] % 2) {
            case 0: {
                CString text;
                ar.ReadString(text);
                break;
            }
            case 1: {
                std::string text;
                ar.ReadStringA(text);
                break;
            }
            }
        }
    } catch (const Archive::Exception &) {
    }
    return 0;
}
