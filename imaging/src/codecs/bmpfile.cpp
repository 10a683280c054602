#include "imaging/src/codecs/bmpfile.h"

#include "imaging/include/hvz/bitmap.h"
#include "imaging/src/codecs/picturelimits.h"
#include "imaging/src/codecs/qtformats.h"

#include "platform/graphics/dc.h"
#include "platform/hugepages.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

#include <algorithm>

#include <cstdlib>
#include <cstring>

namespace imaging {

namespace {

constexpr size_t kFileHeader = 14;
constexpr uint32_t kCoreHeader = 12, kInfoHeader = 40, kMaxHeader = 124;
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

uint32_t le16(const uchar *p)
{
    return qFromLittleEndian<quint16>(p);
}
uint32_t le32(const uchar *p)
{
    return qFromLittleEndian<quint32>(p);
}

// One channel of a bit-field pixel: its mask, where it starts, and the largest value it holds.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    explicit Channel(uint32_t m = 0) : mask(m)
    {
        if (!mask)
            return;
        while (!((mask >> shift) & 1))
            ++shift;
        max = mask >> shift;
    }
    // Widened to 8 bits as PIL widens it: v * 255 / max, rounded down.
    int operator()(uint32_t pixel) const { return max ? int(uint64_t((pixel & mask) >> shift) * 255 / max) : 0; }
};

// What the headers say.
struct Layout {
    int64_t width = 0, height = 0; // height below 0: top-down
    uint32_t bits = 0, compression = kRgb;
    uint32_t masks[4] = {}; // red, green, blue, alpha
    QVector<QRgb> palette;
    size_t pixelsAt = 0;
    int dpmX = 0, dpmY = 0;
};

// Where the bytes come from: a file, whose file header says where the rows begin, or a packed DIB
// (no file header, the rows right after the colour table).
enum class Source { File, PackedDib };

bool readLayout(const uchar *p, size_t size, Source source, Layout &l)
{
    const size_t fileHeader = source == Source::File ? kFileHeader : 0;
    if (size < fileHeader + 4)
        return false;
    const uint32_t header = le32(p + fileHeader);
    const bool core = header == kCoreHeader;
    if (core ? source == Source::PackedDib : header < kInfoHeader || header > kMaxHeader)
        return false;
    const size_t afterHeader = fileHeader + header;
    if (afterHeader > size)
        return false;
    const uchar *h = p + fileHeader;
    if (core) {
        l.width = le16(h + 4);
        l.height = le16(h + 6);
        l.bits = le16(h + 10);
    } else {
        l.width = int32_t(le32(h + 4));
        l.height = int32_t(le32(h + 8));
        l.bits = le16(h + 14);
        l.compression = le32(h + 16);
        l.dpmX = int(le32(h + 24));
        l.dpmY = int(le32(h + 28));
    }
    size_t at = afterHeader;
    // Bit fields: in the header from 52 bytes on (alpha from 56), else right after a 40-byte one.
    if (l.compression == kBitFields || l.compression == kAlphaBitFields) {
        const size_t count = l.compression == kAlphaBitFields ? 4 : 3;
        const uchar *masks = h + kInfoHeader;
        if (header == kInfoHeader) {
            if (at + 4 * count > size)
                return false;
            at += 4 * count;
        } else if (header < kInfoHeader + 4 * count) {
            return false;
        }
        for (size_t i = 0; i < count; ++i)
            l.masks[i] = le32(masks + 4 * i);
        if (header >= kInfoHeader + 16)
            l.masks[3] = le32(masks + 12);
    } else if (l.compression == kRgb && (l.bits == 16 || l.bits == 24 || l.bits == 32)) {
        const bool five = l.bits == 16;
        l.masks[0] = five ? 0x7C00 : 0xFF0000;
        l.masks[1] = five ? 0x03E0 : 0x00FF00;
        l.masks[2] = five ? 0x001F : 0x0000FF; // 32 bits: the fourth byte is left over, as PIL reads it
    }
    const uint32_t used = core ? 0 : le32(h + 32);
    if (l.bits <= 8) {
        // A packed DIB's rows start after the table its header declares, which must fit the bits.
        if (source == Source::PackedDib && used > (1u << l.bits))
            return false;
        const size_t entryBytes = core ? 3 : 4;
        const size_t count = used && used <= (1u << l.bits) ? used : size_t(1) << l.bits;
        if (at + entryBytes * count > size)
            return false;
        for (size_t i = 0; i < count; ++i) {
            const uchar *e = p + at + entryBytes * i;
            l.palette.append(qRgb(e[2], e[1], e[0]));
        }
        at += entryBytes * count;
    } else {
        at += 4 * uint64_t(used); // a table that only suggests colours; 64 bits, checked below
    }
    l.pixelsAt = source == Source::File ? le32(p + 10) : at;
    return l.pixelsAt <= size;
}

bool plausible(const Layout &l)
{
    const bool rle = l.compression == kRle8 || l.compression == kRle4;
    switch (l.bits) {
    case 1:
    case 24:
        if (l.compression != kRgb)
            return false;
        break;
    case 4:
    case 8:
        if (l.compression != kRgb && l.compression != (l.bits == 8 ? kRle8 : kRle4))
            return false;
        break;
    case 16:
    case 32:
        if (l.compression != kRgb && l.compression != kBitFields && l.compression != kAlphaBitFields)
            return false;
        if (!l.masks[0] && !l.masks[1] && !l.masks[2])
            return false;
        break;
    default:
        return false;
    }
    // RLE rows run from the bottom only.
    return l.width > 0 && l.height != 0 && !(rle && l.height < 0);
}

// Uncompressed rows: palette indices into an Indexed8 image, other pixels into an RGB32 or ARGB32 one.
bool readRows(const uchar *p, size_t size, const Layout &l, QImage &image)
{
    const int64_t height = std::abs(l.height);
    const uint64_t stride = (uint64_t(l.width) * l.bits + 31) / 32 * 4;
    if (l.pixelsAt + stride * uint64_t(height) > size)
        return false;
    const Channel red(l.masks[0]), green(l.masks[1]), blue(l.masks[2]), alpha(l.masks[3]);
    for (int64_t row = 0; row < height; ++row) {
        const uchar *from = p + l.pixelsAt + stride * uint64_t(row);
        const int64_t y = l.height < 0 ? row : height - 1 - row;
        uchar *indices = image.scanLine(int(y));
        QRgb *to = reinterpret_cast<QRgb *>(indices);
        for (int64_t x = 0; x < l.width; ++x) {
            if (l.bits <= 8) {
                const int64_t bit = x * l.bits;
                indices[x] = uchar((from[bit / 8] >> (8 - l.bits - bit % 8)) & ((1u << l.bits) - 1));
                continue;
            }
            const uchar *q = from + x * (l.bits / 8);
            const uint32_t pixel = l.bits == 16   ? le16(q)
                                   : l.bits == 24 ? uint32_t(q[0] | q[1] << 8 | q[2] << 16)
                                                  : le32(q);
            to[x] = qRgba(red(pixel), green(pixel), blue(pixel), l.masks[3] ? alpha(pixel) : 255);
        }
    }
    return true;
}

// Run-length palette indices; the bytes must reach the end-of-picture code (or the last row) before they end.
bool readRuns(const uchar *p, size_t size, const Layout &l, QImage &image)
{
    const bool four = l.compression == kRle4;
    const int64_t height = l.height;
    image.fill(0);
    int64_t x = 0, row = 0;
    auto put = [&](uint32_t index) {
        if (x < l.width && row < height)
            image.scanLine(int(height - 1 - row))[x] = uchar(index);
        ++x;
    };
    size_t at = l.pixelsAt;
    while (at + 2 <= size) {
        const uchar count = p[at], code = p[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(four ? (i % 2 ? code & 15 : code >> 4) : code);
            continue;
        }
        if (code == 0) { // end of row
            x = 0;
            if (++row >= height)
                return true;
        } else if (code == 1) { // end of picture
            return true;
        } else if (code == 2) { // move right and up
            if (at + 2 > size)
                return false;
            x += p[at];
            row += p[at + 1];
            at += 2;
            if (row >= height)
                return true;
        } else { // literal pixels, padded to a 16-bit boundary
            const size_t bytes = four ? (code + 1) / 2 : code;
            if (at + bytes > size)
                return false;
            for (int i = 0; i < code; ++i)
                put(four ? (i % 2 ? p[at + size_t(i) / 2] & 15 : p[at + size_t(i) / 2] >> 4) : p[at + size_t(i)]);
            at += (bytes + 1) & ~size_t(1);
        }
    }
    return false;
}

// 24-bit rows with the usual channel order, which the printing and clipboard hand-overs use and whose
// pictures can be as large as a page at print resolution: read straight into the picture's pixels.
bool isPlainRgb(const Layout &l)
{
    return l.bits == 24 && l.masks[0] == 0xFF0000 && l.masks[1] == 0x00FF00 && l.masks[2] == 0x0000FF &&
           !l.masks[3];
}

bool readPlainRgb(const uchar *p, size_t size, const Layout &l, ColourMode mode, Picture &out)
{
    const int64_t height = std::abs(l.height);
    const uint64_t stride = (uint64_t(l.width) * 3 + 3) / 4 * 4;
    if (l.pixelsAt + stride * uint64_t(height) > size)
        return false;
    QImage pixels(int(l.width), int(height), QImage::Format_RGB888);
    if (pixels.isNull())
        throw std::bad_alloc();
    AdviseHugePages(pixels.bits(), size_t(pixels.sizeInBytes()));
    for (int64_t row = 0; row < height; ++row) {
        const uchar *from = p + l.pixelsAt + stride * uint64_t(row);
        uchar *to = pixels.scanLine(int(l.height < 0 ? row : height - 1 - row));
        for (int64_t x = 0; x < l.width; ++x, from += 3, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    out = pictureOfBareRgb(std::move(pixels), l.dpmX, l.dpmY, mode == ColourMode::Grey);
    return true;
}

bool decode(const uchar *p, size_t size, Source source, ColourMode mode, Picture &out)
{
    Layout l;
    if (!readLayout(p, size, source, l) || !plausible(l))
        return false;
    // A packed DIB is what the clipboard and other programs hand over: BI_RGB and BI_BITFIELDS only.
    if (source == Source::PackedDib && l.compression != kRgb && l.compression != kBitFields)
        return false;
    const int64_t height = std::abs(l.height);
    if (!withinPictureLimitsPerPixel(l.width, height, kDecodeBytesPerPixel))
        return false;
    if (isPlainRgb(l))
        return readPlainRgb(p, size, l, mode, out);
    const QImage::Format format = l.bits <= 8  ? QImage::Format_Indexed8
                                  : l.masks[3] ? QImage::Format_ARGB32
                                               : QImage::Format_RGB32;
    QImage image(int(l.width), int(height), format);
    if (image.isNull())
        throw std::bad_alloc();
    AdviseHugePages(image.bits(), size_t(image.sizeInBytes()));
    if (l.bits <= 8) {
        // Indices past the palette's end show black, as PIL shows them.
        QVector<QRgb> palette = l.palette;
        while (palette.size() < 256)
            palette.append(qRgb(0, 0, 0));
        image.setColorTable(palette);
    }
    const bool rle = l.compression == kRle8 || l.compression == kRle4;
    if (!(rle ? readRuns(p, size, l, image) : readRows(p, size, l, image)))
        return false;
    image.setDotsPerMeterX(l.dpmX);
    image.setDotsPerMeterY(l.dpmY);
    out = pictureOfDecodedImage(std::move(image), "bmp", mode);
    return true;
}

} // namespace

bool decodeBmp(const QByteArray &bytes, ColourMode mode, Picture &out)
{
    return decode(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), Source::File, mode, out);
}

bool decodePackedDib(const uchar *bytes, size_t size, Picture &out)
{
    return decode(bytes, size, Source::PackedDib, ColourMode::AsStored, out);
}

bool probeBmp(const QByteArray &head, PictureProbe &out)
{
    Layout l;
    if (!readLayout(reinterpret_cast<const uchar *>(head.constData()), size_t(head.size()), Source::File, l) ||
        !plausible(l) || !withinPictureLimitsPerPixel(l.width, std::abs(l.height), kDecodeBytesPerPixel))
        return false;
    const bool grey = l.bits <= 8 && std::all_of(l.palette.begin(), l.palette.end(), [](QRgb c) { return qIsGray(c); });
    out = PictureProbe();
    out.format = BITMAP_FILE_BMP;
    out.bits = grey ? 8 : 24;
    out.images.push_back(QSize(int(l.width), int(std::abs(l.height))));
    return true;
}

QByteArray encodeBmp(const Picture &picture, bool grey)
{
    QImage image = imageForWriting(picture, grey);
    // Qt writes 8-bit files only from indexed images, and writes the padding of their lines: the grey
    // levels become indices in lines of zeroed padding.
    QByteArray indices;
    if (grey) {
        const int stride = (image.width() + 3) / 4 * 4;
        indices = QByteArray(stride * image.height(), '\0');
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(indices.data() + size_t(y) * size_t(stride), image.constScanLine(y), size_t(image.width()));
        QImage indexed(reinterpret_cast<const uchar *>(indices.constData()), image.width(), image.height(), stride,
                       QImage::Format_Indexed8);
        QVector<QRgb> levels;
        for (int i = 0; i < 256; ++i)
            levels.append(qRgb(i, i, i));
        indexed.setColorTable(levels);
        indexed.setDotsPerMeterX(image.dotsPerMeterX());
        indexed.setDotsPerMeterY(image.dotsPerMeterY());
        image = indexed;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image))
        throw std::bad_alloc();
    return bytes;
}

HGLOBAL packedDibOf(const Picture &picture)
{
    const QImage &pixels = picture.pixels;
    const size_t stride = (size_t(pixels.width()) * 3 + 3) / 4 * 4;
    const size_t rowsBytes = stride * size_t(pixels.height());
    BITMAPINFOHEADER header;
    header.biSize = sizeof header;
    header.biWidth = pixels.width();
    header.biHeight = pixels.height();
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(rowsBytes);
    header.biXPelsPerMeter = dotsPerMeter(picture.dpiX1000);
    header.biYPelsPerMeter = dotsPerMeter(picture.dpiY1000);
    HGLOBAL block = GlobalAlloc(GHND, sizeof header + rowsBytes); // zeroed: the row padding too
    if (!block)
        throw std::bad_alloc();
    auto *to = static_cast<uchar *>(GlobalLock(block));
    std::memcpy(to, &header, sizeof header);
    uchar *rows = to + sizeof header;
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar *from = pixels.constScanLine(y);
        uchar *row = rows + stride * size_t(pixels.height() - 1 - y);
        for (int x = 0; x < pixels.width(); ++x, from += 3, row += 3) {
            row[0] = from[2];
            row[1] = from[1];
            row[2] = from[0];
        }
    }
    GlobalUnlock(block);
    return block;
}

} // namespace imaging
