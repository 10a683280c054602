// The three parses of the sheet defaults' profile values over arbitrary bytes: the first byte picks
// the value. They answer false for damaged bytes and raise nothing; what they read writes, parses
// again and writes the same bytes.
#include "packs/sheets/sheetdefaults.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

template <class T, class Parse, class Write> void check(const BYTE *data, UINT size, Parse parse, Write write)
{
    T object;
    parse(data, size, object);
    ArchiveMemory first(4000);
    write(first, object);
    T back;
    if (!parse(first.GetData(), first.GetSize(), back))
        abort();
    ArchiveMemory second(4000);
    write(second, back);
    if (first.GetSize() != second.GetSize() ||
        !std::equal(first.GetData(), first.GetData() + first.GetSize(), second.GetData()))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 0xFFFFFFFF)
        return 0;
    const std::vector<BYTE> bytes(data + 1, data + size);
    const UINT length = UINT(bytes.size());
    switch (data[0] % 3) {
    case 0:
        check<CSheetSettings>(bytes.data(), length, ParseSheetSettingsValue, WriteSheetSettings);
        break;
    case 1:
        check<CSheetDesigns>(bytes.data(), length, ParseSheetDesignsValue, WriteSheetDesigns);
        break;
    default:
        check<SheetArrangements>(bytes.data(), length, ParseSheetArrangementsValue, WriteSheetArrangements);
        break;
    }
    return 0;
}
