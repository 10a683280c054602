#include "imaging/src/codecs/tifffile.h"

#include "imaging/include/hvz/bitmap.h"
#include "imaging/src/codecs/embeddedprofile.h"
#include "imaging/src/codecs/exiftags.h"
#include "imaging/src/core/failure.h"
#include "imaging/src/codecs/picturelimits.h"
#include "imaging/src/codecs/srgbconversion.h"
#include "imaging/src/codecs/tiffprobe.h"
#include "imaging/src/filters/tone.h"

#include <tiffio.h>

#include <QIODevice>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace imaging {

namespace {

// A search for a page of a size reads at most this many directories.
constexpr int kMaxPages = 4096;
// Every strip the writer makes holds this many rows (the last one fewer).
constexpr uint32_t kWriteRowsPerStrip = 32;
constexpr double kCentimetresPerInch = 2.54;

// The most bytes a compression can make of one byte of its data: a page whose strips or tiles
// hold less than its size divided by this is refused before anything is decoded. PackBits repeats
// one byte 128 times for two; an LZW code of 9 to 12 bits gives at most 4096 bytes; Deflate
// reaches about 1032; a JPEG block can take two bits, one bit with progressive scans.
uint64_t maxExpansion(uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64;
    case COMPRESSION_LZW:
        return 4096;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 1100;
    case COMPRESSION_JPEG:
        return 2048;
    default:
        return 0; // not read
    }
}

// What libtiff reports on one open: the first error, and whether a warning meant lost data of the
// directory read last: the JPEG library's of damaged data (it fills in the rest of the picture instead
// of failing), or a tag whose data could not be read (libtiff ignores the tag, so a CMYK page whose
// profile lies past a cut would be converted by the formula instead).
struct Messages {
    QString error;
    bool lostData = false;
};

QString formatted(const char *module, const char *format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    return module && *module ? QString::fromUtf8(module) + QStringLiteral(": ") + QString::fromUtf8(text)
                             : QString::fromUtf8(text);
}

// Both handlers answer 1: handled, so libtiff's process-wide handlers never print anything.
int onError(TIFF *, void *user, const char *module, const char *format, va_list args)
{
    auto *messages = static_cast<Messages *>(user);
    try {
        if (messages->error.isEmpty())
            messages->error = formatted(module, format, args);
    } catch (...) {
        // No exception may cross libtiff's C frames; only the message is lost.
    }
    return 1;
}

int onWarning(TIFF *, void *user, const char *module, const char *format, va_list args)
{
    auto *messages = static_cast<Messages *>(user);
    const bool damagedJpeg = module && std::strcmp(module, "JPEGLib") == 0;
    const bool unreadTag = format && std::strstr(format, "IO error during reading of");
    if ((damagedJpeg || unreadTag) && !messages->lostData) {
        messages->lostData = true;
        try {
            if (messages->error.isEmpty())
                messages->error = formatted(module, format, args);
        } catch (...) {
            // No exception may cross libtiff's C frames; only the message is lost.
        }
    }
    return 1;
}

// The file libtiff reads (bytes) or writes (out), in memory, or reads from a device (a probe) whose
// first bytes it holds already (bytes), taking at most budget bytes of it in all.
struct MemoryFile {
    const QByteArray *bytes = nullptr;
    QByteArray *out = nullptr;
    QIODevice *device = nullptr;
    uint64_t deviceSize = 0; // asked once: libtiff asks for the size again and again
    int64_t budget = 0;
    int64_t taken = 0;
    QByteArray window; // the device's bytes from windowAt, beyond bytes
    uint64_t windowAt = 0;
    uint64_t at = 0;

    uint64_t size() const { return device ? deviceSize : uint64_t(out ? out->size() : bytes->size()); }
};

// A read of the device beyond the bytes held, through the window.
tmsize_t readDevice(MemoryFile &file, void *to, tmsize_t count)
{
    const uint64_t windowEnd = file.windowAt + uint64_t(file.window.size());
    if (file.at < file.windowAt || file.at + uint64_t(count) > windowEnd) {
        const int64_t room = file.budget - file.taken;
        if (count > room || !file.device->seek(qint64(file.at)))
            return 0;
        file.window = file.device->read(std::min(std::max<int64_t>(count, kTiffProbeWindowBytes), room));
        file.windowAt = file.at;
        file.taken += file.window.size();
    }
    const uint64_t n = std::min<uint64_t>(uint64_t(count), file.windowAt + uint64_t(file.window.size()) - file.at);
    std::memcpy(to, file.window.constData() + (file.at - file.windowAt), size_t(n));
    file.at += n;
    return tmsize_t(n);
}

MemoryFile &fileOf(thandle_t handle)
{
    return *static_cast<MemoryFile *>(handle);
}

tmsize_t readFile(thandle_t handle, void *to, tmsize_t count)
{
    MemoryFile &file = fileOf(handle);
    if (file.device && (count < 0 || file.at + uint64_t(count) > uint64_t(file.bytes->size())))
        return readDevice(file, to, count);
    const char *data = file.out ? file.out->constData() : file.bytes->constData();
    const uint64_t size = file.size();
    if (count < 0 || file.at >= size)
        return 0;
    const uint64_t n = std::min<uint64_t>(uint64_t(count), size - file.at);
    std::memcpy(to, data + file.at, size_t(n));
    file.at += n;
    return tmsize_t(n);
}

tmsize_t writeFile(thandle_t handle, void *from, tmsize_t count)
{
    MemoryFile &file = fileOf(handle);
    if (!file.out || count < 0 || file.at + uint64_t(count) > uint64_t(INT_MAX))
        return -1;
    try {
        const int end = int(file.at) + int(count);
        if (end > file.out->size())
            file.out->resize(end);
        std::memcpy(file.out->data() + file.at, from, size_t(count));
    } catch (const std::bad_alloc &) {
        return -1;
    }
    file.at += uint64_t(count);
    return count;
}

toff_t seekFile(thandle_t handle, toff_t offset, int whence)
{
    MemoryFile &file = fileOf(handle);
    const uint64_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.size() : 0;
    // A position beyond the end is allowed: a write there fills the gap with zeros.
    if (whence != SEEK_SET && int64_t(offset) < 0 && uint64_t(-int64_t(offset)) > base)
        return toff_t(-1);
    file.at = base + offset;
    if (file.out && file.at > file.size()) {
        if (file.at > uint64_t(INT_MAX))
            return toff_t(-1);
        try {
            file.out->append(QByteArray(int(file.at - file.size()), 0));
        } catch (const std::bad_alloc &) {
            return toff_t(-1);
        }
    }
    return file.at;
}

int closeFile(thandle_t)
{
    return 0;
}
toff_t sizeOfFile(thandle_t handle)
{
    return fileOf(handle).size();
}

// Reading maps the bytes, so libtiff decodes from them without copies.
int mapFile(thandle_t handle, void **base, toff_t *size)
{
    MemoryFile &file = fileOf(handle);
    if (file.out || file.device)
        return 0;
    *base = const_cast<char *>(file.bytes->constData());
    *size = file.size();
    return 1;
}

void unmapFile(thandle_t, void *, toff_t) {}

struct TiffCloser {
    void operator()(TIFF *tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Opens the memory file with handlers of this open alone and single allocations capped at the
// picture byte limit.
TiffHandle openTiff(const char *mode, MemoryFile &file, Messages &messages)
{
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options)
        throw std::bad_alloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(maxPictureBytes()));
    TIFFOpenOptionsSetErrorHandlerExtR(options, onError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, &messages);
    TIFF *tif = TIFFClientOpenExt("TIFF", mode, &file, readFile, writeFile, seekFile, closeFile, sizeOfFile, mapFile,
                                  unmapFile, options);
    TIFFOpenOptionsFree(options);
    return TiffHandle(tif);
}

// Why a page is not read; libtiff's own text when it gave one.
struct NotRead {
    QString why;
};
[[noreturn]] void refuse(const QString &why)
{
    throw NotRead{why};
}

// Cmyk and Lab pages are read as samples first and then converted to sRGB (srgbconversion.h).
enum class Kind { Grey, Palette, Rgb, Cmyk, Lab, RgbaImage };

// What a sample holds: a value scaled to 8 bits, a palette index, or a signed value (CIELab's a*
// and b*) kept as its signed 8-bit value.
enum class Sample { Value, Index, Signed };

// What a page's tags say and how its rows of samples become RGB and mask values.
struct Page {
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
    Kind kind = Kind::Grey;
    bool minIsWhite = false;
    bool signedLab = false; // CIELab's a* and b* are signed; ICCLab's are offset by 128
    int colours = 1;        // colour samples per pixel
    int alpha = -1;         // the sample holding alpha, or -1
    bool associated = false;
    bool tiled = false;
    uint32_t bandRows = 0; // rows per strip or tile
    uint32_t tileWidth = 0;
    uint64_t rowBytes = 0; // a row of one plane
    int planes = 1;
    uchar palette[256][3] = {};

    bool hasMask() const { return alpha >= 0; }
    bool converted() const { return kind == Kind::Cmyk || kind == Kind::Lab; }

    uint8_t to8(uint32_t v, bool index) const
    {
        if (bits == 16)
            return uint8_t((v * 255 + 32767) / 65535);
        if (bits < 8 && !index)
            return uint8_t(v * 255 / ((1u << bits) - 1));
        return uint8_t(v);
    }

    // A signed 16-bit sample (CIELab's a* or b*, in steps of 1/256) as the signed 8-bit sample of
    // the same value, rounded and kept within -128..127, in two's complement as 8-bit pages hold it.
    static uint8_t signedTo8(uint16_t v)
    {
        constexpr int kStep = 256;     // 16-bit steps in one 8-bit step
        constexpr int kOffset = 32768; // makes the sample non-negative, so that division rounds down
        const int rounded = (int(int16_t(v)) + kOffset + kStep / 2) / kStep - kOffset / kStep;
        return uint8_t(int8_t(std::clamp(rounded, -128, 127)));
    }

    // Samples first, first + stride, ... of a row as 8-bit values; `sample` says what they are.
    void unpack(const uchar *row, uint32_t first, uint32_t stride, Sample sample, uchar *out) const
    {
        if (bits == 8) {
            for (uint32_t x = 0; x < width; ++x)
                out[x] = row[first + x * stride];
        } else if (bits == 16) {
            const auto *samples16 = reinterpret_cast<const uint16_t *>(row);
            for (uint32_t x = 0; x < width; ++x) {
                const uint16_t v = samples16[first + x * stride];
                out[x] = sample == Sample::Signed ? signedTo8(v) : to8(v, false);
            }
        } else {
            const uint32_t max = (1u << bits) - 1;
            for (uint32_t x = 0; x < width; ++x) {
                const uint64_t bit = uint64_t(first + x * stride) * bits;
                out[x] = to8((row[bit / 8] >> (8 - bits - bit % 8)) & max, sample == Sample::Index);
            }
        }
    }
};

// Scratch rows of one conversion: up to four colour channels and alpha.
constexpr int kAlphaChannel = 4;
struct Channels {
    std::vector<uchar> c[5];
    explicit Channels(uint32_t width)
    {
        for (auto &channel : c)
            channel.resize(width);
    }
};

// One row of samples (one pointer per plane) into RGB888 (CMYK and Lab: their 8-bit samples,
// interleaved, in ICC's encoding) and, with alpha, the mask.
void convertRow(const Page &page, const uchar *const *planes, Channels &ch, uchar *rgb, uchar *mask)
{
    const uint32_t w = page.width;
    if (page.kind == Kind::Rgb && page.bits == 8 && page.planar == PLANARCONFIG_CONTIG && page.samples == 3) {
        std::memcpy(rgb, planes[0], size_t(w) * 3);
        return;
    }
    const bool contig = page.planar == PLANARCONFIG_CONTIG;
    auto channel = [&](int index, uchar *out, Sample sample) {
        if (contig)
            page.unpack(planes[0], uint32_t(index), page.samples, sample, out);
        else
            page.unpack(planes[index], 0, 1, sample, out);
    };
    for (int c = 0; c < page.colours; ++c)
        channel(c, ch.c[c].data(),
                page.kind == Kind::Palette                          ? Sample::Index
                : page.kind == Kind::Lab && c > 0 && page.signedLab ? Sample::Signed
                                                                    : Sample::Value);
    if (page.hasMask())
        channel(page.alpha, ch.c[kAlphaChannel].data(), Sample::Value);

    const uchar *c0 = ch.c[0].data(), *c1 = ch.c[1].data(), *c2 = ch.c[2].data(), *c3 = ch.c[3].data();
    const uchar *a = ch.c[kAlphaChannel].data();
    const uchar labOffset = page.signedLab ? 0x80 : 0;
    for (uint32_t x = 0; x < w; ++x, rgb += page.converted() ? page.colours : 3) {
        switch (page.kind) {
        case Kind::Cmyk:
            rgb[0] = c0[x], rgb[1] = c1[x], rgb[2] = c2[x], rgb[3] = c3[x];
            break;
        case Kind::Lab:
            rgb[0] = c0[x], rgb[1] = c1[x] ^ labOffset, rgb[2] = c2[x] ^ labOffset;
            break;
        case Kind::Palette:
            std::memcpy(rgb, page.palette[c0[x]], 3);
            break;
        case Kind::Grey:
            rgb[0] = rgb[1] = rgb[2] = page.minIsWhite ? uchar(255 - c0[x]) : c0[x];
            break;
        default:
            rgb[0] = c0[x], rgb[1] = c1[x], rgb[2] = c2[x];
        }
        if (!page.hasMask())
            continue;
        const uint32_t alpha = a[x];
        if (page.associated && alpha != 0 && alpha != 255 && !page.converted())
            for (int c = 0; c < 3; ++c)
                rgb[c] = uchar(std::min<uint32_t>(255, 255 * rgb[c] / alpha));
        mask[x] = uchar(255 - alpha);
    }
}

uint16_t field16(TIFF *tif, uint32_t tag)
{
    uint16_t value = 0;
    TIFFGetFieldDefaulted(tif, tag, &value);
    return value;
}

void readPalette(TIFF *tif, Page &page)
{
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (page.bits > 8 || !TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b))
        refuse(QStringLiteral("The palette page has no colour map of %1 bits.").arg(page.bits));
    const int entries = 1 << page.bits;
    // Old writers stored 8-bit entries; every other map keeps the high byte.
    bool eightBit = true;
    for (int i = 0; i < entries; ++i)
        eightBit &= r[i] < 256 && g[i] < 256 && b[i] < 256;
    const int shift = eightBit ? 0 : 8;
    for (int i = 0; i < entries; ++i) {
        page.palette[i][0] = uchar(r[i] >> shift);
        page.palette[i][1] = uchar(g[i] >> shift);
        page.palette[i][2] = uchar(b[i] >> shift);
    }
}

void readExtraSamples(TIFF *tif, Page &page)
{
    uint16_t count = 0;
    uint16_t *types = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &types) || count > page.samples)
        return;
    for (int i = 0; i < count; ++i) {
        const int sample = page.samples - count + i;
        if (sample >= page.colours && (types[i] == EXTRASAMPLE_ASSOCALPHA || types[i] == EXTRASAMPLE_UNASSALPHA)) {
            page.alpha = sample;
            page.associated = types[i] == EXTRASAMPLE_ASSOCALPHA;
            return;
        }
    }
}

// The page's tags, checked against what is read and against the file.
Page readPage(TIFF *tif, uint64_t fileSize)
{
    Page page;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &page.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &page.height);
    // The size first, so that every product below stays far from overflowing.
    if (!withinPictureLimits(page.width, page.height, 0))
        refuse(
            QStringLiteral("The page of %1 x %2 pixels is above the picture limits.").arg(page.width).arg(page.height));
    page.bits = field16(tif, TIFFTAG_BITSPERSAMPLE);
    page.samples = field16(tif, TIFFTAG_SAMPLESPERPIXEL);
    page.planar = field16(tif, TIFFTAG_PLANARCONFIG);
    page.compression = field16(tif, TIFFTAG_COMPRESSION);
    uint16_t photometric = 0;
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        refuse(QStringLiteral("The page has no photometric interpretation."));
    if (maxExpansion(page.compression) == 0 || !TIFFIsCODECConfigured(page.compression))
        refuse(QStringLiteral("The page's compression %1 is not read.").arg(page.compression));

    if (photometric == PHOTOMETRIC_YCBCR && page.compression == COMPRESSION_JPEG &&
        page.planar == PLANARCONFIG_CONTIG) {
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        photometric = PHOTOMETRIC_RGB;
    }
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        page.kind = Kind::Grey;
        page.minIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
        break;
    case PHOTOMETRIC_PALETTE:
        page.kind = Kind::Palette;
        break;
    case PHOTOMETRIC_RGB:
        page.kind = Kind::Rgb, page.colours = 3;
        break;
    case PHOTOMETRIC_SEPARATED:
        if (field16(tif, TIFFTAG_INKSET) != INKSET_CMYK)
            refuse(QStringLiteral("Separated pages of other inks than CMYK are not read."));
        page.kind = Kind::Cmyk, page.colours = 4;
        break;
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
        // 16-bit CIELab pages become 8-bit samples (L* scaled, a* and b* rounded to whole steps);
        // 16-bit ICCLab, whose L* encoding differs between ICC versions, is not read.
        if (page.bits != 8 && (page.bits != 16 || photometric != PHOTOMETRIC_CIELAB))
            refuse(QStringLiteral("Lab pages of %1 bits in this encoding are not read.").arg(page.bits));
        page.kind = Kind::Lab, page.colours = 3;
        page.signedLab = photometric == PHOTOMETRIC_CIELAB;
        break;
    case PHOTOMETRIC_ITULAB:
        refuse(QStringLiteral("ITU Lab pages are not read."));
    default:
        page.kind = Kind::RgbaImage;
    }
    if (page.kind != Kind::RgbaImage) {
        const bool bitsRead = page.bits == 1 || page.bits == 2 || page.bits == 4 || page.bits == 8 || page.bits == 16;
        if (!bitsRead || field16(tif, TIFFTAG_SAMPLEFORMAT) != SAMPLEFORMAT_UINT || page.samples < page.colours)
            refuse(QStringLiteral("Samples of %1 bits in this format are not read.").arg(page.bits));
        if (page.kind == Kind::Palette)
            readPalette(tif, page);
        readExtraSamples(tif, page);
    }

    page.tiled = TIFFIsTiled(tif);
    page.planes = page.planar == PLANARCONFIG_SEPARATE ? page.samples : 1;
    uint64_t stripsPerPlane = 0, data = 0; // the decoded bytes of the page
    if (page.tiled) {
        uint32_t tileLength = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &page.tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
        if (page.tileWidth == 0 || tileLength == 0)
            refuse(QStringLiteral("The page's tiles have no size."));
        page.bandRows = std::min(tileLength, page.height);
        const uint64_t across = (uint64_t(page.width) + page.tileWidth - 1) / page.tileWidth;
        const uint64_t down = (uint64_t(page.height) + tileLength - 1) / tileLength;
        stripsPerPlane = across * down;
        data = uint64_t(TIFFTileSize64(tif)) * stripsPerPlane * uint64_t(page.planes);
    } else {
        uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        page.bandRows = std::min(std::max<uint32_t>(rowsPerStrip, 1), page.height);
        stripsPerPlane = page.height ? (uint64_t(page.height) + page.bandRows - 1) / page.bandRows : 0;
        data = uint64_t(TIFFVStripSize64(tif, page.height)) * uint64_t(page.planes);
    }
    page.rowBytes = uint64_t(TIFFScanlineSize64(tif));
    if (page.width == 0 || page.height == 0 || page.rowBytes == 0 || data == 0)
        refuse(QStringLiteral("The page has no pixels."));

    // Every strip or tile lies inside the file, and together they can hold the whole page.
    const uint64_t striles = stripsPerPlane * uint64_t(page.planes);
    if (striles > UINT32_MAX)
        refuse(QStringLiteral("The page has too many strips or tiles."));
    uint64_t held = 0;
    for (uint32_t s = 0; s < uint32_t(striles); ++s) {
        int error = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, s, &error);
        const uint64_t count = error ? 0 : TIFFGetStrileByteCountWithErr(tif, s, &error);
        // An index beyond the file's own offsets is an error too: the file has fewer than its size needs.
        if (error || count == 0 || offset > fileSize || count > fileSize - offset)
            refuse(QStringLiteral("Strip or tile %1 lies outside the file.").arg(s));
        held += count;
    }
    if (held < (data + maxExpansion(page.compression) - 1) / maxExpansion(page.compression))
        refuse(QStringLiteral("The page's data is too small for its size."));
    return page;
}

// Whether the page fits the limits with everything its decoding holds at once.
void checkLimits(TIFF *tif, const Page &page)
{
    const int64_t w = page.width, h = page.height;
    int64_t bytes = w * h * (page.hasMask() || page.kind == Kind::RgbaImage ? 4 : 3);
    if (page.converted())
        bytes += w * h * page.colours; // the samples before they become sRGB
    if (page.kind == Kind::RgbaImage)
        bytes += w * h * 4; // libtiff's raster
    else
        bytes += int64_t(page.rowBytes) * page.bandRows * page.planes + (page.tiled ? TIFFTileSize64(tif) : 0) + 4 * w;
    if (!withinPictureLimits(w, h, bytes) || w * 3 > INT_MAX)
        refuse(QStringLiteral("The page of %1 x %2 pixels is above the picture limits.").arg(w).arg(h));
}

QImage newPlane(const Page &page, QImage::Format format)
{
    QImage plane(int(page.width), int(page.height), format);
    if (plane.isNull())
        throw std::bad_alloc();
    return plane;
}

// Whether the page's strips hold exactly the picture's RGB888 rows, so they decode in place.
bool stripsAreRows(const Page &page, const QImage &pixels)
{
    return !page.tiled && page.kind == Kind::Rgb && page.bits == 8 && page.planar == PLANARCONFIG_CONTIG &&
           page.samples == 3 && uint64_t(pixels.bytesPerLine()) == page.rowBytes;
}

// Decodes each strip straight into the picture's rows: no band buffer, no second copy.
void readStripsInPlace(TIFF *tif, const Page &page, Picture &picture)
{
    for (uint32_t y0 = 0; y0 < page.height; y0 += page.bandRows) {
        const uint32_t rows = std::min(page.bandRows, page.height - y0);
        const tmsize_t size = tmsize_t(page.rowBytes * rows);
        if (TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y0, 0), picture.pixels.scanLine(int(y0)), size) != size)
            refuse(QStringLiteral("The strip of row %1 cannot be read.").arg(y0));
    }
}

// Reads the samples band by band (a strip, or a row of tiles) and converts them row by row into the
// picture, or for CMYK and Lab pages into samples, rows of width x colours bytes.
void readSamples(TIFF *tif, const Page &page, Picture &picture, std::vector<uchar> &samples)
{
    if (stripsAreRows(page, picture.pixels))
        return readStripsInPlace(tif, page, picture);
    const size_t planeBytes = size_t(page.rowBytes) * page.bandRows;
    std::vector<uchar> band(planeBytes * size_t(page.planes));
    std::vector<uchar> tile(page.tiled ? size_t(TIFFTileSize64(tif)) : 0);
    const uint64_t tileRowBytes = page.tiled ? uint64_t(TIFFTileRowSize64(tif)) : 0;
    Channels channels(page.width);
    std::vector<const uchar *> planes(size_t(page.planes));

    for (uint32_t y0 = 0; y0 < page.height; y0 += page.bandRows) {
        const uint32_t rows = std::min(page.bandRows, page.height - y0);
        for (int p = 0; p < page.planes; ++p) {
            uchar *to = band.data() + planeBytes * size_t(p);
            if (!page.tiled) {
                const tmsize_t size = tmsize_t(page.rowBytes * rows);
                if (TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y0, uint16_t(p)), to, size) != size)
                    refuse(QStringLiteral("The strip of row %1 cannot be read.").arg(y0));
                continue;
            }
            for (uint32_t x0 = 0, c = 0; x0 < page.width; x0 += page.tileWidth, ++c) {
                const tmsize_t size = tmsize_t(tile.size());
                if (TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x0, y0, 0, uint16_t(p)), tile.data(), size) != size)
                    refuse(QStringLiteral("The tile at %1, %2 cannot be read.").arg(x0).arg(y0));
                const uint64_t at = c * tileRowBytes;
                const size_t n = size_t(std::min(tileRowBytes, page.rowBytes - at));
                for (uint32_t r = 0; r < rows; ++r)
                    std::memcpy(to + r * page.rowBytes + at, tile.data() + r * tileRowBytes, n);
            }
        }
        for (uint32_t r = 0; r < rows; ++r) {
            for (int p = 0; p < page.planes; ++p)
                planes[size_t(p)] = band.data() + planeBytes * size_t(p) + r * page.rowBytes;
            const int y = int(y0 + r);
            uchar *to = page.converted() ? samples.data() + size_t(y) * page.width * size_t(page.colours)
                                         : picture.pixels.scanLine(y);
            convertRow(page, planes.data(), channels, to, page.hasMask() ? picture.mask.scanLine(y) : nullptr);
        }
    }
}

// Other photometrics through libtiff's RGBA-image interface, whose colours come premultiplied.
void readRgbaImage(TIFF *tif, const Page &page, Picture &picture)
{
    char message[1024] = {};
    TIFFRGBAImage image;
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&image, tif, 0, message))
        refuse(QString::fromUtf8(message));
    image.req_orientation = image.orientation; // rows as stored, as every other page is read
    std::vector<uint32_t> raster(size_t(page.width) * page.height);
    const bool read = TIFFRGBAImageGet(&image, raster.data(), page.width, page.height);
    const bool alpha = image.alpha != 0;
    TIFFRGBAImageEnd(&image);
    if (!read)
        refuse(QStringLiteral("The page cannot be read."));
    if (alpha)
        picture.mask = newPlane(page, QImage::Format_Grayscale8);
    for (uint32_t y = 0; y < page.height; ++y) {
        const uint32_t *from = raster.data() + size_t(y) * page.width;
        uchar *rgb = picture.pixels.scanLine(int(y));
        for (uint32_t x = 0; x < page.width; ++x, rgb += 3) {
            const uint32_t a = TIFFGetA(from[x]);
            uint32_t c[3] = {TIFFGetR(from[x]), TIFFGetG(from[x]), TIFFGetB(from[x])};
            for (int i = 0; i < 3; ++i)
                rgb[i] = uchar(alpha && a != 0 && a != 255 ? std::min<uint32_t>(255, 255 * c[i] / a) : c[i]);
            if (alpha)
                picture.mask.scanLine(int(y))[x] = uchar(255 - a);
        }
    }
}

uint32_t dpi1000(bool present, float value, uint16_t unit)
{
    const double factor = unit == RESUNIT_CENTIMETER ? kCentimetresPerInch : unit == RESUNIT_INCH ? 1 : 0;
    const double dpi = double(value) * factor * 1000;
    if (!present || !(dpi >= 1) || dpi > double(UINT32_MAX))
        return kDefaultDpi1000;
    return uint32_t(std::lround(dpi));
}

void readResolution(TIFF *tif, Picture &picture)
{
    float x = 0, y = 0;
    const bool hasX = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x);
    const bool hasY = TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y);
    const uint16_t unit = field16(tif, TIFFTAG_RESOLUTIONUNIT);
    picture.dpiX1000 = dpi1000(hasX, x, unit);
    picture.dpiY1000 = dpi1000(hasX, hasY ? y : x, unit);
}

QByteArray iccProfile(TIFF *tif)
{
    uint32_t size = 0;
    void *data = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_ICCPROFILE, &size, &data) || !data || size > uint32_t(kMaxProfileBytes))
        return {};
    return QByteArray(static_cast<const char *>(data), int(size));
}

// The profile the picture keeps, having converted a CMYK or Lab page's samples to sRGB: through the
// embedded CMYK profile when it may be kept, else by the formula; Lab through lcms2's Lab profile.
QByteArray settleColour(TIFF *tif, const Page &page, const std::vector<uchar> &samples, Picture &picture)
{
    if (!page.converted())
        return keptProfile(iccProfile(tif),
                           page.kind == Kind::Grey ? colour::ColourSpace::Grey : colour::ColourSpace::Rgb);
    const SrgbConversion conversion =
        page.kind == Kind::Lab
            ? SrgbConversion::fromLab()
            : SrgbConversion::fromCmyk(false, usableProfile(iccProfile(tif), colour::ColourSpace::Cmyk));
    conversion.convertImage(samples.data(), qsizetype(page.width) * page.colours, picture.pixels);
    return conversion.throughProfile() ? colour::Profile::srgb()->bytes() : QByteArray();
}

// Decodes the current directory of tif.
Picture decodePage(TIFF *tif, uint64_t fileSize, ColourMode mode, const Messages &messages)
{
    const Page page = readPage(tif, fileSize);
    checkLimits(tif, page);
    Picture picture;
    picture.pixels = newPlane(page, QImage::Format_RGB888);
    std::vector<uchar> samples(page.converted() ? size_t(page.width) * page.height * size_t(page.colours) : 0);
    if (page.kind == Kind::RgbaImage) {
        readRgbaImage(tif, page, picture);
    } else {
        if (page.hasMask())
            picture.mask = newPlane(page, QImage::Format_Grayscale8);
        readSamples(tif, page, picture, samples);
    }
    if (messages.lostData)
        refuse(messages.error);
    picture.iccProfile = settleColour(tif, page, samples, picture);
    const bool storedGrey = page.kind == Kind::Grey;
    picture.grey = mode == ColourMode::Grey || (mode == ColourMode::AsStored && storedGrey);
    if (mode == ColourMode::Grey && !storedGrey)
        greyPixels(picture.pixels);
    readResolution(tif, picture);
    if (!picture.mask.isNull()) {
        picture.transparency.kind = 3;
        picture.transparency.mask = picture.mask;
    }
    return picture;
}

QSize sizeOf(TIFF *tif)
{
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    return width > uint32_t(INT_MAX) || height > uint32_t(INT_MAX) ? QSize() : QSize(int(width), int(height));
}

// Moves to the first page of the size; its index, or -1 when there is none within kMaxPages or the
// directory chain breaks or loops first.
int findPage(TIFF *tif, const QSize &size, Messages &messages)
{
    for (int index = 0; index < kMaxPages; ++index) {
        if (sizeOf(tif) == size)
            return index;
        if (TIFFLastDirectory(tif))
            return -1;
        messages.lostData = false; // what was lost in a page passed over does not count
        if (!TIFFReadDirectory(tif))
            return -1;
    }
    return -1;
}

// Writes every strip of the picture's rows: samples interleaved, alpha after the colours.
void writeStrips(TIFF *tif, const QImage &image, const QImage &mask, int colours, const Messages &messages)
{
    const bool masked = !mask.isNull();
    const int samples = colours + (masked ? 1 : 0);
    const int width = image.width(), height = image.height();
    const size_t rowBytes = size_t(width) * size_t(samples);
    std::vector<uchar> strip(rowBytes * kWriteRowsPerStrip);
    for (int y0 = 0, s = 0; y0 < height; y0 += int(kWriteRowsPerStrip), ++s) {
        const int rows = std::min(int(kWriteRowsPerStrip), height - y0);
        for (int r = 0; r < rows; ++r) {
            const uchar *line = image.constScanLine(y0 + r);
            uchar *to = strip.data() + size_t(r) * rowBytes;
            if (!masked) {
                std::memcpy(to, line, rowBytes);
                continue;
            }
            const uchar *maskLine = mask.constScanLine(y0 + r);
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < colours; ++c)
                    *to++ = *line++;
                *to++ = uchar(255 - maskLine[x]);
            }
        }
        if (TIFFWriteEncodedStrip(tif, uint32_t(s), strip.data(), tmsize_t(rowBytes * size_t(rows))) < 0)
            fail(E_FAIL, QStringLiteral("The picture could not be encoded as TIFF: %1").arg(messages.error));
    }
}

} // namespace

bool isTiff(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        return false;
    const char *p = bytes.constData();
    return (std::memcmp(p, "II", 2) == 0 && (p[2] == 42 || p[2] == 43) && p[3] == 0) ||
           (std::memcmp(p, "MM", 2) == 0 && p[2] == 0 && (p[3] == 42 || p[3] == 43));
}

bool decodeTiff(const QByteArray &bytes, ColourMode mode, Picture &out, TiffPage *page)
{
    TiffPage unused;
    TiffPage &result = page ? *page : unused;
    result.index = -1;
    result.error.clear();
    if (!isTiff(bytes)) {
        result.error = QStringLiteral("The bytes are not a TIFF file.");
        return false;
    }
    Messages messages;
    MemoryFile file;
    file.bytes = &bytes;
    try {
        TiffHandle tif = openTiff("r", file, messages);
        if (!tif)
            refuse(messages.error.isEmpty() ? QStringLiteral("The TIFF file cannot be opened.") : messages.error);
        const int index = result.size.isEmpty() ? 0 : findPage(tif.get(), result.size, messages);
        if (index < 0)
            refuse(messages.error.isEmpty() ? QStringLiteral("The file has no page of %1 x %2 pixels.")
                                                  .arg(result.size.width())
                                                  .arg(result.size.height())
                                            : messages.error);
        Picture picture = decodePage(tif.get(), file.size(), mode, messages);
        result.index = index;
        out = std::move(picture);
        return true;
    } catch (const NotRead &notRead) {
        // libtiff's text names the cause where it reported one.
        result.error = messages.error.isEmpty() ? notRead.why : messages.error;
        return false;
    }
}

namespace {

std::optional<QString> textTag(TIFF *tif, uint32_t tag)
{
    const char *text = nullptr;
    if (TIFFGetField(tif, tag, &text) != 1 || !text)
        return std::nullopt;
    return QString::fromLatin1(text);
}

std::optional<double> resolutionTag(TIFF *tif, uint32_t tag)
{
    float value = 0;
    if (TIFFGetField(tif, tag, &value) != 1 || !std::isfinite(value))
        return std::nullopt;
    return double(value);
}

// UserComment of the Exif directory at offset, as libtiff hands out its bytes (the count is 16 or
// 32 bits wide as the field says).
std::optional<QString> userComment(TIFF *tif, toff_t offset)
{
    if (!TIFFReadEXIFDirectory(tif, offset))
        return std::nullopt;
    const TIFFField *field = TIFFFieldWithTag(tif, EXIFTAG_USERCOMMENT);
    if (!field || !TIFFFieldPassCount(field) || TIFFFieldDataType(field) != TIFF_UNDEFINED)
        return std::nullopt;
    const unsigned char *data = nullptr;
    uint32_t count = 0;
    bool found = false;
    if (TIFFFieldSetGetCountSize(field) == 2) {
        uint16_t count16 = 0;
        found = TIFFGetField(tif, EXIFTAG_USERCOMMENT, &count16, &data) == 1;
        count = count16;
    } else {
        found = TIFFGetField(tif, EXIFTAG_USERCOMMENT, &count, &data) == 1;
    }
    if (!found || !data)
        return std::nullopt;
    return userCommentText(data, count, TIFFIsBigEndian(tif));
}

} // namespace

bool probeTiffWithLibtiff(QIODevice &device, const QByteArray &head, int64_t budget, PictureProbe &out,
                          TiffProbeReads &reads)
{
    Messages messages;
    MemoryFile file;
    file.device = &device;
    file.deviceSize = uint64_t(device.size());
    file.bytes = &head;
    file.budget = budget;
    file.taken = std::max<int64_t>(reads.taken, head.size());
    file.window = reads.window;
    file.windowAt = reads.windowAt;
    PictureProbe probe;
    {
        TiffHandle tif = openTiff("r", file, messages);
        reads.taken = file.taken;
        if (!tif)
            return false;
        const QSize first = sizeOf(tif.get());
        if (first.isEmpty() || !withinPictureLimitsPerPixel(first.width(), first.height(), 4))
            return false;
        const uint16_t photometric = field16(tif.get(), TIFFTAG_PHOTOMETRIC);
        probe.bits = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK ? 8 : 24;
        probe.tags.imageDescription = textTag(tif.get(), TIFFTAG_IMAGEDESCRIPTION);
        uint16_t orientation = 0;
        if (TIFFGetField(tif.get(), TIFFTAG_ORIENTATION, &orientation) == 1)
            probe.tags.orientation = orientation;
        probe.tags.xResolution = resolutionTag(tif.get(), TIFFTAG_XRESOLUTION);
        probe.tags.yResolution = resolutionTag(tif.get(), TIFFTAG_YRESOLUTION);
        toff_t exifOffset = 0;
        const bool hasExif = TIFFGetField(tif.get(), TIFFTAG_EXIFIFD, &exifOffset) == 1;
        // The pages libtiff reaches within the budget; a chain that breaks or loops ends the list.
        probe.images.push_back(first);
        while (int(probe.images.size()) < kMaxPages && !TIFFLastDirectory(tif.get()) && TIFFReadDirectory(tif.get()))
            probe.images.push_back(sizeOf(tif.get()));
        if (hasExif)
            probe.tags.userComment = userComment(tif.get(), exifOffset);
        reads.taken = file.taken;
    }
    probe.format = BITMAP_FILE_TIFF;
    out = std::move(probe);
    return true;
}

bool probeTiff(QIODevice &device, const QByteArray &head, int64_t budget, PictureProbe &out, int64_t &bytesRead)
{
    TiffProbeReads reads;
    std::optional<PictureProbe> plain = probePlainTiff(device, head, budget, reads);
    // The plain reader's window is handed on, so libtiff reads nothing twice that lies within it.
    bool probed = false;
    if (!plain) {
        probed = probeTiffWithLibtiff(device, head, budget, out, reads);
    } else if (withinPictureLimitsPerPixel(plain->images[0].width(), plain->images[0].height(), 4)) {
        plain->format = BITMAP_FILE_TIFF;
        out = std::move(*plain);
        probed = true;
    }
    bytesRead = reads.taken;
    return probed;
}

QByteArray encodeTiff(const Picture &picture, bool grey)
{
    const QImage image = grey ? imageForWriting(picture, true) : picture.pixels;
    const bool masked = !picture.mask.isNull();
    const int colours = grey ? 1 : 3;
    QByteArray bytes;
    MemoryFile file;
    file.out = &bytes;
    Messages messages;
    TiffHandle tif = openTiff("wl", file, messages);
    if (!tif)
        fail(E_FAIL, QStringLiteral("The picture could not be encoded as TIFF: %1").arg(messages.error));
    TIFF *t = tif.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, colours + (masked ? 1 : 0));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kWriteRowsPerStrip);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, picture.dpiX1000 / 1000.0);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, picture.dpiY1000 / 1000.0);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (masked) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    const QByteArray profile = profileForWriting(picture, grey);
    if (!profile.isEmpty())
        TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(profile.size()), profile.constData());
    writeStrips(t, image, picture.mask, colours, messages);
    if (!TIFFWriteDirectory(t))
        fail(E_FAIL, QStringLiteral("The picture could not be encoded as TIFF: %1").arg(messages.error));
    tif.reset();
    if (!messages.error.isEmpty())
        fail(E_FAIL, QStringLiteral("The picture could not be encoded as TIFF: %1").arg(messages.error));
    return bytes;
}

} // namespace imaging
