// Arbitrary bytes as the stored form of a look-up table (IPersistStream::Load): no crash, no read
// without bound, a failure changes nothing, and what loads writes back as exactly the bytes it was
// read from, with the size GetSizeMax tells.
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/lut.h"
#include "memorystream.h"

#include <vector>

namespace {

std::vector<uint8_t> tableOf(ILut *lut)
{
    Variant table;
    if (FAILED(lut->GetTable(&table)) || table.vt != (VT_ARRAY | VT_UI1))
        __builtin_trap();
    const auto *bytes = static_cast<const uint8_t *>(table.parray->pvData);
    return std::vector<uint8_t>(bytes, bytes + 1024);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (RegisterImagingClasses(), true);
    (void)registered;
    if (size > 0xFFFFFFFF)
        return 0;
    ComPtr<ILut> lut;
    ComPtr<IPersistStream> persist;
    if (FAILED(CoCreateInstance(CLSID_Lut, nullptr, CLSCTX_ALL, ILut::iid(), reinterpret_cast<void **>(lut.put()))) ||
        FAILED(lut.query(persist)))
        __builtin_trap();
    const std::vector<uint8_t> before = tableOf(lut.get());

    ComPtr<IStream> in = streamOver(data, size);
    if (FAILED(persist->Load(in.get()))) {
        if (tableOf(lut.get()) != before || persist->IsDirty() != S_FALSE)
            __builtin_trap();
        return 0;
    }
    const std::vector<uint8_t> consumed = written(in.get());
    ComPtr<IStream> out = streamOver(nullptr, 0);
    ULARGE_INTEGER sizeMax{};
    if (FAILED(persist->Save(out.get(), TRUE)) || FAILED(persist->GetSizeMax(&sizeMax)))
        __builtin_trap();
    const std::vector<uint8_t> saved = written(out.get());
    if (saved != consumed || sizeMax.QuadPart != saved.size())
        __builtin_trap();
    tableOf(lut.get());
    return 0;
}
