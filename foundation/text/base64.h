#pragma once
// Base64 (RFC 4648) in the standard and the URL-safe alphabet, and the 22-character key form of a
// 16-byte value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Encodes with the standard ("+/") or the URL-safe ("-_") alphabet, always padded with "=".
std::string Base64Encode(const void *bytes, size_t length, bool urlSafe);
// The same text written to `out`, which has room for its (length + 2) / 3 * 4 characters (no
// terminating null), for callers that keep it elsewhere than in a string of its own.
void Base64EncodeTo(const void *bytes, size_t length, bool urlSafe, char *out);

// Base64 in the caller's 64-character alphabet, written to `out` as units of any character type
// that takes a 16-bit code (char, char16_t, QChar), with or without "=" padding; answers the end
// of what it wrote.
template <class Unit>
Unit *Base64EncodeIn(const char *alphabet, const void *bytes, size_t length, bool pad, Unit *out)
{
    const auto unit = [alphabet](uint32_t sextet) { return Unit(uint16_t(uint8_t(alphabet[sextet & 63]))); };
    const auto *in = static_cast<const uint8_t *>(bytes);
    size_t i = 0;
    for (; i + 3 <= length; i += 3, out += 4) {
        const uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        out[0] = unit(v >> 18);
        out[1] = unit(v >> 12);
        out[2] = unit(v >> 6);
        out[3] = unit(v);
    }
    const size_t rest = length - i;
    if (rest == 0)
        return out;
    const uint32_t v = uint32_t(in[i]) << 16 | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0);
    *out++ = unit(v >> 18);
    *out++ = unit(v >> 12);
    if (rest == 2)
        *out++ = unit(v >> 6);
    if (pad)
        for (size_t k = rest; k < 3; ++k)
            *out++ = Unit(uint16_t('='));
    return out;
}

// Decodes text of either alphabet (both at once); trailing "=" are optional and an "=" inside the
// text counts as 0. Returns false for any other character or an impossible length; the content
// of `bytes` is then undefined. An empty text decodes to no bytes.
bool Base64Decode(const char *text, size_t length, std::vector<uint8_t> &bytes);

// The key form of a 16-byte digest or GUID: URL-safe Base64 without padding, 22 characters.
std::string EncodeDigestBase64(const uint8_t digest[16]);
