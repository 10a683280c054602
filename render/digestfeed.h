#pragma once
// The bytes that content identities feed to MD5: tags with their terminating zero, integers and
// floating-point values little-endian, frames as unit code and five doubles. Values are collected
// and handed to the MD5 context in one update, which costs far less than an update per value.
#include "foundation/md5.h"
#include "imaging/include/hvz/records.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class DigestBytes {
public:
    // A narrow tag with its terminating zero byte.
    template <size_t N> void Tag(const char (&tag)[N]) { Bytes(tag, N); }
    void Bytes(const void *bytes, size_t size)
    {
        if (size > 0)
            std::memcpy(grow(size), bytes, size);
    }
    // The value's low `size` bytes, least significant first.
    void Bits(uint64_t value, int size)
    {
        uint8_t *out = grow(size_t(size));
        for (int i = 0; i < size; ++i)
            out[i] = uint8_t(value >> (8 * i));
    }
    // UTF-16 units, each as Int16.
    void Units(const char16_t *units, size_t count)
    {
        uint8_t *out = grow(2 * count);
        for (size_t i = 0; i < count; ++i) {
            out[2 * i] = uint8_t(units[i]);
            out[2 * i + 1] = uint8_t(units[i] >> 8);
        }
    }
    void Int32(int32_t value) { Bits(uint32_t(value), 4); }
    void Int16(int16_t value) { Bits(uint16_t(value), 2); }
    void Double(double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Bits(bits, 8);
    }
    void Float(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Bits(bits, 4);
    }
    // The unit code (4 bytes) and cx, cy, w, h, rotation (8 bytes each).
    void Frame(const hvzImage::THvzFrame &frame);
    // A frame as a region stores it: unit code, 4 filler bytes (fed as zeros, whatever memory held
    // them), five doubles.
    void StoredFrame(const hvzImage::THvzFrame &frame);
    // The kind; kind 1 its frame as stored; kind 2 the 16-bit count and that many stored frames (at
    // most 8); other kinds nothing more.
    void Region(const hvzImage::THvzRegion &region);

    // Feeds what was collected into the context and starts empty again.
    void FlushInto(MD5_CTX *context)
    {
        MD5Update(context, m_bytes.data(), m_bytes.size());
        m_bytes.clear();
    }

private:
    // Room for `size` more bytes at the end, which the caller fills.
    uint8_t *grow(size_t size)
    {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + size);
        return m_bytes.data() + at;
    }

    std::vector<uint8_t> m_bytes;
};
