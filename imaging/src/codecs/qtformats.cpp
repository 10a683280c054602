#include "imaging/src/codecs/qtformats.h"

#include "imaging/src/codecs/picturelimits.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <vector>

namespace imaging {

namespace {

constexpr uint32_t colourRef(QRgb rgb)
{
    return uint32_t(qRed(rgb)) | uint32_t(qGreen(rgb)) << 8 | uint32_t(qBlue(rgb)) << 16;
}

// The mask of an image with an alpha channel, 255 - alpha; null when every pixel is opaque (an alpha
// channel says what a pixel may be, not that any is transparent).
QImage maskOfAlpha(const QImage &argb)
{
    QImage mask(argb.size(), QImage::Format_Grayscale8);
    if (mask.isNull())
        throw std::bad_alloc();
    bool anyTransparent = false;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uchar *to = mask.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            to[x] = uchar(255 - qAlpha(from[x]));
            anyTransparent |= to[x] != 0;
        }
    }
    return anyTransparent ? mask : QImage();
}

// A GIF's transparent index shows as pixels of alpha 0 that all share one colour, every other pixel
// opaque: that colour is the key.
bool singleKeyColour(const QImage &argb, const QImage &mask, QRgb &key)
{
    bool found = false;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        const uchar *m = mask.constScanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            if (m[x] == 0)
                continue;
            const QRgb rgb = from[x] & 0xFFFFFF;
            if (m[x] != 255 || (found && rgb != key))
                return false;
            key = rgb;
            found = true;
        }
    }
    return found;
}

void takeTransparency(const QImage &image, const char *format, Picture &picture)
{
    if (!image.hasAlphaChannel())
        return;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const QImage mask = maskOfAlpha(argb);
    if (mask.isNull())
        return;
    picture.mask = mask;
    picture.transparency.mask = mask;
    QRgb key = 0;
    if (std::strcmp(format, "gif") == 0 && singleKeyColour(argb, mask, key)) {
        picture.transparency.kind = 2;
        picture.transparency.colour = colourRef(key);
    } else {
        picture.transparency.kind = 3;
    }
}

uint32_t le16(const uchar *p)
{
    return uint32_t(p[0] | p[1] << 8);
}
uint32_t le24(const uchar *p)
{
    return le16(p) | uint32_t(p[2]) << 16;
}
uint32_t le32(const uchar *p)
{
    return le16(p) | le16(p + 2) << 16;
}
uint32_t be32(const uchar *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The size a plugin's decoder allocates, grown to cover each size it is given.
struct Allocation {
    int64_t width = 0, height = 0;
    void cover(int64_t w, int64_t h)
    {
        width = std::max(width, w);
        height = std::max(height, h);
    }
    bool withinLimits() const { return withinPictureLimitsPerPixel(width, height, kDecodeBytesPerPixel); }
};

// Sub-blocks from at up to their empty terminator; the offset after it, or 0 when the bytes end first.
size_t afterSubBlocks(const uchar *p, size_t size, size_t at)
{
    while (at < size) {
        if (p[at] == 0)
            return at + 1;
        at += 1 + p[at];
    }
    return 0;
}

// Runs the LZW codes of a GIF image's data sub-blocks (from at, the minimum code size byte) as a
// decoder would: true when they make at least pixels pixels and use no code the table does not hold
// yet. This is where damaged data shows; Qt's plugin would draw it.
bool gifDataWhole(const uchar *p, size_t size, size_t at, int64_t pixels)
{
    constexpr int kMaxCodeBits = 12, kTableSize = 1 << kMaxCodeBits;
    const int minimum = p[at++];
    if (minimum < 1 || minimum > kMaxCodeBits - 1)
        return false;
    const int clear = 1 << minimum, end = clear + 1;
    std::vector<int32_t> lengths(kTableSize, 1);
    int bits = minimum + 1, next = end + 1, previous = -1;
    int64_t made = 0;
    uint32_t buffer = 0;
    int buffered = 0;
    while (at < size && p[at] != 0) {
        const size_t blockEnd = at + 1 + p[at];
        if (blockEnd > size)
            return false;
        for (++at; at < blockEnd; ++at) {
            buffer |= uint32_t(p[at]) << buffered;
            buffered += 8;
            while (buffered >= bits) {
                const int code = int(buffer & ((1u << bits) - 1));
                buffer >>= bits;
                buffered -= bits;
                if (code == clear) {
                    bits = minimum + 1;
                    next = end + 1;
                    previous = -1;
                    continue;
                }
                if (code == end)
                    return made >= pixels;
                if (previous < 0) {
                    if (code > clear)
                        return false;
                    made += 1;
                } else {
                    if (code > next || (code == next && next >= kTableSize))
                        return false;
                    const int32_t length = code == next ? lengths[size_t(previous)] + 1 : lengths[size_t(code)];
                    made += length;
                    if (next < kTableSize)
                        lengths[size_t(next++)] = lengths[size_t(previous)] + 1;
                    if (next == (1 << bits) && bits < kMaxCodeBits)
                        ++bits;
                }
                previous = code;
            }
        }
    }
    // Data that stops without its end code is whole only when every pixel came.
    return at < size && made >= pixels;
}

// A GIF whose logical screen and every frame are within the limits (Qt's decoder allocates the screen,
// grown to any frame that reaches past it), whose first frame, the picture, has the screen's size (Qt
// draws it onto the whole screen: a screen far larger than the frame is a bomb, not a picture), and
// whose first frame's data is whole.
bool gifWithinLimitsAndWhole(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const size_t size = size_t(bytes.size());
    constexpr size_t kScreen = 13, kDescriptor = 10;
    if (size < kScreen)
        return false;
    Allocation allocation;
    allocation.cover(le16(p + 6), le16(p + 8));
    size_t at = kScreen + ((p[10] & 0x80) ? 3 * (size_t(2) << (p[10] & 7)) : 0);
    bool first = true;
    while (at < size && p[at] != 0x3B) { // up to the trailer
        if (p[at] == 0x21) {             // extension: label, then sub-blocks
            at = at + 2 < size ? afterSubBlocks(p, size, at + 2) : 0;
        } else if (p[at] == 0x2C) { // image: descriptor, local colours, code size, data
            if (at + kDescriptor >= size)
                return false;
            const int64_t left = le16(p + at + 1), top = le16(p + at + 3);
            const int64_t width = le16(p + at + 5), height = le16(p + at + 7);
            if (first && (width != le16(p + 6) || height != le16(p + 8)))
                return false;
            allocation.cover(left + width, top + height);
            if (!allocation.withinLimits())
                return false;
            const uchar flags = p[at + 9];
            at += kDescriptor + ((flags & 0x80) ? 3 * (size_t(2) << (flags & 7)) : 0);
            if (at >= size || (first && !gifDataWhole(p, size, at, width * height)))
                return false;
            first = false;
            at = afterSubBlocks(p, size, at + 1);
        } else {
            break; // past what a decoder reads
        }
        if (at == 0)
            return !first; // frames after the first may be cut: Qt reads only the first
    }
    return !first && allocation.withinLimits();
}

// Every icon of an ICO lies within the file (Qt's plugin allocates the byte count its directory
// entry declares before it reads), and the size each icon's own header declares, a BMP header's or a
// PNG's, is within the limits: that is what the plugin allocates, whatever the directory says.
bool icoWithinLimitsAndWhole(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const size_t size = size_t(bytes.size());
    constexpr size_t kHeader = 6, kEntry = 16, kBmpHeader = 40, kPngSize = 16;
    const size_t count = size >= kHeader ? le16(p + 4) : 0;
    if (count == 0 || size < kHeader + kEntry * count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        const uchar *e = p + kHeader + kEntry * i;
        const uint64_t length = le32(e + 8), offset = le32(e + 12);
        if (offset + length > size)
            return false;
        const uchar *icon = p + offset;
        Allocation allocation;
        if (length >= kPngSize + 8 && std::memcmp(icon, "\x89PNG", 4) == 0)
            allocation.cover(be32(icon + kPngSize), be32(icon + kPngSize + 4));
        else if (length >= kBmpHeader)
            allocation.cover(int32_t(le32(icon + 4)), int64_t(int32_t(le32(icon + 8))) / 2); // colour and mask
        if (!allocation.withinLimits())
            return false;
    }
    return true;
}

// A WebP whose canvas (an extended file's VP8X) and image (the VP8 or VP8L bitstream's frame header)
// are within the limits.
bool webpWithinLimits(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const size_t size = size_t(bytes.size());
    constexpr size_t kRiffHeader = 12, kChunkHeader = 8;
    Allocation allocation;
    bool image = false;
    for (size_t at = kRiffHeader; at + kChunkHeader <= size && !image;) {
        const uchar *tag = p + at, *data = p + at + kChunkHeader;
        const size_t length = le32(tag + 4), available = size - at - kChunkHeader;
        if (std::memcmp(tag, "VP8X", 4) == 0 && available >= 10) {
            allocation.cover(int64_t(le24(data + 4)) + 1, int64_t(le24(data + 7)) + 1);
        } else if (std::memcmp(tag, "VP8 ", 4) == 0 && available >= 10) {
            allocation.cover(le16(data + 6) & 0x3FFF, le16(data + 8) & 0x3FFF);
            image = true;
        } else if (std::memcmp(tag, "VP8L", 4) == 0 && available >= 5) {
            const uint32_t bits = le32(data + 1);
            allocation.cover(int64_t(bits & 0x3FFF) + 1, int64_t(bits >> 14 & 0x3FFF) + 1);
            image = true;
        } else if (std::memcmp(tag, "ANMF", 4) == 0) {
            image = true; // frames lie within the canvas
        }
        if (length > available)
            break;
        at += kChunkHeader + length + (length & 1);
    }
    return allocation.width > 0 && allocation.withinLimits();
}

// Whether the sizes the plugin will allocate are known and within the limits, and the data it reads
// whole; a format without a check of its own is never handed to a plugin.
bool fitForPlugin(const QByteArray &bytes, const char *format)
{
    if (std::strcmp(format, "gif") == 0)
        return gifWithinLimitsAndWhole(bytes);
    if (std::strcmp(format, "ico") == 0)
        return icoWithinLimitsAndWhole(bytes);
    if (std::strcmp(format, "webp") == 0)
        return webpWithinLimits(bytes);
    return false;
}

} // namespace

Picture pictureOfDecodedImage(QImage image, const char *format, ColourMode mode)
{
    // Some plugins (ICO) premultiply: the colours come back as near as the alpha lets them.
    if (image.format() == QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32);
    Picture picture = pictureFromImage(image, mode);
    takeTransparency(image, format, picture);
    return picture;
}

bool decodeWithQt(const QByteArray &bytes, const char *format, ColourMode mode, Picture &out)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    if (!fitForPlugin(bytes, format))
        return false;
    const QSize size = reader.size();
    if (!size.isValid())
        return false;
    QImage image;
    if (!reader.read(&image) || image.size() != size)
        return false;
    out = pictureOfDecodedImage(std::move(image), format, mode);
    return true;
}

} // namespace imaging
