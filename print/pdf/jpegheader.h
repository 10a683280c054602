#pragma once
// The frame header of a JPEG file, read from its markers without decoding anything: enough to
// declare the file as a PDF image whose bytes go in unchanged. The reader walks the segments from
// the start-of-image marker to the first frame header and stops there; it reads at most the
// segments before that header, skipping their contents.
#include <cstdint>
#include <istream>
#include <optional>
#include <string>

namespace pdf {

struct JpegHeader {
    int32_t width = 0;
    int32_t height = 0;
    int precision = 0;  // bits per sample
    int components = 0; // 1 grey, 3 colour, 4 CMYK
    // Bits per pixel.
    int Depth() const { return precision * components; }
};

// The header of a baseline, extended sequential or progressive frame (markers SOF0, SOF1, SOF2).
// Answers nothing for bytes that do not start with the start-of-image marker, for a walk that
// meets damage (a segment without its marker byte or length, data cut short) or a scan, the end
// of the image or a frame of another kind before such a header, and for a header with no width,
// height or components.
std::optional<JpegHeader> ReadJpegHeader(std::istream &in);
// The same from the start of the file at `path`; nothing when it cannot be opened.
std::optional<JpegHeader> ReadJpegFile(const std::string &path);

} // namespace pdf
