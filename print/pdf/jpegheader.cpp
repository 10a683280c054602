/*
 * Finds the size, sample precision and component count of a JPEG without decoding it.
 * ReadJpegHeader walks the segments from the start of the image, skipping each by its length,
 * until it meets a frame header, which readFrame takes apart. Input that ends early or breaks this
 * structure gives an empty result, and the stream is left where reading stopped.
 */
#include "print/pdf/jpegheader.h"

#include <fstream>

namespace pdf {
namespace {

constexpr int kMarkerStart = 0xFF;
constexpr int kStartOfImage = 0xD8;
constexpr int kEndOfImage = 0xD9;
constexpr int kStartOfScan = 0xDA;
constexpr int kBaseline = 0xC0;
constexpr int kProgressive = 0xC2;
constexpr int kHuffmanTables = 0xC4;
constexpr int kJpegExtension = 0xC8;
constexpr int kArithmeticConditioning = 0xCC;
constexpr int kLastFrameMarker = 0xCF;
constexpr int kFirstRestart = 0xD0;
constexpr int kLastRestart = 0xD7;
constexpr int kTemporary = 0x01;
// A segment length counts its own two bytes.
constexpr int kLengthSize = 2;
// Precision, height, width and component count follow the length of a frame header.
constexpr int kFrameFields = 6;
constexpr int kComponentSpecSize = 3;

// The -1 for end of input lies outside 0 to 255, so it can match no marker and fails the range
// checks of the callers.
int readByte(std::istream &in)
{
    const int byte = in.get();
    return in ? byte : -1;
}

int readWord(std::istream &in)
{
    // Two statements fix the order of the reads, high byte first: 0x01 0x2C gives 300.
    const int high = readByte(in);
    const int low = readByte(in);
    return high < 0 || low < 0 ? -1 : (high << 8) | low;
}

bool isFrameMarker(int marker)
{
    return marker >= kBaseline && marker <= kLastFrameMarker && marker != kHuffmanTables && marker != kJpegExtension &&
           marker != kArithmeticConditioning;
}

bool standsAlone(int marker)
{
    return marker == kTemporary || (marker >= kFirstRestart && marker <= kLastRestart);
}

std::optional<JpegHeader> readFrame(std::istream &in, int length)
{
    JpegHeader header;
    header.precision = readByte(in);
    header.height = readWord(in);
    header.width = readWord(in);
    header.components = readByte(in);
    // The comparisons with 0 also catch the -1 of a failed read. The length must have room for the
    // component entries: three components need at least 2 + 6 + 9 = 17.
    if (header.precision <= 0 || header.height <= 0 || header.width <= 0 || header.components <= 0 ||
        length < kLengthSize + kFrameFields + kComponentSpecSize * header.components)
        return std::nullopt;
    return header;
}

} // namespace

std::optional<JpegHeader> ReadJpegHeader(std::istream &in)
{
    if (readByte(in) != kMarkerStart || readByte(in) != kStartOfImage)
        return std::nullopt;
    for (;;) {
        if (readByte(in) != kMarkerStart)
            return std::nullopt;
        int marker = readByte(in);
        while (marker == kMarkerStart) // fill bytes before the marker
            marker = readByte(in);
        // A zero byte after 0xFF is stuffing and not a marker. A scan or the end of the image
        // before a frame header leaves no size to find.
        if (marker < 0 || marker == 0 || marker == kStartOfImage || marker == kEndOfImage || marker == kStartOfScan)
            return std::nullopt;
        // These markers have no length field; reading one would swallow the start of the next
        // marker.
        if (standsAlone(marker))
            continue;
        const int length = readWord(in);
        if (length < kLengthSize)
            return std::nullopt;
        if (isFrameMarker(marker)) {
            // Baseline, extended sequential and progressive frames (0xC0 to 0xC2) are accepted;
            // lossless, hierarchical and arithmetic-coded ones are turned away.
            if (marker > kProgressive)
                return std::nullopt;
            return readFrame(in, length);
        }
        in.ignore(length - kLengthSize);
        // Running into the end while skipping sets only the end-of-file flag, which `!in` does not
        // see, so the count has to be compared as well.
        if (!in || in.gcount() != length - kLengthSize)
            return std::nullopt;
    }
}

std::optional<JpegHeader> ReadJpegFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return ReadJpegHeader(in);
}

} // namespace pdf
