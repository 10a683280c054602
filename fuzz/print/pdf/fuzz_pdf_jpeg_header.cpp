// The PDF writer's JPEG frame header reader over arbitrary bytes (the start-of-image marker put in
// front when missing): it answers a header or nothing and never reads past the end. A header it
// answers has a size and components, and bytes after the frame header do not change it, since the
// walk stops there.
#include "print/pdf/jpegheader.h"

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

namespace {

std::optional<pdf::JpegHeader> read(const std::string &bytes)
{
    std::istringstream in(bytes);
    return pdf::ReadJpegHeader(in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char kStart[2] = {'\xFF', '\xD8'};
    std::string bytes;
    if (size < sizeof kStart || std::memcmp(data, kStart, sizeof kStart) != 0)
        bytes.assign(kStart, sizeof kStart);
    bytes.append(reinterpret_cast<const char *>(data), size);
    const std::optional<pdf::JpegHeader> header = read(bytes);
    if (!header)
        return 0;
    if (header->width <= 0 || header->height <= 0 || header->components <= 0 || header->precision <= 0)
        __builtin_trap();
    const std::optional<pdf::JpegHeader> extended = read(bytes + std::string("\xFF\xD9garbage"));
    if (!extended || extended->width != header->width || extended->height != header->height ||
        extended->Depth() != header->Depth())
        __builtin_trap();
    return 0;
}
