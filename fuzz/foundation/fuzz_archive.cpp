// The readers of stored strings, VARIANTs and SAFEARRAYs over arbitrary bytes: they may raise only
// the archive's exceptions, and whatever they read back writes again.
#include "fuzz/foundation/recordfuzz.h"

namespace {

void readOne(Archive &ar, uint8_t kind)
{
    ArchiveMemory out(4000);
    switch (kind % 4) {
    case 0: {
        CString text;
        ar.ReadString(text);
        out.WriteString(text);
        break;
    }
    case 1: {
        std::string text;
        ar.ReadStringA(text);
        out.WriteStringA(text);
        break;
    }
    case 2: {
        Variant value;
        ar.ReadVariant(value);
        out.WriteVariant(value);
        break;
    }
    case 3: {
        struct Owned {
            SAFEARRAY *array = nullptr;
            ~Owned() { SafeArrayDestroy(array); }
        } read;
        ar.ReadSafeArray(read.array);
        out.WriteSafeArray(read.array);
        break;
    }
    }
}

} // namespace

// The first byte chooses the reader; the rest is read with it until the archive raises.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return readRecordsUntilTheEnd(data, size, readOne);
}
