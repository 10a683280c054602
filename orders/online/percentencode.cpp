/*
 * Escapes bytes, not characters, so the caller's encoding decides the result: "é" passed as UTF-8
 * gives "%c3%a9".
 */
#include "orders/online/percentencode.h"

namespace {

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

} // namespace

CString PercentEncode(const QByteArray &bytes)
{
    static const char kHex[] = "0123456789abcdef";
    constexpr int kHighNibble = 4;
    constexpr unsigned kLowNibble = 0x0F;
    QByteArray text;
    for (const char c : bytes) {
        if (isUnreserved(c)) {
            text += c;
            continue;
        }
        // Where char is signed, bytes from 0x80 up are negative and would index before kHex
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        text += '%';
        text += kHex[byte >> kHighNibble];
        text += kHex[byte & kLowNibble];
    }
    return CString(QString::fromLatin1(text));
}
