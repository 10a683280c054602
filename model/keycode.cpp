#include "model/keycode.h"

#include "foundation/random.h"

CString MakeRandomKeyCode()
{
    static const char alphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    constexpr int Length = 8;
    unsigned char bytes[Length];
    RandomBytes(bytes, Length);
    CString code;
    for (unsigned char byte : bytes)
        code += char16_t(alphabet[byte % (sizeof(alphabet) - 1)]);
    return code;
}
