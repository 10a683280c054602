#pragma once
// The bytes that content identities feed to MD5: tags with their terminating zero, integers and
// floating-point values little-endian, frames as unit code and five doubles. Values are collected
// and handed to the MD5 context in one update, which costs far less than an update per value. Most
// feeds are a few dozen bytes: they stay in the feed itself, and larger ones grow on the heap
// without clearing memory they are about to overwrite.
#include "foundation/text/md5.h"
#include "imaging/include/hvz/records.h"
#include "platform/text/cstring.h"

#include <QtEndian>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// Named apart from the model's record fingerprint (model/digestbytes.h): both are linked into one
// program, where two classes of one name would share their implicit members.
class DigestFeed {
public:
    DigestFeed() = default;
    // The collected bytes may live inside the feed, so it is neither copied nor moved.
    DigestFeed(const DigestFeed &) = delete;
    DigestFeed &operator=(const DigestFeed &) = delete;

    // Makes room for `size` more bytes at once, when the caller knows how many will come.
    void Reserve(size_t size)
    {
        if (m_used + size > m_capacity)
            reallocate(m_used + size);
    }
    // A narrow tag with its terminating zero byte.
    template <size_t N> void Tag(const char (&tag)[N]) { Bytes(tag, N); }
    void Bytes(const void *bytes, size_t size)
    {
        if (size > 0)
            std::memcpy(grow(size), bytes, size);
    }
    // The value's low `size` bytes (at most 8), least significant first.
    void Bits(uint64_t value, int size)
    {
        const uint64_t little = qToLittleEndian(value);
        std::memcpy(grow(size_t(size)), &little, size_t(size));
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
    // UTF-16 units, each as Int16: on a little-endian machine the units' own bytes.
    void Units(const char16_t *units, size_t count)
    {
        if (count == 0)
            return;
        uint8_t *out = grow(2 * count);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        std::memcpy(out, units, 2 * count);
#else
        for (size_t i = 0; i < count; ++i) {
            out[2 * i] = uint8_t(units[i]);
            out[2 * i + 1] = uint8_t(units[i] >> 8);
        }
#endif
    }
    // The text's UTF-16 units, as Units.
    void Text(const CString &text) { Units(text.GetString(), size_t(text.GetLength())); }
    // The unit code (4 bytes) and cx, cy, w, h, rotation (8 bytes each).
    void Frame(const hvzImage::THvzFrame &frame);
    // A frame as a region stores it: unit code, 4 filler bytes (fed as zeros, whatever memory held
    // them), five doubles.
    void StoredFrame(const hvzImage::THvzFrame &frame);
    // The kind; kind 1 its frame as stored; kind 2 the 16-bit count and that many stored frames (at
    // most 8); other kinds nothing more.
    void Region(const hvzImage::THvzRegion &region);

    // The bytes collected since the last flush, valid until the next change.
    const uint8_t *Data() const { return m_data; }
    size_t Size() const { return m_used; }

    // Feeds what was collected into the context and starts empty again.
    void FlushInto(MD5_CTX *context)
    {
        MD5Update(context, m_data, m_used);
        m_used = 0;
    }
    // The digest of what was collected alone, at the cost of one call; starts empty again.
    void DigestInto(uint8_t digest[16])
    {
        MD5Digest(digest, m_data, m_used);
        m_used = 0;
    }

private:
    // Writes the unit code and, when `stored`, 4 zero filler bytes, then cx, cy, w, h and rotation,
    // with one room check for the whole frame.
    void FrameBytes(const hvzImage::THvzFrame &frame, bool stored);
    // Room for `size` more bytes at the end, which the caller fills. The buffer only grows, so that
    // most values are a bounds check and a copy.
    uint8_t *grow(size_t size)
    {
        if (m_used + size > m_capacity)
            reallocate(std::max(2 * m_capacity, m_used + size));
        uint8_t *out = m_data + m_used;
        m_used += size;
        return out;
    }
    // Moves the collected bytes to a heap block of `capacity` bytes. Out of line: it is seldom needed,
    // and keeping it out of grow() lets every value's write inline.
    void reallocate(size_t capacity);

    static constexpr size_t kInlineCapacity = 512;
    uint8_t m_inline[kInlineCapacity];
    std::unique_ptr<uint8_t[]> m_heap;
    uint8_t *m_data = m_inline;
    size_t m_capacity = kInlineCapacity;
    size_t m_used = 0;
};
