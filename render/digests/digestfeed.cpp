/*
 * Turns frames and regions into the fixed byte form that digests are taken over, and moves the
 * feed's buffer to the heap when it runs full. Region builds on StoredFrame, which shares
 * FrameBytes with Frame, so both frame forms differ only in the filler. The bytes depend on the
 * values alone, not on the machine's byte order or on padding in memory.
 */
#include "render/digests/digestfeed.h"

#include <algorithm>

namespace {

constexpr int32_t kOneFrame = 1;
constexpr int32_t kFrameList = 2;
constexpr size_t kUnitBytes = 4;
constexpr size_t kFillerBytes = 4;
constexpr size_t kValueBytes = 8;
constexpr size_t kFrameValueBytes = 5 * kValueBytes;

// Writes the value's low `size` bytes, least significant first, and returns the end.
uint8_t *putLittle(uint8_t *out, uint64_t value, size_t size)
{
    // After the conversion the low bytes come first in memory, so copying the first `size` bytes
    // keeps the low ones: 0x0102 with size 2 gives 02 01.
    const uint64_t little = qToLittleEndian(value);
    std::memcpy(out, &little, size);
    return out + size;
}

uint8_t *putDouble(uint8_t *out, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return putLittle(out, bits, kValueBytes);
}

} // namespace

void DigestFeed::reallocate(size_t capacity)
{
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[capacity]);
    // Copy before replacing m_heap: m_data may point into the old heap block, which the move
    // assignment frees. The capacity must be at least m_used.
    std::memcpy(bytes.get(), m_data, m_used);
    m_heap = std::move(bytes);
    m_data = m_heap.get();
    m_capacity = capacity;
}

void DigestFeed::Frame(const hvzImage::THvzFrame &frame)
{
    // The bytes of hvzImage::FrameDigestBytes, written in place.
    FrameBytes(frame, false);
}

void DigestFeed::StoredFrame(const hvzImage::THvzFrame &frame)
{
    FrameBytes(frame, true);
}

void DigestFeed::FrameBytes(const hvzImage::THvzFrame &frame, bool stored)
{
    const size_t filler = stored ? kFillerBytes : 0;
    // Reserves 4 + 40 = 44 bytes, or 48 with filler; the writes below must fill exactly that many.
    uint8_t *out = putLittle(grow(kUnitBytes + filler + kFrameValueBytes), uint32_t(frame.units), kUnitBytes);
    std::memset(out, 0, filler);
    out += filler;
    out = putDouble(out, frame.cx);
    out = putDouble(out, frame.cy);
    out = putDouble(out, frame.w);
    out = putDouble(out, frame.h);
    putDouble(out, frame.rotation);
}

void DigestFeed::Region(const hvzImage::THvzRegion &region)
{
    Int32(region.kind);
    if (region.kind == kOneFrame) {
        StoredFrame(region.frame);
    } else if (region.kind == kFrameList) {
        Int16(region.count);
        // The count is fed as held but the frames read are limited to the array: a negative count
        // feeds no frame.
        const int count = std::clamp<int>(region.count, 0, hvzImage::THvzRegion::kMaxFrames);
        for (int i = 0; i < count; ++i)
            StoredFrame(region.frames[i]);
    }
}
