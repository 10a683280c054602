/*
 * Turns TGA bytes into a Picture, probes them for size and grey or colour, and writes a Picture
 * back as TGA. Reading starts from the fixed 18-byte header: its kind, depths and sizes are
 * checked first, and only then are the colour map and pixel data located from it. Decoding works
 * in two stages, first unpacking the pixels into one tightly packed buffer in file order, then
 * placing them in a QImage according to the descriptor's direction bits. The encoder and its size
 * calculation share the same helpers, so both count the same bytes.
 */
#include "imaging/src/codecs/tgafile.h"

#include "imaging/include/hvz/bitmap.h"
#include "imaging/src/codecs/picturelimits.h"
#include "imaging/src/codecs/qtformats.h"

#include <QtEndian>

#include <algorithm>
#include <limits>
#include <vector>

namespace imaging {

namespace {

constexpr int kHeaderBytes = 18;
constexpr int kColourMapped = 1, kTrueColour = 2, kGrey = 3, kRunLength = 8;
constexpr uchar kTopDown = 0x20, kRightToLeft = 0x10;
constexpr uchar kRunPacket = 0x80, kAttributeBits = 0x0F;
// A packet's low seven bits hold its pixel count less one, so 0x7F stands for 128 pixels.
constexpr size_t kLongestRun = 128;

// Words sit at odd offsets such as 3 and 5, which this read allows. The result is widened to 32
// bits so that a sum such as mapFirst + i cannot wrap at 65536.
uint32_t tgaWord(const uchar *p)
{
    return qFromLittleEndian<quint16>(p);
}

struct Header {
    int idLength, mapType, type;
    uint32_t mapFirst, mapLength, mapDepth;
    int64_t width, height;
    uint32_t depth;
    uchar descriptor;

    // Needs kHeaderBytes readable bytes at h; looksLikeTga checks the length before it builds one.
    explicit Header(const uchar *h)
        : idLength(h[0]), mapType(h[1]), type(h[2]), mapFirst(tgaWord(h + 3)), mapLength(tgaWord(h + 5)), mapDepth(h[7]),
          width(tgaWord(h + 12)), height(tgaWord(h + 14)), depth(h[16]), descriptor(h[17])
    {
    }
    // Type without the run-length bit: 10 gives 2, true colour.
    int kind() const { return type & ~kRunLength; }
    bool runLength() const { return type & kRunLength; }
};

bool colourDepth(uint32_t depth)
{
    return depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

bool readable(const Header &h)
{
    if (h.mapType > 1 || h.width < 1 || h.height < 1 || (h.type != h.kind() && h.type != (h.kind() | kRunLength)))
        return false;
    // Only colour-mapped files need a map; true-colour and grey files may carry one, which
    // decodeTga then has to pass over.
    switch (h.kind()) {
    case kColourMapped:
        return h.mapType == 1 && h.depth == 8 && colourDepth(h.mapDepth);
    case kTrueColour:
        return colourDepth(h.depth);
    case kGrey:
        return h.depth == 8;
    default:
        return false;
    }
}

// A colour of 2, 3 or 4 bytes (BGR 5-5-5, BGR, BGRA) as PIL widens it.
QRgb colourOf(const uchar *p, uint32_t bytes)
{
    switch (bytes) {
    case 2: {
        // The shifts bind before the masks, and the top bit is ignored, so 16-bit colours come out
        // opaque. A channel of 16 becomes 16 * 255 / 31 = 131.
        const uint32_t v = tgaWord(p);
        return qRgb(int((v >> 10 & 31) * 255 / 31), int((v >> 5 & 31) * 255 / 31), int((v & 31) * 255 / 31));
    }
    case 3:
        return qRgb(p[2], p[1], p[0]);
    default:
        return qRgba(p[2], p[1], p[0], p[3]);
    }
}

uint32_t bytesOf(uint32_t depth)
{
    // Rounds up to whole bytes, so 15 bits take 2 bytes just as 16 do.
    return (depth + 7) / 8;
}

// The pixels in file order, each of pixelBytes, run-length packets expanded; false when the bytes end
// first or a packet runs past the end of its row, which the format forbids (PIL refuses such files
// too; it is how most damage to a packet's header shows).
bool pixelBytes(const uchar *p, size_t size, size_t at, const Header &h, std::vector<uchar> &out)
{
    const size_t pixelBytes = bytesOf(h.depth);
    const size_t rowBytes = size_t(h.width) * pixelBytes;
    const size_t total = rowBytes * size_t(h.height);
    if (!h.runLength()) {
        if (at + total > size)
            return false;
        out.assign(p + at, p + at + total);
        return true;
    }
    // Room for what the bytes can hold, not what the header claims.
    out.reserve(std::min(total, (size - std::min(size, at)) / (1 + pixelBytes) * kLongestRun * pixelBytes));
    while (out.size() < total) {
        if (at >= size)
            return false;
        const uchar packet = p[at++];
        const bool run = packet & kRunPacket;
        // 0x82 repeats the one pixel that follows 3 times; 0x02 is followed by 3 separate pixels.
        const size_t count = (packet & ~kRunPacket) + 1u;
        const size_t bytes = run ? pixelBytes : count * pixelBytes;
        // The remainder is what the current row already holds. With rows of 300 bytes and 270
        // written, 30 are left, so 10 pixels of 3 bytes fit and 11 are refused. As no packet
        // crosses a row end, the output stops at exactly total bytes.
        if (at + bytes > size || count * pixelBytes > rowBytes - out.size() % rowBytes)
            return false;
        for (size_t i = 0; i < (run ? count : 1); ++i)
            out.insert(out.end(), p + at, p + at + bytes);
        at += bytes;
    }
    return true;
}

// Where the pixels of an image with this header begin, after its id and colour map.
size_t mapAt(const Header &h)
{
    // The colour map follows the id directly. Callers add the map's own length to reach the
    // pixels.
    return kHeaderBytes + size_t(h.idLength);
}

void putLe16(uchar *to, uint32_t value)
{
    qToLittleEndian<quint16>(quint16(value), to);
}

} // namespace

bool looksLikeTga(const QByteArray &bytes)
{
    return bytes.size() >= kHeaderBytes && readable(Header(reinterpret_cast<const uchar *>(bytes.constData())));
}

bool decodeTga(const QByteArray &bytes, ColourMode mode, Picture &out)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const size_t size = size_t(bytes.size());
    if (!looksLikeTga(bytes))
        return false;
    const Header h(p);
    // The unpacked file-order buffer exists beside the image, so its bytes per pixel are added to
    // the decoder's usual share.
    if (!withinPictureLimitsPerPixel(h.width, h.height, kDecodeBytesPerPixel + bytesOf(h.depth)))
        return false;
    size_t at = mapAt(h);
    // One entry for each value of an 8-bit index; those the file's map does not fill stay opaque
    // black.
    QVector<QRgb> map(256, qRgb(0, 0, 0));
    // Alpha only when the descriptor counts attribute bits (PIL's RGBA files do): a writer that leaves
    // them 0 leaves the fourth byte meaningless.
    const bool attributes = h.descriptor & kAttributeBits;
    bool alpha = attributes && h.kind() == kTrueColour && h.depth == 32;
    if (h.mapType == 1) {
        const uint32_t entryBytes = bytesOf(h.mapDepth);
        // The whole map must be present, even entries that would land past index 255 and are
        // dropped below.
        if (at + size_t(h.mapLength) * entryBytes > size)
            return false;
        for (uint32_t i = 0; i < h.mapLength; ++i)
            if (h.mapFirst + i < 256u)
                map[int(h.mapFirst + i)] = colourOf(p + at + size_t(i) * entryBytes, entryBytes);
        // Needed for every kind of file with a map, as the pixels start after it even when their
        // colours do not come from it.
        at += size_t(h.mapLength) * entryBytes;
        // For map entries the depth alone decides; the descriptor's attribute bits are not asked.
        alpha = alpha || (h.kind() == kColourMapped && h.mapDepth == 32);
        if (!alpha)
            for (QRgb &entry : map)
                entry |= 0xFF000000;
    }
    std::vector<uchar> pixels;
    if (!pixelBytes(p, size, at, h, pixels))
        return false;

    const QImage::Format format = h.kind() == kGrey           ? QImage::Format_Grayscale8
                                  : h.kind() == kColourMapped ? QImage::Format_Indexed8
                                  : alpha                     ? QImage::Format_ARGB32
                                                              : QImage::Format_RGB32;
    QImage image(int(h.width), int(h.height), format);
    // Lack of memory is thrown, while false is kept for files that are not read.
    if (image.isNull())
        throw std::bad_alloc();
    if (format == QImage::Format_Indexed8)
        image.setColorTable(map);
    const uint32_t pixelSize = bytesOf(h.depth);
    const bool topDown = h.descriptor & kTopDown, rightToLeft = h.descriptor & kRightToLeft;
    for (int64_t row = 0; row < h.height; ++row) {
        // Source rows are packed without padding, whereas scanLine allows for the image's own row
        // alignment.
        const uchar *from = pixels.data() + size_t(row * h.width) * pixelSize;
        uchar *to = image.scanLine(int(topDown ? row : h.height - 1 - row));
        for (int64_t i = 0; i < h.width; ++i) {
            const int64_t x = rightToLeft ? h.width - 1 - i : i;
            const uchar *pixel = from + size_t(i) * pixelSize;
            if (format == QImage::Format_Grayscale8 || format == QImage::Format_Indexed8)
                to[x] = pixel[0];
            else
                reinterpret_cast<QRgb *>(to)[x] =
                    alpha ? colourOf(pixel, pixelSize) : colourOf(pixel, pixelSize) | 0xFF000000;
        }
    }
    // Assigned last, so that each earlier return leaves out as it was.
    out = pictureOfDecodedImage(std::move(image), "tga", mode);
    return true;
}

// Looks at the header and, for colour-mapped files, the map, but not at the pixel data, so a file
// cut short after them still probes as true.
bool probeTga(const QByteArray &head, PictureProbe &out)
{
    if (!looksLikeTga(head))
        return false;
    const auto *p = reinterpret_cast<const uchar *>(head.constData());
    const Header h(p);
    if (!withinPictureLimitsPerPixel(h.width, h.height, kDecodeBytesPerPixel + bytesOf(h.depth)))
        return false;
    bool grey = h.kind() == kGrey;
    if (h.kind() == kColourMapped) {
        const uint32_t entryBytes = bytesOf(h.mapDepth);
        const size_t at = mapAt(h);
        if (at + size_t(h.mapLength) * entryBytes > size_t(head.size()))
            return false;
        // Stops at the first coloured entry. An empty map counts as grey, in line with decodeTga,
        // which shows all its indices as black.
        grey = true;
        for (uint32_t i = 0; grey && i < h.mapLength; ++i)
            grey = qIsGray(colourOf(p + at + size_t(i) * entryBytes, entryBytes));
    }
    PictureProbe probe;
    probe.format = BITMAP_FILE_TGA;
    probe.bits = grey ? 8 : 24;
    probe.images.push_back(QSize(int(h.width), int(h.height)));
    out = std::move(probe);
    return true;
}

namespace {

constexpr int kTgaMapEntries = 256;

// Grey is tested first, so a grey file has one byte per pixel even when the picture has a mask.
size_t tgaPixelBytes(const Picture &picture, bool grey)
{
    return grey ? 1 : picture.mask.isNull() ? 3 : 4;
}

size_t tgaMapBytes(bool grey)
{
    return grey ? kTgaMapEntries * 3 : 0;
}

} // namespace

int64_t tgaFileBytes(const Picture &picture, bool grey)
{
    // A 10 x 10 picture takes 18 + 768 + 100 = 886 bytes in grey, 318 in colour and 418 with a
    // mask.
    return int64_t(kHeaderBytes + tgaMapBytes(grey) +
                   size_t(picture.width()) * size_t(picture.height()) * tgaPixelBytes(picture, grey));
}

// Sends the header and map as one piece and then each row as another. Every piece is requested
// with room, filled completely and reported with made using the same count; flush follows the last
// row.
void encodeTga(const Picture &picture, bool grey, const ByteSink &sink)
{
    constexpr int kMapEntryBits = 24, kAlphaBits = 8;
    const int width = picture.width(), height = picture.height();
    const size_t pixelBytes = tgaPixelBytes(picture, grey);
    const bool alpha = pixelBytes == 4;
    const size_t mapBytes = tgaMapBytes(grey);
    PieceBuffer pieces(sink);
    uchar *out = pieces.room(kHeaderBytes + mapBytes);
    // Fields not set below, such as the id length, the origin and the map's first index, must read
    // as 0.
    std::fill(out, out + kHeaderBytes, uchar(0));
    out[1] = grey ? 1 : 0;
    out[2] = grey ? kColourMapped : kTrueColour;
    if (grey) {
        putLe16(out + 5, kTgaMapEntries);
        out[7] = kMapEntryBits;
    }
    putLe16(out + 12, uint32_t(width));
    putLe16(out + 14, uint32_t(height));
    out[16] = uchar(pixelBytes * 8);
    // With a mask this gives 0x28. The count of 8 makes decodeTga accept the fourth byte as alpha.
    out[17] = uchar(kTopDown | (alpha ? kAlphaBits : 0));
    uchar *to = out + kHeaderBytes;
    // Entry i is grey level i, so a pixel's grey value can be written directly as its index.
    // Without a map the loop does not run.
    for (int i = 0; i < int(mapBytes / 3); ++i, to += 3)
        to[0] = to[1] = to[2] = uchar(i);
    pieces.made(kHeaderBytes + mapBytes);
    const size_t rowBytes = size_t(width) * pixelBytes;
    for (int y = 0; y < height; ++y) {
        const uchar *rgb = picture.pixels.constScanLine(y);
        const uchar *mask = alpha ? picture.mask.constScanLine(y) : nullptr;
        to = pieces.room(rowBytes);
        for (int x = 0; x < width; ++x, rgb += 3) {
            if (grey) {
                *to++ = picture.grey ? rgb[0] : luma(rgb);
                continue;
            }
            *to++ = rgb[2];
            *to++ = rgb[1];
            *to++ = rgb[0];
            if (alpha)
                *to++ = uchar(255 - mask[x]);
        }
        pieces.made(rowBytes);
    }
    pieces.flush();
}

} // namespace imaging
