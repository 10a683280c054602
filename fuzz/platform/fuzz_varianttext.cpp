// Text read from files and the registry is converted to numbers and dates: any text must convert
// or fail cleanly, and a converted value must convert back to text.
#include "platform/text/codepage.h"
#include "platform/com/variant.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const LCID lcids[] = {0x0409, 0x0407, 0x040C, LOCALE_INVARIANT};
    const LCID lcid = lcids[data[0] % 4];
    const int length = int(std::min<size_t>(size - 1, 4096));
    const char *bytes = reinterpret_cast<const char *>(data + 1);

    // The same bytes as UTF-8 (through the Windows-shaped call) and as ANSI text.
    const int units = MultiByteToWideChar(CP_UTF8, 0, bytes, length, nullptr, 0);
    std::u16string utf8Text(size_t(units), u'\0');
    if (units)
        MultiByteToWideChar(CP_UTF8, 0, bytes, length, utf8Text.data(), units);
    const QString ansiText = AnsiToQString(bytes, length);

    for (const CString &text : {CString(utf8Text), CString(ansiText)}) {
        const Variant source(text);
        for (VARTYPE vt : {VT_DATE, VT_I4, VT_UI8, VT_R8, VT_R4, VT_CY, VT_DECIMAL, VT_BOOL}) {
            Variant value, back;
            if (SUCCEEDED(VariantChangeTypeEx(&value, &source, lcid, 0, vt))) {
                const HRESULT hr = VariantChangeTypeEx(&back, &value, lcid, 0, VT_BSTR);
                if (FAILED(hr))
                    __builtin_trap();
            }
        }
    }
    return 0;
}
