#include "imaging/src/codecs/pictfile.h"

#include <QtEndian>

#include <vector>

namespace imaging {

namespace {

constexpr int kFileHeaderBytes = 512;
constexpr uint16_t kOpVersion = 0x0011, kVersion2 = 0x02FF, kOpHeader = 0x0C00, kOpClip = 0x0001;
constexpr uint16_t kOpDirectBitsRect = 0x009A, kOpEnd = 0x00FF;
constexpr int16_t kExtendedVersion = -2;
constexpr uint16_t kRegionBytes = 10;
constexpr uint32_t kDirectBaseAddress = 0x000000FF;
constexpr uint16_t kPixMapFlag = 0x8000, kPixMapVersion = 0, kPackByComponent = 4, kRgbDirect = 16;
constexpr uint16_t kPixelBits = 32, kComponents = 3, kComponentBits = 8, kSourceCopy = 0;
// Lines (of the pixel map) of fewer bytes than this are not packed; of more bytes than the second
// give their packed length in two bytes, others in one.
constexpr size_t kUnpackedLineBytes = 8, kShortLineBytes = 250;
constexpr size_t kLongestPacket = 128;

class Writer {
public:
    void u8(uint8_t v) { m_bytes.append(char(v)); }
    void u16(uint16_t v)
    {
        u8(uint8_t(v >> 8));
        u8(uint8_t(v));
    }
    void u32(uint32_t v)
    {
        u16(uint16_t(v >> 16));
        u16(uint16_t(v));
    }
    // A rectangle as top, left, bottom, right.
    void rect(int width, int height)
    {
        u16(0);
        u16(0);
        u16(uint16_t(height));
        u16(uint16_t(width));
    }
    void append(const std::vector<uchar> &bytes)
    {
        m_bytes.append(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
    }
    void zeros(int n) { m_bytes.append(QByteArray(n, '\0')); }
    int size() const { return m_bytes.size(); }
    QByteArray &bytes() { return m_bytes; }

private:
    QByteArray m_bytes;
};

// PackBits: literal packets of up to 128 bytes (count - 1), runs of 2 to 128 equal bytes (1 - count).
void packBits(const uchar *from, size_t n, std::vector<uchar> &to)
{
    to.clear();
    for (size_t i = 0; i < n;) {
        size_t run = 1;
        while (i + run < n && run < kLongestPacket && from[i + run] == from[i])
            ++run;
        if (run > 1) {
            to.push_back(uchar(1 - int(run)));
            to.push_back(from[i]);
            i += run;
            continue;
        }
        // Literals until a run of two begins.
        size_t literal = 1;
        while (i + literal < n && literal < kLongestPacket &&
               !(i + literal + 1 < n && from[i + literal] == from[i + literal + 1]))
            ++literal;
        to.push_back(uchar(literal - 1));
        to.insert(to.end(), from + i, from + i + literal);
        i += literal;
    }
}

// Resolution as a 16.16 fixed-point number of dots per inch.
uint32_t fixedDpi(uint32_t dpi1000)
{
    return uint32_t((uint64_t(dpi1000) << 16) / 1000);
}

} // namespace

bool pictHolds(int width, int height)
{
    constexpr int kLargestCoordinate = 0x7FFF;
    constexpr size_t kLargestRowBytes = 0x3FFE;
    return height <= kLargestCoordinate && size_t(width) * (kPixelBits / 8) <= kLargestRowBytes;
}

QByteArray encodePict(const Picture &picture, bool grey)
{
    const int width = picture.width(), height = picture.height();
    const size_t rowBytes = size_t(width) * (kPixelBits / 8);
    Writer w;
    w.zeros(kFileHeaderBytes);
    w.u16(0); // the picture's size, set at the end
    w.rect(width, height);
    w.u16(kOpVersion);
    w.u16(kVersion2);
    w.u16(kOpHeader);
    w.u16(uint16_t(kExtendedVersion));
    w.u16(0);
    w.u32(fixedDpi(picture.dpiX1000));
    w.u32(fixedDpi(picture.dpiY1000));
    w.rect(width, height);
    w.u32(0);
    w.u16(kOpClip);
    w.u16(kRegionBytes);
    w.rect(width, height);

    w.u16(kOpDirectBitsRect);
    w.u32(kDirectBaseAddress);
    w.u16(uint16_t(kPixMapFlag | rowBytes));
    w.rect(width, height);
    w.u16(kPixMapVersion);
    w.u16(kPackByComponent);
    w.u32(0); // pack size
    w.u32(fixedDpi(picture.dpiX1000));
    w.u32(fixedDpi(picture.dpiY1000));
    w.u16(kRgbDirect);
    w.u16(kPixelBits);
    w.u16(kComponents);
    w.u16(kComponentBits);
    w.u32(0);              // plane bytes
    w.u32(0);              // colour table
    w.u32(0);              // reserved
    w.rect(width, height); // source
    w.rect(width, height); // destination
    w.u16(kSourceCopy);

    std::vector<uchar> line(size_t(width) * kComponents), packed;
    packed.reserve(line.size() + line.size() / kLongestPacket + 1);
    for (int y = 0; y < height; ++y) {
        const uchar *rgb = picture.pixels.constScanLine(y);
        for (int x = 0; x < width; ++x, rgb += 3)
            for (int c = 0; c < kComponents; ++c)
                line[size_t(c) * size_t(width) + size_t(x)] = !grey ? rgb[c] : picture.grey ? rgb[0] : luma(rgb);
        if (rowBytes < kUnpackedLineBytes) {
            // The pixel map's own line: each pixel an unused byte and its components.
            for (int x = 0; x < width; ++x) {
                w.u8(0);
                for (int c = 0; c < kComponents; ++c)
                    w.u8(line[size_t(c) * size_t(width) + size_t(x)]);
            }
            continue;
        }
        packBits(line.data(), line.size(), packed);
        if (rowBytes > kShortLineBytes)
            w.u16(uint16_t(packed.size()));
        else
            w.u8(uint8_t(packed.size()));
        w.append(packed);
    }
    if (w.size() % 2)
        w.u8(0); // opcodes start on even bytes
    w.u16(kOpEnd);
    // The size field keeps the low 16 bits of the picture's length after the file header.
    qToBigEndian<quint16>(quint16(w.size() - kFileHeaderBytes), w.bytes().data() + kFileHeaderBytes);
    return w.bytes();
}

} // namespace imaging
