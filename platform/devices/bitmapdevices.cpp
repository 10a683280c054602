/*
 * Recognises the datagrams of a bitmap device and copies the picture behind a passed descriptor
 * into a movable memory block. ParseBitmapDeviceMessage judges a datagram by its exact length, its
 * tag and its number of descriptors. For a picture, CopyPackedDibFromDescriptor reads the header
 * once, lets PackedDibSize work out how many bytes it calls for and refuses a file that is
 * shorter. CopyPackedDib then fetches the bytes in steps.
 */
#include "platform/devices/bitmapdevices.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kNumberTag[4] = {'B', 'N', 'O', '1'};
constexpr char kBitmapTag[4] = {'B', 'M', 'P', '1'};
constexpr size_t kTagBytes = 4;
constexpr size_t kNumberMessageBytes = kTagBytes + 4;

constexpr uint32_t kCompressionRgb = 0;
constexpr uint32_t kCompressionBitfields = 3;
constexpr uint64_t kMaskBytes = 12; // three 32-bit masks after a 40-byte header
constexpr uint64_t kColourBytes = 4;
constexpr uint32_t kMaxColours = 256;

// Put together byte by byte, so the result depends neither on the machine's byte order nor on the
// alignment of `p`.
uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace

BitmapDeviceRequest::Kind ParseBitmapDeviceMessage(const void *data, size_t size, size_t descriptors, int32_t *number)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    // The length is compared before the tag, so memcmp does not read past the end of a short
    // datagram.
    if (size == kNumberMessageBytes && descriptors == 0 && std::memcmp(bytes, kNumberTag, kTagBytes) == 0) {
        if (number)
            *number = int32_t(le32(bytes + kTagBytes));
        return BitmapDeviceRequest::Kind::Number;
    }
    if (size == kTagBytes && descriptors == 1 && std::memcmp(bytes, kBitmapTag, kTagBytes) == 0)
        return BitmapDeviceRequest::Kind::Bitmap;
    return BitmapDeviceRequest::Kind::Unknown;
}

uint64_t PackedDibStride(int bits, int64_t width)
{
    if (bits <= 0 || bits > 32 || width <= 0 || width > INT32_MAX)
        return 0;
    // Adding 31 rounds up to whole words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 gives 3
    // words, so 12 bytes.
    return (uint64_t(bits) * uint64_t(width) + 31) / 32 * 4;
}

std::optional<uint64_t> PackedDibSize(const uint8_t *header)
{
    const uint32_t headerBytes = le32(header);
    // The sides are signed 32-bit values widened to 64 bits, so negating the lowest possible
    // height below does not overflow.
    const int64_t width = int32_t(le32(header + 4));
    const int64_t height = int32_t(le32(header + 8));
    const int bits = le16(header + 14);
    const uint32_t compression = le32(header + 16);
    const uint32_t used = le32(header + 32);
    if (headerBytes < kDibHeaderBytes)
        return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return std::nullopt;
    if (compression != kCompressionRgb && !(compression == kCompressionBitfields && (bits == 16 || bits == 32)))
        return std::nullopt;
    const uint32_t indexed = bits <= 8 ? 1u << bits : kMaxColours;
    if (used > indexed)
        return std::nullopt;
    const uint64_t rows = uint64_t(height < 0 ? -height : height);
    if (width <= 0 || rows == 0 || width * int64_t(rows) > kMaxDibPixels)
        return std::nullopt;
    // A count of zero stands for the full table up to 8 bits: an 8-bit picture then has 256
    // entries, 1024 bytes. Above 8 bits only the entries stated are counted.
    const uint64_t colours = used != 0 ? used : (bits <= 8 ? indexed : 0);
    // A longer header has the masks within its own size, so they are added for the 40-byte one
    // alone.
    const uint64_t masks = compression == kCompressionBitfields && headerBytes == kDibHeaderBytes ? kMaskBytes : 0;
    // A 24-bit picture of 3 x 2 pixels without a colour table gives 40 + 0 + 0 + 12 * 2 = 64
    // bytes.
    const uint64_t total = headerBytes + masks + kColourBytes * colours + PackedDibStride(bits, width) * rows;
    if (total > kMaxDibBytes)
        return std::nullopt;
    return total;
}

HGLOBAL CopyPackedDib(uint64_t total, const std::function<bool(uint8_t *, uint64_t, size_t)> &read,
                      const std::function<void()> &between, size_t step)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(total));
    if (!block)
        return nullptr;
    // With 150000 bytes and a step of 65536 the reads are 65536, 65536 and 18928 bytes, and
    // `between` runs twice. The step has to be above zero for `done` to reach `total`.
    uint64_t done = 0;
    while (done < total) {
        const size_t count = size_t(std::min<uint64_t>(step, total - done));
        // The block is locked only for the step: a nested handler between steps may move memory.
        auto *bytes = static_cast<uint8_t *>(GlobalLock(block));
        const bool ok = read(bytes + done, done, count);
        GlobalUnlock(block);
        // A failed read frees the block, so the caller is not handed a partly filled picture.
        if (!ok)
            return GlobalFree(block);
        done += count;
        if (done < total && between)
            between();
    }
    return block;
}

HGLOBAL CopyPackedDibFromDescriptor(int descriptor, const std::function<void()> &between)
{
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < off_t(kDibHeaderBytes))
        return nullptr;
    const auto readAt = [descriptor](uint8_t *to, uint64_t offset, size_t count) {
        // pread may deliver less than asked for, so the loop goes on from where it stopped until
        // the whole piece is there.
        while (count > 0) {
            const ssize_t got = pread(descriptor, to, count, off_t(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false; // an error, or the file ended early
            to += got;
            offset += uint64_t(got);
            count -= size_t(got);
        }
        return true;
    };
    uint8_t header[kDibHeaderBytes];
    if (!readAt(header, 0, sizeof header))
        return nullptr;
    const std::optional<uint64_t> total = PackedDibSize(header);
    if (!total || *total > uint64_t(info.st_size))
        return nullptr;
    // The header that was checked is the one copied: its bytes are not read a second time.
    return CopyPackedDib(
        *total,
        [&](uint8_t *to, uint64_t offset, size_t count) {
            // In the first step of 65536 bytes 40 come from the checked header and 65496 from the
            // file at offset 40; later steps lie behind the header and take nothing from it.
            const uint64_t fromHeader = offset < sizeof header ? std::min<uint64_t>(sizeof header - offset, count) : 0;
            if (fromHeader > 0)
                std::memcpy(to, header + offset, size_t(fromHeader));
            return readAt(to + fromHeader, offset + fromHeader, size_t(count - fromHeader));
        },
        between);
}
