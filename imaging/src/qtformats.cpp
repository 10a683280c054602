#include "imaging/src/qtformats.h"

#include "imaging/src/picturelimits.h"

#include <QBuffer>
#include <QImageReader>

#include <cstring>

namespace imaging {

namespace {

// Memory per pixel while Qt decodes: its own 32-bit image, the RGB copy, the bare picture and a mask.
constexpr int64_t kDecodeBytesPerPixel = 4 + 3 + 3 + 1;

constexpr uint32_t colourRef(QRgb rgb) { return uint32_t(qRed(rgb)) | uint32_t(qGreen(rgb)) << 8 | uint32_t(qBlue(rgb)) << 16; }

// The mask of an image with an alpha channel, 255 - alpha; null when every pixel is opaque (Qt gives
// TGA and other 24-bit files an alpha channel of their own).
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

uint16_t le16(const uchar *p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uchar *p) { return uint32_t(le16(p)) | uint32_t(le16(p + 2)) << 16; }

// Qt's BMP and GIF plugins give a picture with made-up rows when the file is cut short, so their
// files are first checked to hold all the data their headers describe.

// Run-length pixels (compression 1: 8 bits, 2: 4 bits) from at: true when the end-of-picture code
// comes before the bytes end.
bool completeRle(const uchar *p, size_t size, size_t at, bool fourBits)
{
    while (at + 2 <= size) {
        const uchar count = p[at], code = p[at + 1];
        at += 2;
        if (count > 0 || code == 0)
            continue; // a run, or the end of a row
        if (code == 1)
            return true;
        if (code == 2) {
            at += 2; // a move
            continue;
        }
        const size_t literal = fourBits ? (code + 1) / 2 : code;
        at += (literal + 1) & ~size_t(1);
    }
    return false;
}

bool completeBmp(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const size_t size = size_t(bytes.size());
    if (size < 26)
        return false;
    const size_t pixelsAt = le32(p + 10), infoSize = le32(p + 14);
    if (infoSize == 12) { // OS/2 core header
        const uint64_t stride = ((uint64_t(le16(p + 18)) * le16(p + 24) + 31) / 32) * 4;
        return size >= 26 && pixelsAt + stride * le16(p + 20) <= size;
    }
    if (size < 34)
        return false;
    const int64_t width = int32_t(le32(p + 18)), height = int32_t(le32(p + 22));
    const uint32_t bits = le16(p + 28), compression = le32(p + 30);
    if (compression == 1 || compression == 2)
        return completeRle(p, size, pixelsAt, compression == 2);
    const uint64_t stride = ((uint64_t(width < 0 ? -width : width) * bits + 31) / 32) * 4;
    return pixelsAt + stride * uint64_t(height < 0 ? -height : height) <= size;
}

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

// The first image of a GIF (the one Qt reads) is complete up to its last data sub-block.
bool completeGif(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const size_t size = size_t(bytes.size());
    constexpr size_t kScreen = 13;
    if (size < kScreen)
        return false;
    size_t at = kScreen + ((p[10] & 0x80) ? 3 * (size_t(2) << (p[10] & 7)) : 0);
    while (at < size) {
        if (p[at] == 0x21) { // extension: label, then sub-blocks
            at = at + 2 < size ? afterSubBlocks(p, size, at + 2) : 0;
        } else if (p[at] == 0x2C) { // image: descriptor, local colours, code size, data
            constexpr size_t kDescriptor = 10;
            if (at + kDescriptor >= size)
                return false;
            const uchar flags = p[at + 9];
            at += kDescriptor + ((flags & 0x80) ? 3 * (size_t(2) << (flags & 7)) : 0) + 1;
            return afterSubBlocks(p, size, at) != 0;
        } else {
            return false;
        }
        if (at == 0)
            return false;
    }
    return false;
}

// The first icon of an ICO (the one Qt reads) lies within the file: Qt's plugin allocates the byte
// count its directory entry declares before it reads, however large.
bool completeIco(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const size_t size = size_t(bytes.size());
    constexpr size_t kHeader = 6, kEntry = 16;
    if (size < kHeader + kEntry || le16(p + 4) == 0)
        return false;
    const uint64_t length = le32(p + kHeader + 8), offset = le32(p + kHeader + 12);
    return offset + length <= size;
}

bool complete(const QByteArray &bytes, const char *format)
{
    if (std::strcmp(format, "bmp") == 0)
        return completeBmp(bytes);
    if (std::strcmp(format, "gif") == 0)
        return completeGif(bytes);
    if (std::strcmp(format, "ico") == 0)
        return completeIco(bytes);
    return true;
}

} // namespace

bool decodeWithQt(const QByteArray &bytes, const char *format, ColourMode mode, Picture &out)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || !complete(bytes, format) ||
        !withinPictureLimits(size.width(), size.height(), int64_t(size.width()) * size.height() * kDecodeBytesPerPixel))
        return false;
    QImage image;
    if (!reader.read(&image) || image.size() != size)
        return false;
    // Some plugins (ICO) premultiply: the colours come back as near as the alpha lets them.
    if (image.format() == QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32);
    Picture picture = pictureFromImage(image, mode);
    takeTransparency(image, format, picture);
    out = std::move(picture);
    return true;
}

bool looksLikeTga(const QByteArray &bytes)
{
    constexpr int kHeaderBytes = 18;
    if (bytes.size() < kHeaderBytes)
        return false;
    const auto *h = reinterpret_cast<const uchar *>(bytes.constData());
    const int mapType = h[1], imageType = h[2], depth = h[16];
    const bool knownType = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 ||
                           imageType == 10 || imageType == 11;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    return mapType <= 1 && knownType && knownDepth && le16(h + 12) > 0 && le16(h + 14) > 0;
}

} // namespace imaging
