/*
 * Turns bytes into Base64 text and back. The encoders here all end in the Base64EncodeIn template,
 * which writes into memory the caller has already sized. The decoder gathers four characters at a
 * time into 24 bits and splits them into three bytes.
 */
#include "foundation/text/base64.h"

#include <algorithm>

namespace {

const char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kUrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The 6-bit value of a character of either alphabet ("=" inside the text is 0), or -1.
int sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    switch (c) {
    case '+':
    case '-':
        return 62;
    case '/':
    case '_':
        return 63;
    case '=':
        return 0;
    default:
        return -1;
    }
}

} // namespace

std::string Base64Encode(const void *bytes, size_t length, bool urlSafe)
{
    // Sized once, padding included; the groups are written in place.
    std::string out((length + 2) / 3 * 4, '=');
    Base64EncodeTo(bytes, length, urlSafe, out.data());
    return out;
}

void Base64EncodeTo(const void *bytes, size_t length, bool urlSafe, char *out)
{
    Base64EncodeIn(urlSafe ? kUrlSafe : kStandard, bytes, length, true, out);
}

bool Base64Decode(const char *text, size_t length, std::vector<uint8_t> &bytes)
{
    bytes.clear();
    if (length == 0)
        return true;
    size_t m = length;
    while (m > 0 && text[m - 1] == '=')
        --m;
    // One character left over holds 6 bits, too few for a byte; a text of nothing but "=" fails
    // here too.
    if (m <= 1 || m % 4 == 1)
        return false;
    // Six characters give 6 - 2 = 4 bytes: three from the full group and one from the remaining
    // two.
    bytes.resize(m - (m + 3) / 4);
    size_t out = 0;
    for (size_t i = 0; i < m; i += 4) {
        const size_t group = std::min<size_t>(4, m - i);
        uint32_t v = 0;
        // A short last group is filled up with zero bits, so the shifts below stay the same.
        for (size_t k = 0; k < 4; ++k) {
            const int s = k < group ? sextet(text[i + k]) : 0;
            if (s < 0)
                return false;
            v = v << 6 | uint32_t(s);
        }
        for (size_t k = 0; k + 1 < group; ++k)
            bytes[out++] = uint8_t(v >> (16 - 8 * k));
    }
    return true;
}

std::string EncodeDigestBase64(const uint8_t digest[16])
{
    std::string text = Base64Encode(digest, 16, true);
    // Sixteen bytes encode to 24 characters, the last two of them padding.
    text.resize(22);
    return text;
}
