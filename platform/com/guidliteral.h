#pragma once
// GuidLiteral: a GUID from its registry form at compile time, so that id tables read as the values
// people search for: GuidLiteral("EDD70857-31F4-4D5B-A11E-C2726E9B8024"). A malformed text does not
// compile.
#include "platform/com/guid.h"

namespace guidliteral {

constexpr uint32_t hexDigit(char c)
{
    return c >= '0' && c <= '9'   ? uint32_t(c - '0')
           : c >= 'A' && c <= 'F' ? uint32_t(c - 'A' + 10)
           : c >= 'a' && c <= 'f' ? uint32_t(c - 'a' + 10)
                                  : throw "not a hexadecimal digit";
}

constexpr uint32_t hex(const char *text, int digits)
{
    uint32_t value = 0;
    for (int i = 0; i < digits; ++i)
        value = value * 16 + hexDigit(text[i]);
    return value;
}

} // namespace guidliteral

// The text is "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" without braces.
template <size_t N> constexpr GUID GuidLiteral(const char (&text)[N])
{
    static_assert(N == 37, "a GUID is written as XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX");
    using guidliteral::hex;
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        throw "a GUID is written as XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX";
    GUID g;
    g.Data1 = hex(text, 8);
    g.Data2 = uint16_t(hex(text + 9, 4));
    g.Data3 = uint16_t(hex(text + 14, 4));
    g.Data4[0] = uint8_t(hex(text + 19, 2));
    g.Data4[1] = uint8_t(hex(text + 21, 2));
    for (int i = 0; i < 6; ++i)
        g.Data4[2 + i] = uint8_t(hex(text + 24 + 2 * i, 2));
    return g;
}
