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

// Decodes text of either alphabet (both at once); trailing "=" are optional and an "=" inside the
// text counts as 0. Returns false for any other character or an impossible length; the content
// of `bytes` is then undefined. An empty text decodes to no bytes.
bool Base64Decode(const char *text, size_t length, std::vector<uint8_t> &bytes);

// The key form of a 16-byte digest or GUID: URL-safe Base64 without padding, 22 characters.
std::string EncodeDigestBase64(const uint8_t digest[16]);
