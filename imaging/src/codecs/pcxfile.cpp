/*
 * Turns PCX bytes into pictures and pictures into PCX bytes, and finds size and greyness from a
 * file's two ends without expanding its pixels. Reading and probing both start at looksLikePcx,
 * which must pass before PcxHeader's figures serve as sizes or offsets, and both then check the
 * picture limits. Decoding expands one scan line with all its planes into a reused buffer, then
 * picks indices or RGB bytes out of it. Encoding goes the other way, splitting pixels into planes
 * and run-length encoding each plane on its own into a PieceBuffer over the sink.
 */
#include "imaging/src/codecs/pcxfile.h"

#include "imaging/include/hvz/bitmapfile.h"
#include "imaging/src/codecs/picturelimits.h"
#include "imaging/src/codecs/qtformats.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace imaging {

namespace {

constexpr int kHeaderBytes = 128;
constexpr uchar kMaker = 0x0A;
constexpr uchar kRunLengthEncoding = 1;
constexpr uchar kLatestVersion = 5;
constexpr uchar kPaletteMarker = 0x0C;
// A byte of this value or above starts a run; its low bits count the repeats.
constexpr uchar kRunFlag = 0xC0;
// Both the mask for a run's count and its upper limit, since the count has only the six bits below
// the flag.
constexpr uchar kLongestRun = 0x3F;
constexpr int kHeaderColours = 16;
constexpr uint16_t kColourPaletteInfo = 1, kGreyPaletteInfo = 2;
constexpr uint32_t kLargestDpi = 0xFFFF;

// Offsets of the header's fields.
enum : int {
    kVersionField = 1,
    kEncoding = 2,
    kBitsPerPixel = 3,
    // Four 16-bit words: left, top, right, bottom.
    kWindow = 4,
    kDpi = 12,
    kHeaderPalette = 16,
    kPlanes = 65,
    kBytesPerLine = 66,
    kPaletteInfo = 68,
};

int word16(const uchar *p)
{
    return qFromLittleEndian<quint16>(p);
}

struct PcxHeader {
    int version, encoding, bits, planes, bytesPerLine;
    int64_t width, height;
    int dpiX, dpiY;

    // Reads fixed offsets without a size check, so the caller must already hold kHeaderBytes
    // bytes. The window's corners are inclusive: left 0 and right 639 give a width of 640. A
    // reversed window gives zero or less, which readable refuses.
    explicit PcxHeader(const uchar *h)
        : version(h[kVersionField]), encoding(h[kEncoding]), bits(h[kBitsPerPixel]), planes(h[kPlanes]),
          bytesPerLine(word16(h + kBytesPerLine)), width(int64_t(word16(h + kWindow + 4)) - word16(h + kWindow) + 1),
          height(int64_t(word16(h + kWindow + 6)) - word16(h + kWindow + 2) + 1), dpiX(word16(h + kDpi)),
          dpiY(word16(h + kDpi + 2))
    {
    }
    // Among the layouts knownLayout accepts, only 8 bits in 3 planes is not paletted.
    bool paletted() const { return planes == 1 || bits == 1; }
    int lineBytes() const { return bytesPerLine * planes; }
};

bool knownVersion(int version)
{
    return version == 0 || version == 2 || version == 3 || version == 4 || version == kLatestVersion;
}

bool knownLayout(int bits, int planes)
{
    return (bits == 1 && (planes == 1 || planes == 4)) || (bits == 4 && planes == 1) ||
           (bits == 8 && (planes == 1 || planes == 3));
}

bool readable(const PcxHeader &h)
{
    // The line length test is per plane and keeps later pixel reads inside the line buffer: 10
    // pixels of 1 bit need 2 bytes (16 >= 10), and 1 byte is refused (8 < 10).
    return knownVersion(h.version) && h.encoding == kRunLengthEncoding && knownLayout(h.bits, h.planes) &&
           h.width >= 1 && h.height >= 1 && int64_t(h.bytesPerLine) * 8 >= h.width * h.bits;
}

// Whether a 256-colour file ends in its colour table: its marker, with room for the header before it.
bool hasTrailingPalette(const uchar *p, size_t size)
{
    return size >= size_t(kHeaderBytes + kPcxTrailingPaletteBytes) &&
           p[size - kPcxTrailingPaletteBytes] == kPaletteMarker;
}

// The colours of the file's indices: black and white, the header's 16, the trailing 256 or grey levels.
QVector<QRgb> colourTable(const PcxHeader &h, const uchar *p, size_t size)
{
    QVector<QRgb> table;
    if (h.bits == 1 && h.planes == 1)
        return {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    // True for both 16-colour layouts, 1 bit in 4 planes and 4 bits in 1 plane.
    if (h.bits * h.planes == 4) {
        for (int i = 0; i < kHeaderColours; ++i) {
            const uchar *c = p + kHeaderPalette + 3 * i;
            table.append(qRgb(c[0], c[1], c[2]));
        }
        return table;
    }
    if (hasTrailingPalette(p, size)) {
        const uchar *c = p + size - kPcxTrailingPaletteBytes + 1;
        for (int i = 0; i < 256; ++i, c += 3)
            table.append(qRgb(c[0], c[1], c[2]));
        return table;
    }
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, i, i));
    return table;
}

// Expands one scan line (every plane) of run-length data from at; false when a run would pass the end
// of the line or the data ends first.
bool decodeLine(const uchar *p, size_t end, size_t &at, uchar *line, size_t lineBytes)
{
    // at carries over from one line to the next, while done restarts at zero, so each line has to
    // be filled exactly.
    for (size_t done = 0; done < lineBytes;) {
        if (at >= end)
            return false;
        uchar value = p[at++];
        size_t count = 1;
        if (value >= kRunFlag) {
            if (at >= end)
                return false;
            // 0xC5 repeats the next byte 5 times. A count of 0 (0xC0) writes nothing but still
            // uses up its value byte, so the loop moves on and ends with the data.
            count = value & kLongestRun;
            value = p[at++];
            // Must come before the memset, which would otherwise write past the buffer. done is
            // below lineBytes here, so the subtraction cannot wrap.
            if (count > lineBytes - done)
                return false;
        }
        std::memset(line + done, value, count);
        done += count;
    }
    return true;
}

// The picture's index of pixel x of a paletted line.
uchar indexAt(const PcxHeader &h, const uchar *line, int64_t x)
{
    if (h.bits == 8)
        return line[x];
    // The left pixel of each pair is in the high four bits.
    if (h.bits == 4)
        return uchar(x % 2 ? line[x / 2] & 0x0F : line[x / 2] >> 4);
    // The leftmost pixel is the highest bit: x = 10 tests 0x20 in byte 1. Each plane gives one bit
    // of the index, so a pixel set in planes 0 and 2 has index 5.
    const uchar bit = uchar(0x80 >> (x % 8));
    uchar index = 0;
    for (int plane = 0; plane < h.planes; ++plane)
        if (line[size_t(plane) * size_t(h.bytesPerLine) + size_t(x / 8)] & bit)
            index |= uchar(1 << plane);
    return index;
}

// Appends one line of bytes run-length encoded; runs never pass the end of the bytes. A single byte
// below the run flag stands for itself; the test of the next byte is the only branch on the data.
uchar *encodeLine(const uchar *line, size_t n, uchar *to)
{
    for (size_t i = 0; i < n;) {
        const uchar value = line[i];
        if (i + 1 < n && line[i + 1] == value) {
            size_t run = 2;
            // Longer repeats are split: 100 equal bytes become a run of 63 (0xFF) and one of 37
            // (0xE5).
            while (i + run < n && run < kLongestRun && line[i + run] == value)
                ++run;
            *to++ = uchar(kRunFlag | run);
            *to++ = value;
            i += run;
            continue;
        }
        *to = uchar(kRunFlag | 1);
        // The run byte just written is kept only when the value would itself read as a run;
        // otherwise the value overwrites it. So 0x41 is written as is, and 0xC8 as 0xC1 0xC8.
        to += value >= kRunFlag;
        *to++ = value;
        ++i;
    }
    return to;
}

void putLe16(uchar *to, uint32_t value)
{
    qToLittleEndian<quint16>(quint16(value), to);
}

uint32_t pcxDpi(uint32_t dpi1000)
{
    // Rounds thousandths to the nearest whole dpi, 95600 to 96, and caps the result so that
    // putLe16 does not cut off high bits.
    return std::min((dpi1000 + 500) / 1000, kLargestDpi);
}

} // namespace

bool looksLikePcx(const QByteArray &bytes)
{
    // The size test has to stay first, because PcxHeader reads the header's fields
    // unconditionally.
    return bytes.size() >= kHeaderBytes && uchar(bytes[0]) == kMaker &&
           readable(PcxHeader(reinterpret_cast<const uchar *>(bytes.constData())));
}

bool decodePcx(const QByteArray &bytes, ColourMode mode, Picture &out)
{
    if (!looksLikePcx(bytes))
        return false;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const size_t size = size_t(bytes.size());
    const PcxHeader h(p);
    if (!withinPictureLimitsPerPixel(h.width, h.height, kDecodeBytesPerPixel))
        return false;
    const bool table = h.paletted();
    // The pixels end where a 256-colour table begins.
    const size_t end =
        h.bits == 8 && h.planes == 1 && hasTrailingPalette(p, size) ? size - kPcxTrailingPaletteBytes : size;
    QImage image(int(h.width), int(h.height), table ? QImage::Format_Indexed8 : QImage::Format_RGB888);
    // QImage reports a failed allocation as a null image.
    if (image.isNull())
        throw std::bad_alloc();
    if (table)
        image.setColorTable(colourTable(h, p, size));
    std::vector<uchar> line(size_t(h.lineBytes()));
    size_t at = kHeaderBytes;
    for (int y = 0; y < image.height(); ++y) {
        // out is assigned only after the last line, so a failure here leaves it untouched.
        if (!decodeLine(p, end, at, line.data(), line.size()))
            return false;
        uchar *to = image.scanLine(y);
        if (table) {
            for (int64_t x = 0; x < h.width; ++x)
                to[x] = indexAt(h, line.data(), x);
            continue;
        }
        // Gathers each pixel from three planes lying bytesPerLine apart: with 4 bytes per line,
        // pixel 1 comes from bytes 1, 5 and 9. Padding after the width is skipped.
        for (int64_t x = 0; x < h.width; ++x)
            for (int c = 0; c < 3; ++c)
                to[3 * x + c] = line[size_t(c) * size_t(h.bytesPerLine) + size_t(x)];
    }
    image.setDotsPerMeterX(h.dpiX > 0 ? dotsPerMeter(uint32_t(h.dpiX) * 1000) : 0);
    image.setDotsPerMeterY(h.dpiY > 0 ? dotsPerMeter(uint32_t(h.dpiY) * 1000) : 0);
    out = pictureOfDecodedImage(std::move(image), "pcx", mode);
    return true;
}

bool probePcx(const QByteArray &head, const QByteArray &tail, PictureProbe &out)
{
    if (!looksLikePcx(head))
        return false;
    const PcxHeader h(reinterpret_cast<const uchar *>(head.constData()));
    if (!withinPictureLimitsPerPixel(h.width, h.height, kDecodeBytesPerPixel))
        return false;
    PictureProbe probe;
    probe.format = BITMAP_FILE_PCX;
    // Black and white counts as grey; the 16-colour layouts are reported as 24 bits without
    // looking at their palette.
    bool grey = h.bits == 1 && h.planes == 1;
    if (h.bits == 8 && h.planes == 1) {
        // Grey levels unless the table at the end holds a colour.
        const auto *t = reinterpret_cast<const uchar *>(tail.constData());
        // The size is compared before the marker is read, so a short or empty tail counts as
        // having no table, which leaves the picture grey.
        const bool palette = tail.size() == kPcxTrailingPaletteBytes && t[0] == kPaletteMarker;
        grey = true;
        // Stops at the first coloured entry, and counts entries even if no pixel uses them.
        for (int i = 0; palette && grey && i < 256; ++i) {
            const uchar *c = t + 1 + 3 * i;
            grey = c[0] == c[1] && c[1] == c[2];
        }
    }
    probe.bits = grey ? 8 : 24;
    probe.images.push_back(QSize(int(h.width), int(h.height)));
    out = std::move(probe);
    return true;
}

void encodePcx(const Picture &picture, bool grey, const ByteSink &sink)
{
    const int width = picture.width(), height = picture.height();
    const int planes = grey ? 1 : 3;
    // Lines hold an even number of bytes.
    const size_t bytesPerLine = size_t(width) + size_t(width % 2);
    // Starts zeroed, so the window's left and top stay 0 and the header palette stays black.
    std::array<uchar, kHeaderBytes> header{};
    header[0] = kMaker;
    header[kVersionField] = kLatestVersion;
    header[kEncoding] = kRunLengthEncoding;
    header[kBitsPerPixel] = 8;
    // The inclusive right edge, the reverse of PcxHeader's + 1: a width of 640 is stored as 639.
    putLe16(header.data() + kWindow + 4, uint32_t(width - 1));
    putLe16(header.data() + kWindow + 6, uint32_t(height - 1));
    putLe16(header.data() + kDpi, pcxDpi(picture.dpiX1000));
    putLe16(header.data() + kDpi + 2, pcxDpi(picture.dpiY1000));
    header[kPlanes] = uchar(planes);
    putLe16(header.data() + kBytesPerLine, uint32_t(bytesPerLine));
    putLe16(header.data() + kPaletteInfo, grey ? kGreyPaletteInfo : kColourPaletteInfo);

    PieceBuffer pieces(sink);
    std::memcpy(pieces.room(kHeaderBytes), header.data(), kHeaderBytes);
    pieces.made(kHeaderBytes);
    // The planes of a line side by side, each padded; a line encoded takes at most twice its bytes.
    std::vector<uchar> lines(size_t(planes) * bytesPerLine, 0);
    // With an odd width the pad byte of each plane is never written below and keeps its initial
    // zero: width 5 leaves bytes 5, 11 and 17 alone.
    for (int y = 0; y < height; ++y) {
        const uchar *rgb = picture.pixels.constScanLine(y);
        if (!grey) {
            uchar *r = lines.data(), *g = r + bytesPerLine, *b = g + bytesPerLine;
            for (int x = 0; x < width; ++x, rgb += 3) {
                r[x] = rgb[0];
                g[x] = rgb[1];
                b[x] = rgb[2];
            }
        } else if (picture.grey) {
            // A picture marked grey needs no luma; its first channel is taken as the level.
            for (int x = 0; x < width; ++x, rgb += 3)
                lines[size_t(x)] = rgb[0];
        } else {
            for (int x = 0; x < width; ++x, rgb += 3)
                lines[size_t(x)] = luma(rgb);
        }
        // Runs never pass from one plane into the next.
        uchar *const from = pieces.room(2 * lines.size());
        uchar *to = from;
        for (int plane = 0; plane < planes; ++plane)
            to = encodeLine(lines.data() + size_t(plane) * bytesPerLine, bytesPerLine, to);
        // room was asked for the worst case; only the bytes really encoded are counted.
        pieces.made(size_t(to - from));
    }
    if (grey) {
        uchar *to = pieces.room(kPcxTrailingPaletteBytes);
        *to++ = kPaletteMarker;
        // Entry i is the grey level i, so the plane's bytes serve directly as indices. The table
        // has to be the last thing written, as decodePcx looks for its marker 769 bytes before the
        // end.
        for (int i = 0; i < 256; ++i, to += 3)
            to[0] = to[1] = to[2] = uchar(i);
        pieces.made(kPcxTrailingPaletteBytes);
    }
    pieces.flush();
}

} // namespace imaging
