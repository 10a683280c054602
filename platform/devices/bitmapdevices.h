#pragma once
// The messages of bitmap devices (capture or tethering programs on this computer that hand over each
// picture as it is taken; docs/bitmap-devices.md): one datagram per message, "BNO1" and a 32-bit
// little-endian image number announcing the next picture's number, or "BMP1" with one passed
// descriptor holding a packed DIB from offset 0. Also the size rule of a packed DIB and its copy out
// of a descriptor in bounded steps.
#include "platform/com/globalmemory.h"
#include "platform/ui/window/messages.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// One message of a device as its handlers see it; handlers set `reply` (1 taken, 0 not).
struct BitmapDeviceRequest {
    enum class Kind { Unknown, Number, Bitmap };
    Kind kind = Kind::Unknown;
    int32_t number = 0;  // Number: the next picture's image number
    int descriptor = -1; // Bitmap: the passed descriptor, the listener's (closed after the reply)
    LRESULT reply = 0;
};

// What a datagram of `size` bytes that came with `descriptors` passed descriptors asks. A "BNO1" of
// exactly 8 bytes without descriptors is a Number, a "BMP1" of exactly 4 bytes with exactly one
// descriptor a Bitmap (the index of that descriptor is 0); anything else is Unknown.
BitmapDeviceRequest::Kind ParseBitmapDeviceMessage(const void *data, size_t size, size_t descriptors, int32_t *number);

// The 40 bytes of a BITMAPINFOHEADER a packed DIB starts with.
constexpr size_t kDibHeaderBytes = 40;
// The largest picture a device or the clipboard may hand over: the image component's default limits.
constexpr int64_t kMaxDibPixels = int64_t(400) * 1000 * 1000;
constexpr uint64_t kMaxDibBytes = uint64_t(4) << 30;

// The bytes of one row: bits x width rounded up to whole 32-bit words. 0 for sizes out of range.
uint64_t PackedDibStride(int bits, int64_t width);
// The whole size of the packed DIB whose header is `header` (at least kDibHeaderBytes): the header
// (biSize), the colour table (biClrUsed entries, else 2, 16 or 256 for 1, 4 and 8 bits), the 12
// bytes of bit-field masks that follow a 40-byte header with BI_BITFIELDS, and |biHeight| rows (so
// top-down pictures too). Empty for what cannot be a picture: biSize under 40, bits other than 1, 4,
// 8, 16, 24 or 32, compression other than BI_RGB or BI_BITFIELDS (the latter only with 16 and 32
// bits), more colours than the bits index (256 at most), empty sides, or a picture above
// kMaxDibPixels or kMaxDibBytes. Computed in 64 bits.
std::optional<uint64_t> PackedDibSize(const uint8_t *header);

// Copies a packed DIB of `total` bytes (PackedDibSize of its header) into a new movable block,
// `step` bytes at most at a time (reading `read`(destination, offset, count), which answers false
// when those bytes cannot be had), calling `between` after every step but the last. Null when a read
// fails or no block can be had.
constexpr size_t kDibCopyStep = 65536;
HGLOBAL CopyPackedDib(uint64_t total, const std::function<bool(uint8_t *, uint64_t, size_t)> &read,
                      const std::function<void()> &between, size_t step = kDibCopyStep);

// The packed DIB held from offset 0 by a descriptor (a memfd or a regular file): its header is read
// and sized, refused when the descriptor holds fewer bytes (fstat) or when it is no regular file,
// then copied with pread in steps (no mapping: a sender that shrinks its file makes a read come
// short, which refuses the picture). Null when refused.
HGLOBAL CopyPackedDibFromDescriptor(int descriptor, const std::function<void()> &between);
