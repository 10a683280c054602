#pragma once
// Feeding values into an MD5 context in the byte forms of content identities: tags with their
// terminating zero, integers and floating-point values little-endian, frames as unit code and five
// doubles.
#include "foundation/md5.h"
#include "imaging/include/hvz/records.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace digestfeed {

// A narrow tag with its terminating zero byte.
template <size_t N> void Tag(MD5_CTX *context, const char (&tag)[N])
{
    MD5Update(context, tag, N);
}

// The value's low `size` bytes, least significant first.
inline void Bits(MD5_CTX *context, uint64_t value, int size)
{
    uint8_t bytes[sizeof(uint64_t)];
    for (int i = 0; i < size; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
    MD5Update(context, bytes, size_t(size));
}

inline void Int32(MD5_CTX *context, int32_t value)
{
    Bits(context, uint32_t(value), 4);
}

inline void Int16(MD5_CTX *context, int16_t value)
{
    Bits(context, uint16_t(value), 2);
}

inline void Double(MD5_CTX *context, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Bits(context, bits, 8);
}

inline void Float(MD5_CTX *context, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Bits(context, bits, 4);
}

// The unit code (4 bytes) and cx, cy, w, h, rotation (8 bytes each).
void Frame(MD5_CTX *context, const hvzImage::THvzFrame &frame);
// A frame as a region stores it: unit code, 4 filler bytes (fed as zeros, whatever memory held
// them), five doubles.
void StoredFrame(MD5_CTX *context, const hvzImage::THvzFrame &frame);
// The kind; kind 1 its frame as stored; kind 2 the 16-bit count and that many stored frames (at most
// 8); other kinds nothing more.
void Region(MD5_CTX *context, const hvzImage::THvzRegion &region);

} // namespace digestfeed
