// The look-up table list reader over arbitrary bytes: it may raise only the archive's exceptions, and
// a list read writes again and reads back with the same ids, names and tables.
#include "fuzz/foundation/recordfuzz.h"
#include "imaging/include/hvz/imaging.h"
#include "model/images/lutlist.h"

#include <cstdlib>
#include <vector>

namespace {

// The bytes of an entry's table; none for an empty entry.
std::vector<uint8_t> tableOf(const LUTEntry &entry)
{
    Variant table;
    entry.GetTable(&table);
    if (table.vt != (VT_ARRAY | VT_UI1))
        return {};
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
    std::vector<uint8_t> bytes(data, data + size);
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    LUTList list;
    try {
        ReadLUTList(ar, list);
    } catch (const Archive::Exception &) {
        return 0;
    }
    ArchiveMemory out(4000);
    WriteLUTList(out, list);
    out.Seek(0, STREAM_SEEK_SET);
    LUTList back;
    ReadLUTList(out, back);
    if (back.GetCount() != list.GetCount())
        abort();
    for (size_t i = 0; i < list.GetCount(); ++i) {
        const LUTEntry a = list.GetAt(i), b = back.GetAt(i);
        if (a.Id != b.Id || a.Name != b.Name || a.IsSet() != b.IsSet() || tableOf(a) != tableOf(b))
            abort();
    }
    return 0;
}
