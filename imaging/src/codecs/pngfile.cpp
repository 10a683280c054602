/*
 * Reads, probes and writes PNG pictures in memory through libpng. Decoding first fills a Layout
 * from the header and the chunks before the pixels, checks the memory needed against the picture
 * limits, and then turns rows of samples into RGB888 pixels and an inverted alpha mask. Encoding
 * goes the other way, joining pixels and mask into rows. Calls that read or write the file run
 * inside pngStep, because libpng reports errors by a jump. Buffers and objects that own memory are
 * therefore made outside the steps and reached by reference.
 */
#include "imaging/src/codecs/pngfile.h"

#include "imaging/include/hvz/bitmap.h"
#include "imaging/src/codecs/embeddedprofile.h"
#include "imaging/src/codecs/exiftags.h"
#include "imaging/src/core/failure.h"
#include "imaging/src/codecs/picturelimits.h"
#include "imaging/src/filters/tone.h"

#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

namespace imaging {

namespace {

const uchar kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The largest ancillary chunk libpng may allocate (iCCP after inflating): a larger one is damage.
constexpr png_alloc_size_t kMaxChunkBytes = 16 << 20;

// The writer tries every filter per row (what libpng picks by default for 8-bit rows), fixed here so
// that the bytes do not depend on the library's defaults.
constexpr int kWriteFilters = PNG_ALL_FILTERS;

// libpng reports errors here and never returns: it jumps back to the step that ran (pngStep).
[[noreturn]] void jumpBack(png_structp png, png_const_charp)
{
    // The 1 comes back as the result of setjmp in pngStep, which takes its false branch.
    png_longjmp(png, 1);
}
void ignoreWarning(png_structp, png_const_charp) {}

// Runs a step of libpng calls; false when libpng reported an error. The jump skips the step's frames,
// so a step holds no object with a destructor and takes no memory of its own.
template <class Step> bool pngStep(png_structp png, Step &&step)
{
    // Each step sets the jump target anew, because the old one dies with the frame of the step
    // that set it.
    if (setjmp(png_jmpbuf(png)))
        return false;
    step();
    return true;
}

struct MemoryInput {
    const uchar *data;
    size_t size;
    // Never passes size, so size - at cannot wrap.
    size_t at;
};

void readInput(png_structp png, png_bytep out, size_t count)
{
    auto *in = static_cast<MemoryInput *>(png_get_io_ptr(png));
    // Compares with what is left rather than adding count to at, which could wrap. This is also
    // how a file cut short, or a probe's head that ends too early, becomes a failed step.
    if (count > in->size - in->at)
        png_error(png, "truncated");
    std::memcpy(out, in->data + in->at, count);
    in->at += count;
}

void appendOutput(png_structp png, png_bytep data, size_t count)
{
    auto *out = static_cast<QByteArray *>(png_get_io_ptr(png));
    bool appended = false;
    if (count <= size_t(INT_MAX - out->size())) {
        try {
            out->append(reinterpret_cast<const char *>(data), int(count));
            appended = true;
        } catch (const std::bad_alloc &) {
        }
    }
    // Raised after the catch block has ended, since a jump out of a handler would skip the release
    // of the exception. The exception itself must not travel through libpng's C frames either.
    if (!appended)
        png_error(png, "out of memory");
}

struct ReadStructs {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpBack, ignoreWarning);
    // Null when either creation fails, so callers need to test info alone.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    ~ReadStructs() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct WriteStructs {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpBack, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    ~WriteStructs() { png_destroy_write_struct(&png, &info); }
};

constexpr uint32_t colourRef(uchar r, uchar g, uchar b)
{
    // Red lies in the low byte: 255, 128, 0 gives 0x000080FF.
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

// What the header and the ancillary chunks say, and how a row of samples (1 byte per sample below
// 8 bits, big-endian pairs at 16) becomes RGB and mask values.
struct Layout {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, passes = 1;
    // The length of a row after unpacking, not as packed in the file.
    size_t rowBytes = 0;
    bool hasKey = false;          // tRNS of a grey or RGB file
    png_uint_16 key[3] = {};      // its samples (grey in key[0])
    bool hasPaletteAlpha = false; // tRNS of a palette file
    uchar palette[256][3] = {};
    // Entries the tRNS chunk does not cover stay 255, opaque, as the constructor sets them.
    uchar paletteAlpha[256];
    png_uint_32 dpmX = 0, dpmY = 0;

    Layout() { std::memset(paletteAlpha, 255, sizeof paletteAlpha); }

    int channels() const
    {
        switch (colourType) {
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        default:
            return 1;
        }
    }
    // The palette type carries the colour bit too, so a palette file does not count as grey even
    // when its entries all are.
    bool grey() const { return !(colourType & PNG_COLOR_MASK_COLOR); }
    bool hasMask() const { return (colourType & PNG_COLOR_MASK_ALPHA) || hasKey || hasPaletteAlpha; }

    png_uint_16 sample(const uchar *row, size_t i) const
    {
        return depth == 16 ? png_uint_16(row[2 * i] << 8 | row[2 * i + 1]) : row[i];
    }
    uchar to8(png_uint_16 v) const
    {
        // Rounds to the nearest value: 32768 gives (8355840 + 32767) / 65535 = 128.
        if (depth == 16)
            return uchar((uint32_t(v) * 255 + 32767) / 65535);
        // Spreads the short range over 0 to 255: a 4-bit 7 gives 7 * 255 / 15 = 119. Palette
        // samples are indices and must not be scaled.
        if (depth < 8 && colourType != PNG_COLOR_TYPE_PALETTE)
            return uchar(v * 255 / ((1 << depth) - 1));
        return uchar(v);
    }

    // One row of samples into RGB888 and, when there is one, the mask (255 - alpha).
    void convert(const uchar *row, uchar *rgb, uchar *mask) const
    {
        const int n = channels();
        for (png_uint_32 x = 0; x < width; ++x, rgb += 3) {
            const size_t at = size_t(x) * n;
            const png_uint_16 s0 = sample(row, at);
            uchar alpha = 255;
            switch (colourType) {
            case PNG_COLOR_TYPE_PALETTE:
                // An index beyond the file's palette finds a zeroed entry, so it becomes black.
                std::memcpy(rgb, palette[s0 & 0xFF], 3);
                alpha = paletteAlpha[s0 & 0xFF];
                break;
            case PNG_COLOR_TYPE_GRAY:
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                rgb[0] = rgb[1] = rgb[2] = to8(s0);
                // The key is compared at the file's own depth, before scaling. The 16-bit samples
                // 32768 and 32769 both become 128, but with a key of 32768 just the first is
                // transparent.
                if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
                    alpha = to8(sample(row, at + 1));
                else if (hasKey && s0 == key[0])
                    alpha = 0;
                break;
            default: {
                const png_uint_16 s1 = sample(row, at + 1), s2 = sample(row, at + 2);
                rgb[0] = to8(s0), rgb[1] = to8(s1), rgb[2] = to8(s2);
                if (colourType == PNG_COLOR_TYPE_RGB_ALPHA)
                    alpha = to8(sample(row, at + 3));
                else if (hasKey && s0 == key[0] && s1 == key[1] && s2 == key[2])
                    alpha = 0;
            }
            }
            // The mask runs against alpha: 0 is opaque and 255 fully transparent.
            if (mask)
                mask[x] = uchar(255 - alpha);
        }
    }

    // Kind 2 for one transparent colour, 3 for alpha; and that colour.
    void transparency(RecordedTransparency &out) const
    {
        // Called for pictures with a mask, so a file without a key here has an alpha channel or
        // palette alpha.
        if (hasKey) {
            const uchar g = to8(key[0]);
            out.kind = 2;
            out.colour = grey() ? colourRef(g, g, g) : colourRef(to8(key[0]), to8(key[1]), to8(key[2]));
            return;
        }
        out.kind = 3;
        if (!hasPaletteAlpha)
            return;
        // clear is -1 for no transparent entry, the index for exactly one, and 256 for several.
        // Alphas 255, 0, 255 give clear 1 and kind 2. Alphas 0, 0 give 256, and a single 128
        // counts as partial, so both stay kind 3.
        int clear = -1, partial = 0;
        for (int i = 0; i < 256; ++i) {
            if (paletteAlpha[i] == 0)
                clear = clear < 0 ? i : 256;
            else if (paletteAlpha[i] != 255)
                ++partial;
        }
        if (clear >= 0 && clear < 256 && partial == 0) {
            out.kind = 2;
            out.colour = colourRef(palette[clear][0], palette[clear][1], palette[clear][2]);
        }
    }
};

// Reads the header and the chunks before the pixels, and sets libpng up for rows of whole bytes.
void readHeader(png_structp png, png_infop info, Layout &layout)
{
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX); // picturelimits decides
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &layout.width, &layout.height, &layout.depth, &layout.colourType, &interlace, nullptr,
                 nullptr);
    // Unpacks samples of 1, 2 or 4 bits to a byte each without scaling them, which is what
    // sample() and to8() rely on.
    if (layout.depth < 8)
        png_set_packing(png);
    // Gives 7 for an interlaced file and 1 otherwise. Like the packing, it must be asked for
    // before png_read_update_info.
    layout.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Read after the update so that it counts unpacked samples: a 1-bit grey row of 10 pixels
    // takes 2 bytes in the file but 10 here.
    layout.rowBytes = png_get_rowbytes(png, info);

    png_colorp palette = nullptr;
    int paletteSize = 0;
    // The table belongs to the info struct, so its entries are copied into the layout.
    if (layout.colourType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &palette, &paletteSize))
        for (int i = 0; i < paletteSize && i < 256; ++i)
            layout.palette[i][0] = palette[i].red, layout.palette[i][1] = palette[i].green,
            layout.palette[i][2] = palette[i].blue;
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    png_color_16p key = nullptr;
    if (png_get_tRNS(png, info, &alpha, &alphaCount, &key)) {
        if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
            layout.hasPaletteAlpha = alphaCount > 0;
            for (int i = 0; i < alphaCount && i < 256; ++i)
                layout.paletteAlpha[i] = alpha[i];
        } else if (key && !(layout.colourType & PNG_COLOR_MASK_ALPHA)) {
            layout.hasKey = true;
            // libpng keeps a grey key in a field of its own. The other two samples are not looked
            // at for grey files.
            layout.key[0] = layout.grey() ? key->gray : key->red;
            layout.key[1] = key->green;
            layout.key[2] = key->blue;
        }
    }
    int unit = 0;
    // Without a metre unit the two numbers give just the pixel's proportions, so they are dropped
    // as if the file had no density.
    if (png_get_pHYs(png, info, &layout.dpmX, &layout.dpmY, &unit) && unit != PNG_RESOLUTION_METER)
        layout.dpmX = layout.dpmY = 0;
}

QByteArray iccProfile(png_structp png, png_infop info)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (!png_get_iCCP(png, info, &name, &compression, &profile, &length) || !profile)
        return {};
    // Copies the profile, whose memory goes with the info struct.
    return QByteArray(reinterpret_cast<const char *>(profile), int(length));
}

int clampedDpm(uint32_t dpm)
{
    // A density too large for int becomes 0, the same as for a file that states none.
    return dpm > uint32_t(INT_MAX) ? 0 : int(dpm);
}

} // namespace

bool isPng(const QByteArray &bytes)
{
    // The size is tested first so that memcmp stays within the bytes.
    return bytes.size() >= int(sizeof kSignature) && std::memcmp(bytes.constData(), kSignature, sizeof kSignature) == 0;
}

bool probePng(const QByteArray &head, PictureProbe &out)
{
    // The head may be just the start of a file. That is enough when it reaches the first pixel
    // chunk, where png_read_info stops. A head that ends sooner fails, and the caller may try
    // again with more bytes.
    ReadStructs s;
    if (!s.info || !isPng(head))
        return false;
    MemoryInput input{reinterpret_cast<const uchar *>(head.constData()), size_t(head.size()), 0};
    png_set_read_fn(s.png, &input, readInput);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0;
    png_uint_32 exifBytes = 0;
    png_bytep exif = nullptr;
    if (!pngStep(s.png, [&] {
            png_set_user_limits(s.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX); // picturelimits decides
            png_set_chunk_malloc_max(s.png, kMaxChunkBytes);
            png_read_info(s.png, s.info);
            png_get_IHDR(s.png, s.info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
            png_get_eXIf_1(s.png, s.info, &exifBytes, &exif);
        }))
        return false;
    if (!withinPictureLimitsPerPixel(width, height, 3))
        return false;
    PictureProbe probe;
    probe.format = BITMAP_FILE_PNG;
    // Palette files count as colour, as in Layout::grey().
    probe.bits = colourType & PNG_COLOR_MASK_COLOR ? 24 : 8;
    probe.images.push_back(QSize(int(width), int(height)));
    // An empty or oversized Exif block leaves the tags at their defaults and does not fail the
    // probe. The bytes are copied because they belong to the info struct.
    if (exif && exifBytes > 0 && exifBytes <= png_uint_32(kMaxExifBlockBytes))
        probe.tags = readExifBlock(QByteArray(reinterpret_cast<const char *>(exif), int(exifBytes)));
    out = std::move(probe);
    return true;
}

bool decodePng(const QByteArray &bytes, ColourMode mode, Picture &out)
{
    ReadStructs s;
    if (!s.info || !isPng(bytes))
        return false;
    MemoryInput input{reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), 0};
    png_set_read_fn(s.png, &input, readInput);
    Layout layout;
    if (!pngStep(s.png, [&] { readHeader(s.png, s.info, layout); }))
        return false;

    // Everything the decoding holds at once: pixels, mask, and the samples of one row or, for an
    // interlaced file, of every row.
    const int64_t w = layout.width, h = layout.height;
    // An interlaced row is complete only after the last pass, so all rows are kept, while
    // otherwise one row's buffer is used again and again. For 100 x 50 pixels of 8-bit RGBA that
    // is 20000 bytes of samples instead of 400.
    const int64_t rawRows = layout.passes > 1 ? h : 1;
    const int64_t bytesNeeded = w * h * (layout.hasMask() ? 4 : 3) + int64_t(layout.rowBytes) * rawRows;
    // The line length must fit an int, so 715827882 pixels is the widest picture.
    if (!withinPictureLimits(w, h, bytesNeeded) || w * 3 > INT_MAX)
        return false;

    Picture picture;
    picture.pixels = QImage(int(w), int(h), QImage::Format_RGB888);
    if (layout.hasMask())
        picture.mask = QImage(int(w), int(h), QImage::Format_Grayscale8);
    // Want of memory throws, so that it is not mistaken for a damaged file, which returns false.
    if (picture.pixels.isNull() || (layout.hasMask() && picture.mask.isNull()))
        throw std::bad_alloc();
    std::vector<uchar> raw(size_t(layout.rowBytes) * size_t(rawRows));
    // Taken before the steps, so that no QImage call, which might detach and allocate, happens
    // where an error can jump out.
    uchar *const pixels = picture.pixels.bits();
    // QImage pads lines to 4 bytes: 5 RGB pixels are 15 bytes but lie 16 apart. Rows are therefore
    // found by this stride, not by the width.
    const qsizetype pixelsLine = picture.pixels.bytesPerLine();
    uchar *const mask = layout.hasMask() ? picture.mask.bits() : nullptr;
    const qsizetype maskLine = picture.mask.bytesPerLine();
    auto convertRow = [&](const uchar *row, int64_t y) {
        layout.convert(row, pixels + y * pixelsLine, mask ? mask + y * maskLine : nullptr);
    };

    if (layout.passes > 1) {
        // Made outside the step, whose jump would skip its destructor.
        std::vector<png_bytep> rows(static_cast<size_t>(h));
        for (int64_t y = 0; y < h; ++y)
            rows[size_t(y)] = raw.data() + size_t(y) * layout.rowBytes;
        if (!pngStep(s.png, [&] {
                png_read_image(s.png, rows.data());
                // Reads on to the end chunk, so a file cut short after its last row is refused
                // too.
                png_read_end(s.png, nullptr);
            }))
            return false;
        for (int64_t y = 0; y < h; ++y)
            convertRow(rows[size_t(y)], y);
    } else if (!pngStep(s.png, [&] {
                   // 8-bit RGB rows are the pixels already: libpng writes them in place.
                   const bool inPlace = layout.colourType == PNG_COLOR_TYPE_RGB && layout.depth == 8 && !mask;
                   for (int64_t y = 0; y < h; ++y) {
                       // A file with a transparent key is left out, because its samples must be
                       // compared with the key to fill the mask.
                       if (inPlace) {
                           png_read_row(s.png, pixels + y * pixelsLine, nullptr);
                           continue;
                       }
                       png_read_row(s.png, raw.data(), nullptr);
                       convertRow(raw.data(), y);
                   }
                   png_read_end(s.png, nullptr);
               })) {
        return false;
    }

    // AsStored follows the file's colour type and does not look at the pixels.
    picture.grey = mode == ColourMode::Grey || (mode == ColourMode::AsStored && layout.grey());
    // Grey files are skipped because convert() already gave them three equal channels.
    if (mode == ColourMode::Grey && !layout.grey())
        greyPixels(picture.pixels);
    picture.dpiX1000 = dpi1000FromDotsPerMeter(clampedDpm(layout.dpmX));
    picture.dpiY1000 = dpi1000FromDotsPerMeter(clampedDpm(layout.dpmY));
    // The colour space passed is that of the file, not of the mode asked for, since the profile
    // describes the stored samples.
    picture.iccProfile =
        keptProfile(iccProfile(s.png, s.info), layout.grey() ? colour::ColourSpace::Grey : colour::ColourSpace::Rgb);
    if (layout.hasMask()) {
        layout.transparency(picture.transparency);
        picture.transparency.mask = picture.mask;
    }
    // The one place out is set, so a failure before it leaves the caller's picture as it was.
    out = std::move(picture);
    return true;
}

QByteArray encodePng(const Picture &picture, bool grey, int zlibLevel)
{
    const QImage image = grey ? imageForWriting(picture, true) : picture.pixels;
    const bool masked = !picture.mask.isNull();
    const int channels = grey ? 1 : 3;
    const int colourType = grey ? (masked ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                                : (masked ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
    const int width = image.width(), height = image.height();
    // Without a mask the image's own lines go to libpng and this stays empty. A masked colour row
    // of 100 pixels takes 400 bytes.
    std::vector<uchar> row(masked ? size_t(width) * (channels + 1) : 0);
    // Fetched before the step because it allocates.
    const QByteArray profile = profileForWriting(picture, grey);

    WriteStructs s;
    if (!s.info)
        throw std::bad_alloc();
    QByteArray out;
    png_set_write_fn(s.png, &out, appendOutput, nullptr);
    const bool written = pngStep(s.png, [&] {
        // Written at 8 bits per sample and not interlaced, whatever the depth of the file the
        // picture came from.
        png_set_IHDR(s.png, s.info, png_uint_32(width), png_uint_32(height), 8, colourType, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_pHYs(s.png, s.info, png_uint_32(dotsPerMeter(picture.dpiX1000)),
                     png_uint_32(dotsPerMeter(picture.dpiY1000)), PNG_RESOLUTION_METER);
        if (!profile.isEmpty())
            png_set_iCCP(s.png, s.info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE,
                         reinterpret_cast<png_const_bytep>(profile.constData()), png_uint_32(profile.size()));
        png_set_compression_level(s.png, zlibLevel);
        png_set_filter(s.png, PNG_FILTER_TYPE_BASE, kWriteFilters);
        // Writes the header chunks, so the density, profile, compression level and filters must be
        // set by now.
        png_write_info(s.png, s.info);
        for (int y = 0; y < height; ++y) {
            const uchar *line = image.constScanLine(y);
            if (masked) {
                const uchar *maskLine = picture.mask.constScanLine(y);
                uchar *to = row.data();
                // Puts alpha after the colour samples of each pixel, turning the mask back: mask
                // 255 becomes alpha 0. The colours themselves are written unchanged, even where
                // fully transparent.
                for (int x = 0; x < width; ++x) {
                    for (int c = 0; c < channels; ++c)
                        *to++ = *line++;
                    *to++ = uchar(255 - maskLine[x]);
                }
                line = row.data();
            }
            png_write_row(s.png, line);
        }
        // Finishes the file with its end chunk; until then out holds an incomplete PNG.
        png_write_end(s.png, nullptr);
    });
    if (!written)
        throw std::bad_alloc(); // the only error libpng reports for valid arguments
    return out;
}

} // namespace imaging
