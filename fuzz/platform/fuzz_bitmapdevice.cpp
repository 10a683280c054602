// What a bitmap device sends comes from any local program: the message parser must read any
// datagram, and the size rule and the copy any header over any bytes. The first byte is the number of
// passed descriptors, the rest the datagram; the same bytes are also a packed DIB in a memfd. A size
// the rule answers must cover its header and rows and stay within the limits; a copy must hold the
// descriptor's bytes exactly, and never be made when the descriptor holds fewer bytes than the size.
#include "platform/devices/bitmapdevices.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    int32_t number = 0;
    ParseBitmapDeviceMessage(data + 1, size - 1, data[0], &number);

    if (size >= kDibHeaderBytes) {
        const std::optional<uint64_t> total = PackedDibSize(data);
        if (total && (*total < kDibHeaderBytes || *total > kMaxDibBytes))
            __builtin_trap();
    }
    static const int fd = memfd_create("fuzz", MFD_CLOEXEC);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        return 0;
    int steps = 0;
    HGLOBAL block = CopyPackedDibFromDescriptor(fd, [&] { ++steps; });
    if (block) {
        const std::optional<uint64_t> total = PackedDibSize(data);
        if (!total || *total > size || GlobalSize(block) != *total)
            __builtin_trap();
        if (std::memcmp(GlobalLock(block), data, size_t(*total)) != 0)
            __builtin_trap();
        GlobalUnlock(block);
        if (uint64_t(steps) != (*total - 1) / kDibCopyStep)
            __builtin_trap();
        GlobalFree(block);
    }
    return 0;
}
