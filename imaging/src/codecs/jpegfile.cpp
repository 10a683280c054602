#include "imaging/src/codecs/jpegfile.h"

#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/bitmapfile.h"
#include "imaging/src/codecs/embeddedprofile.h"
#include "imaging/src/codecs/exiftags.h"
#include "imaging/src/core/failure.h"
#include "imaging/src/codecs/picturelimits.h"
#include "imaging/src/codecs/srgbconversion.h"
#include "imaging/src/filters/tone.h"

#include <cstdio> // jpeglib.h uses FILE

#include <jpeglib.h>
// After jpeglib.h: its configuration decides which messages exist (arithmetic coding).
#include <jerror.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace imaging {

namespace {

// Damaged progressive files can hold endless tiny scans; real ones have about ten.
constexpr int kMaxProgressiveScans = 500;
// libjpeg's own memory besides the coefficient buffers: tables, row groups, saved markers.
constexpr long kLibraryWorkBytes = 64L << 20;
constexpr unsigned kMaxMarkerBytes = 0xFFFF;
constexpr size_t kFirstOutputBytes = 1 << 16;

// libjpeg reports errors, and the warnings that mean lost data, by jumping back to the step that
// ran (jpegStep), with its message kept. pub comes first: libjpeg hands back a pointer to it.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    bool badIccMarkers = false;
};

[[noreturn]] void jumpBack(j_common_ptr cinfo)
{
    auto *errors = reinterpret_cast<ErrorManager *>(cinfo->err);
    errors->pub.format_message(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (level -1) that data is lost end the decoding: entropy-coded data cut short or damaged, an
// inconsistent progression (a scan missing), scan parameters a sequential file cannot have. ICC
// markers that do not fit together are noted: the profile is lost, which only a CMYK file cannot do
// without (readHeader). The others, such as stray bytes before a marker, and trace messages lose
// nothing and are ignored.
void onMessage(j_common_ptr cinfo, int level)
{
    if (level != -1)
        return;
    if (cinfo->err->msg_code == JWRN_BOGUS_ICC)
        reinterpret_cast<ErrorManager *>(cinfo->err)->badIccMarkers = true;
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL:
        jumpBack(cinfo);
    default:
        break;
    }
}

void countScans(j_common_ptr cinfo)
{
    const auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->progressive_mode && d->input_scan_number > kMaxProgressiveScans) {
        auto *errors = reinterpret_cast<ErrorManager *>(cinfo->err);
        std::snprintf(errors->message, sizeof errors->message, "more than %d scans", kMaxProgressiveScans);
        std::longjmp(errors->jump, 1);
    }
}

void setUpErrors(ErrorManager &errors)
{
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jumpBack;
    errors.pub.emit_message = onMessage;
}

// Runs a step of libjpeg calls; false when libjpeg reported an error. The jump skips the step's
// frames, so a step holds no object with a destructor and takes no memory of its own.
template <class Step> bool jpegStep(ErrorManager &errors, Step &&step)
{
    if (setjmp(errors.jump))
        return false;
    step();
    return true;
}

struct Decoder {
    ErrorManager errors;
    jpeg_progress_mgr progress{};
    jpeg_decompress_struct cinfo{};
    JOCTET *icc = nullptr;
    unsigned iccLength = 0;

    Decoder()
    {
        setUpErrors(errors);
        cinfo.err = &errors.pub;
        progress.progress_monitor = countScans;
    }
    ~Decoder()
    {
        jpeg_destroy_decompress(&cinfo);
        std::free(icc);
    }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    bool readHeader(const QByteArray &bytes)
    {
        return jpegStep(errors, [&] {
            jpeg_create_decompress(&cinfo);
            cinfo.progress = &progress;
            jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(bytes.constData()),
                         static_cast<unsigned long>(bytes.size()));
            jpeg_save_markers(&cinfo, JPEG_APP0 + 1, kMaxMarkerBytes); // Exif
            jpeg_save_markers(&cinfo, JPEG_APP0 + 2, kMaxMarkerBytes); // ICC profile
            jpeg_read_header(&cinfo, TRUE);
            jpeg_read_icc_profile(&cinfo, &icc, &iccLength);
        });
    }
};

// Reads the numbers of an Exif block (a TIFF header and its first directory) in its byte order.
class ExifReader {
public:
    ExifReader(const JOCTET *data, size_t size) : m_data(data), m_size(size) {}

    bool bigEndian() const { return m_size >= 2 && m_data[0] == 'M'; }
    bool has(size_t at, size_t count) const { return at <= m_size && count <= m_size - at; }
    uint32_t u16(size_t at) const
    {
        return bigEndian() ? uint32_t(m_data[at]) << 8 | m_data[at + 1] : uint32_t(m_data[at + 1]) << 8 | m_data[at];
    }
    uint32_t u32(size_t at) const { return bigEndian() ? u16(at) << 16 | u16(at + 2) : u16(at + 2) << 16 | u16(at); }

private:
    const JOCTET *m_data;
    size_t m_size;
};

constexpr uint32_t kTagXResolution = 282, kTagYResolution = 283, kTagResolutionUnit = 296;
constexpr uint32_t kTypeShort = 3, kTypeRational = 5;
constexpr uint32_t kUnitCentimetre = 3;
constexpr double kCentimetresPerInch = 2.54;
constexpr double kMaxDpi = 4'000'000;

// dpi x 1000 of a density per unit (per cm when perCm), or 0 when it is none or out of range.
uint32_t dpi1000Of(double density, bool perCm)
{
    const double dpi = perCm ? density * kCentimetresPerInch : density;
    return dpi > 0 && dpi <= kMaxDpi ? uint32_t(std::lround(dpi * 1000)) : 0;
}

// The resolution of an Exif APP1 block: the first directory's XResolution and YResolution in its
// ResolutionUnit (inches unless it says centimetres). False when the block has none.
bool exifResolution(const jpeg_saved_marker_ptr marker, uint32_t &x, uint32_t &y)
{
    static const char kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (marker->data_length < sizeof kExif || std::memcmp(marker->data, kExif, sizeof kExif) != 0)
        return false;
    const ExifReader tiff(marker->data + sizeof kExif, marker->data_length - sizeof kExif);
    if (!tiff.has(0, 8))
        return false;
    const size_t directory = tiff.u32(4);
    if (!tiff.has(directory, 2))
        return false;
    const uint32_t count = tiff.u16(directory);
    double resolution[2] = {0, 0};
    bool perCm = false;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = directory + 2 + size_t(i) * 12;
        if (!tiff.has(entry, 12))
            return false;
        const uint32_t tag = tiff.u16(entry), type = tiff.u16(entry + 2);
        if (tag == kTagResolutionUnit && type == kTypeShort) {
            perCm = tiff.u16(entry + 8) == kUnitCentimetre;
        } else if ((tag == kTagXResolution || tag == kTagYResolution) && type == kTypeRational) {
            const size_t at = tiff.u32(entry + 8);
            if (!tiff.has(at, 8) || tiff.u32(at + 4) == 0)
                continue;
            resolution[tag - kTagXResolution] = double(tiff.u32(at)) / tiff.u32(at + 4);
        }
    }
    x = dpi1000Of(resolution[0], perCm);
    y = dpi1000Of(resolution[1], perCm);
    return x && y;
}

struct Resolution {
    uint32_t dpiX1000 = kDefaultDpi1000;
    uint32_t dpiY1000 = kDefaultDpi1000;
};

// The resolution of the JFIF density (unit 1 per inch, 2 per cm; 0 is an aspect ratio only), else
// of the Exif block, else 96 dpi. The markers are read before the decoding ends, which frees them.
Resolution readResolution(const jpeg_decompress_struct &cinfo)
{
    Resolution resolution;
    if (cinfo.saw_JFIF_marker) {
        const bool unitKnown = cinfo.density_unit == 1 || cinfo.density_unit == 2;
        const uint32_t x = unitKnown ? dpi1000Of(cinfo.X_density, cinfo.density_unit == 2) : 0;
        const uint32_t y = unitKnown ? dpi1000Of(cinfo.Y_density, cinfo.density_unit == 2) : 0;
        if (x && y)
            resolution = {x, y};
        return resolution;
    }
    uint32_t x = 0, y = 0;
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && exifResolution(m, x, y))
            return {x, y};
    return resolution;
}

// The bytes of the coefficient buffers libjpeg keeps for a whole image (progressive files).
int64_t coefficientBytes(const jpeg_decompress_struct &cinfo)
{
    int64_t bytes = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
        bytes += int64_t(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks *
                 int64_t(DCTSIZE2 * sizeof(JCOEF));
    return bytes;
}

// The strongest of the reductions 1/8, 1/4, 1/2 whose size (libjpeg rounds up) still covers target;
// 1 when none does.
unsigned coveringDenominator(const QSize &size, const QSize &target)
{
    for (unsigned n : {8u, 4u, 2u})
        if ((size.width() + int(n) - 1) / int(n) >= target.width() &&
            (size.height() + int(n) - 1) / int(n) >= target.height())
            return n;
    return 1;
}

// How the file's components become pixels: grey, RGB (from YCbCr or RGB), or CMYK (also from YCCK)
// converted to sRGB.
enum class JpegColour { Grey, Rgb, Cmyk, Unread };

JpegColour jpegColour(const jpeg_decompress_struct &cinfo)
{
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        return JpegColour::Grey;
    case JCS_YCbCr:
    case JCS_RGB:
        return JpegColour::Rgb;
    case JCS_CMYK:
    case JCS_YCCK:
        return JpegColour::Cmyk;
    default:
        return JpegColour::Unread;
    }
}

// The profile of the APP2 segments, when the picture may keep it (embeddedprofile.h). libjpeg has
// joined the segments only when their sequence numbers were complete, without gaps or repeats.
std::shared_ptr<const colour::Profile> embeddedProfile(const Decoder &d, JpegColour colour)
{
    if (!d.icc || d.iccLength > unsigned(kMaxProfileBytes))
        return nullptr;
    const colour::ColourSpace space = colour == JpegColour::Grey  ? colour::ColourSpace::Grey
                                      : colour == JpegColour::Rgb ? colour::ColourSpace::Rgb
                                                                  : colour::ColourSpace::Cmyk;
    return usableProfile(QByteArray(reinterpret_cast<const char *>(d.icc), int(d.iccLength)), space);
}

// CMYK samples into sRGB pixels: through the embedded profile, or by the plain formula without one.
// Adobe's APP14 marker means inverted samples.
void cmykToSrgb(const jpeg_decompress_struct &cinfo, std::shared_ptr<const colour::Profile> profile,
                const std::vector<JSAMPLE> &cmyk, QImage &pixels)
{
    SrgbConversion::fromCmyk(cinfo.saw_Adobe_marker, std::move(profile))
        .convertImage(cmyk.data(), qsizetype(pixels.width()) * 4, pixels);
}

// What the header says of the picture, the pixels aside.
struct Header {
    QSize size; // of the full pixels
    bool grey = false;
    Resolution resolution;
    QByteArray iccProfile; // the one the picture keeps
};

// Whether the markers of the bytes run whole from the start of the image to its end: every segment
// within the bytes, the entropy-coded data of every scan ended by a marker, the end-of-image marker
// reached, and, in a progressive file, every scan refining what the scans before it left, as libjpeg
// checks it (a scan missing shows there). Reads no entropy-coded data, so a cut file is refused at
// once; damage inside the data is found by the decode.
class MarkerWalk {
public:
    explicit MarkerWalk(const QByteArray &bytes)
        : m_p(reinterpret_cast<const uchar *>(bytes.constData())), m_size(size_t(bytes.size()))
    {
    }

    bool whole()
    {
        size_t at = 2; // after the start-of-image marker
        int scans = 0;
        for (;;) {
            // Bytes other than a marker are skipped, as libjpeg skips them with a harmless warning.
            const uchar *ff = next(at, 0xFF);
            if (!ff)
                return false;
            at = size_t(ff - m_p);
            while (at < m_size && m_p[at] == 0xFF)
                ++at;
            if (at >= m_size)
                return false;
            const uchar marker = m_p[at++];
            if (marker == kEndOfImage)
                return true;
            if (marker == 0 || (marker >= kRestart0 && marker <= kRestart7) || marker == kTem)
                continue;
            if (at + 2 > m_size)
                return false;
            const size_t length = size_t(m_p[at]) << 8 | m_p[at + 1];
            if (length < 2 || at + length > m_size)
                return false;
            const uchar *segment = m_p + at + 2;
            const size_t segmentSize = length - 2;
            at += length;
            if (isFrame(marker) && !frame(marker, segment, segmentSize))
                return false;
            if (marker == kStartOfScan) {
                if (++scans > kMaxProgressiveScans || !scan(segment, segmentSize))
                    return false;
                at = afterEntropyData(at);
                if (at == 0)
                    return false;
            }
        }
    }

private:
    static constexpr uchar kEndOfImage = 0xD9, kStartOfScan = 0xDA, kRestart0 = 0xD0, kRestart7 = 0xD7, kTem = 0x01;
    static constexpr int kMaxComponents = 4;
    static constexpr int kMaxAl = 13;

    static bool isFrame(uchar m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

    const uchar *next(size_t at, uchar byte) const
    {
        return at < m_size ? static_cast<const uchar *>(std::memchr(m_p + at, byte, m_size - at)) : nullptr;
    }

    bool frame(uchar marker, const uchar *s, size_t size)
    {
        if (size < 6)
            return false;
        m_progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        m_components = s[5];
        if (m_components < 1 || m_components > kMaxComponents || size < 6 + 3 * size_t(m_components))
            return false;
        for (int c = 0; c < m_components; ++c)
            m_ids[c] = s[6 + 3 * c];
        for (auto &bits : m_coefficientBits)
            bits.fill(-1);
        return true;
    }

    // The scan header; in a progressive file its band must follow on from what earlier scans left of
    // each of its components' coefficients.
    bool scan(const uchar *s, size_t size)
    {
        if (size < 1)
            return false;
        const int count = s[0];
        if (count < 1 || count > kMaxComponents || size < 4 + 2 * size_t(count))
            return false;
        if (!m_progressive)
            return true;
        const int ss = s[1 + 2 * count], se = s[2 + 2 * count];
        const int ah = s[3 + 2 * count] >> 4, al = s[3 + 2 * count] & 15;
        const bool dc = ss == 0;
        if ((dc && se != 0) || (!dc && (ss > se || se >= DCTSIZE2 || count != 1)) || (ah != 0 && al != ah - 1) ||
            al > kMaxAl)
            return false;
        for (int i = 0; i < count; ++i) {
            const int c = componentIndex(s[1 + 2 * i]);
            if (c < 0)
                return false;
            std::array<int, DCTSIZE2> &bits = m_coefficientBits[size_t(c)];
            if (!dc && bits[0] < 0)
                return false; // refining AC coefficients before any DC scan
            for (int k = ss; k <= se; ++k) {
                if (ah != std::max(bits[size_t(k)], 0))
                    return false;
                bits[size_t(k)] = al;
            }
        }
        return true;
    }

    int componentIndex(uchar id) const
    {
        for (int c = 0; c < m_components; ++c)
            if (m_ids[c] == id)
                return c;
        return -1;
    }

    // The offset of the marker that ends the entropy-coded data from at (0xFF then neither a stuffed
    // zero nor a restart marker), or 0 when the bytes end first.
    size_t afterEntropyData(size_t at) const
    {
        for (const uchar *ff = next(at, 0xFF); ff; ff = next(at, 0xFF)) {
            at = size_t(ff - m_p) + 1;
            if (at >= m_size)
                return 0;
            const uchar b = m_p[at];
            if (b != 0 && !(b >= kRestart0 && b <= kRestart7) && b != 0xFF)
                return at - 1;
        }
        return 0;
    }

    const uchar *m_p;
    size_t m_size;
    bool m_progressive = false;
    int m_components = 0;
    uchar m_ids[kMaxComponents] = {};
    std::array<std::array<int, DCTSIZE2>, kMaxComponents> m_coefficientBits{};
};

// Reads the header of the bytes into d and checks it: a colour space we read, the picture limits of the
// full size (whatever reduction a decode takes later, since the whole may be decoded), libjpeg's
// memory capped, and for a read (walk) the markers whole.
bool openHeader(Decoder &d, const QByteArray &bytes, bool walk)
{
    if (!isJpeg(bytes) || !d.readHeader(bytes))
        return false;
    jpeg_decompress_struct &cinfo = d.cinfo;
    const JpegColour colour = jpegColour(cinfo);
    if (colour == JpegColour::Unread)
        return false;
    const int64_t width = cinfo.image_width, height = cinfo.image_height;
    if (!jpegStep(d.errors, [&] { jpeg_calc_output_dimensions(&cinfo); }))
        return false;
    const int64_t coefficients = coefficientBytes(cinfo);
    const int64_t bytesNeeded =
        width * height * (colour == JpegColour::Cmyk ? 7 : 3) + width + (cinfo.progressive_mode ? coefficients : 0);
    if (!withinPictureLimits(width, height, bytesNeeded) || width * 4 > INT_MAX)
        return false;
    cinfo.mem->max_memory_to_use = long(coefficients) + kLibraryWorkBytes;
    return !walk || MarkerWalk(bytes).whole();
}

// The header of bytes readJpeg may keep, or false.
bool readHeader(const QByteArray &bytes, ColourMode mode, Header &out)
{
    Decoder d;
    if (!openHeader(d, bytes, true))
        return false;
    const JpegColour colour = jpegColour(d.cinfo);
    // Without its profile a CMYK file would be converted by the formula, far from its colours.
    if (colour == JpegColour::Cmyk && d.errors.badIccMarkers)
        return false;
    std::shared_ptr<const colour::Profile> profile = embeddedProfile(d, colour);
    QByteArray kept = profile ? profile->bytes() : QByteArray();
    if (colour == JpegColour::Cmyk)
        kept = SrgbConversion::fromCmyk(d.cinfo.saw_Adobe_marker, std::move(profile)).throughProfile()
                   ? colour::Profile::srgb()->bytes()
                   : QByteArray();
    out.size = QSize(int(d.cinfo.image_width), int(d.cinfo.image_height));
    out.grey = mode == ColourMode::Grey || (mode == ColourMode::AsStored && colour == JpegColour::Grey);
    out.resolution = readResolution(d.cinfo);
    out.iccProfile = kept;
    return true;
}

// Decodes bytes whose header readHeader took, at 1/denominator (1, 2, 4 or 8), in mode. False with the
// libjpeg message when the data turns out damaged.
bool decodePixels(const QByteArray &bytes, ColourMode mode, unsigned denominator, QImage &out, QString &message)
{
    Decoder d;
    if (!openHeader(d, bytes, false)) {
        message = QStringLiteral("its header cannot be read");
        return false;
    }
    jpeg_decompress_struct &cinfo = d.cinfo;
    const JpegColour colour = jpegColour(cinfo);
    const bool greyFile = colour == JpegColour::Grey;
    const bool cmykFile = colour == JpegColour::Cmyk;
    cinfo.out_color_space = greyFile ? JCS_GRAYSCALE : cmykFile ? JCS_CMYK : JCS_RGB;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.scale_num = 1;
    cinfo.scale_denom = denominator;
    if (!jpegStep(d.errors, [&] { jpeg_calc_output_dimensions(&cinfo); })) {
        message = QString::fromLatin1(d.errors.message);
        return false;
    }
    const int64_t width = cinfo.output_width, height = cinfo.output_height;
    QImage pixels(int(width), int(height), QImage::Format_RGB888);
    if (pixels.isNull())
        throw std::bad_alloc();
    noteJpegPixels(width * height);
    std::vector<JSAMPLE> greyRow(greyFile ? size_t(width) : 0);
    std::vector<JSAMPLE> cmyk(cmykFile ? size_t(width * height * 4) : 0);
    uchar *const rows = pixels.bits();
    const qsizetype line = pixels.bytesPerLine();
    if (!jpegStep(d.errors, [&] {
            jpeg_start_decompress(&cinfo);
            while (cinfo.output_scanline < cinfo.output_height) {
                uchar *to = rows + qsizetype(cinfo.output_scanline) * line;
                JSAMPROW row = greyFile   ? greyRow.data()
                               : cmykFile ? cmyk.data() + size_t(cinfo.output_scanline) * size_t(width) * 4
                                          : to;
                jpeg_read_scanlines(&cinfo, &row, 1);
                for (int64_t x = 0; greyFile && x < width; ++x, to += 3)
                    to[0] = to[1] = to[2] = greyRow[size_t(x)];
            }
            jpeg_finish_decompress(&cinfo);
        })) {
        message = QString::fromLatin1(d.errors.message);
        return false;
    }
    if (cmykFile)
        cmykToSrgb(cinfo, embeddedProfile(d, colour), cmyk, pixels);
    if (mode == ColourMode::Grey && !greyFile)
        greyPixels(pixels);
    out = std::move(pixels);
    return true;
}

// The picture of a header: its grey flag and metadata, the pixels left to the caller.
Picture pictureOf(const Header &header)
{
    Picture picture;
    picture.grey = header.grey;
    picture.dpiX1000 = header.resolution.dpiX1000;
    picture.dpiY1000 = header.resolution.dpiY1000;
    picture.iccProfile = header.iccProfile;
    return picture;
}

// The pixels of a file that was read, at 1/denominator. Damage found in its data is remembered, so
// that later needs fail at once with the same text.
QImage decodeOrigin(const JpegOrigin &origin, unsigned denominator)
{
    std::shared_ptr<const QString> damage = std::atomic_load(&origin.damage);
    if (!damage) {
        QImage pixels;
        QString message;
        if (decodePixels(origin.bytes, origin.mode, denominator, pixels, message))
            return pixels;
        damage = std::make_shared<const QString>(message);
        std::atomic_store(&origin.damage, damage);
    }
    fail(HR_ERROR_INVALID_DATA, QStringLiteral("The picture's JPEG file is damaged (%1).").arg(*damage));
}

// Collects libjpeg's output in memory it grows with realloc, freed by the owner whatever happens.
struct Destination {
    jpeg_destination_mgr pub; // first: libjpeg hands back a pointer to it
    JOCTET *data = nullptr;
    size_t capacity = 0;

    static void init(j_compress_ptr cinfo) { grow(cinfo); }
    // Called when the memory is full (and once at the start, with none).
    static boolean grow(j_compress_ptr cinfo)
    {
        auto *self = reinterpret_cast<Destination *>(cinfo->dest);
        const size_t capacity = self->capacity ? self->capacity * 2 : kFirstOutputBytes;
        auto *data = static_cast<JOCTET *>(std::realloc(self->data, capacity));
        if (!data)
            ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
        self->pub.next_output_byte = data + self->capacity;
        self->pub.free_in_buffer = capacity - self->capacity;
        self->data = data;
        self->capacity = capacity;
        return TRUE;
    }
    static void term(j_compress_ptr) {}

    Destination()
    {
        pub.next_output_byte = nullptr;
        pub.free_in_buffer = 0;
        pub.init_destination = init;
        pub.empty_output_buffer = grow;
        pub.term_destination = term;
    }
    ~Destination() { std::free(data); }
    size_t size() const { return capacity - pub.free_in_buffer; }
};

struct Encoder {
    ErrorManager errors;
    Destination destination;
    jpeg_compress_struct cinfo{};

    Encoder()
    {
        setUpErrors(errors);
        cinfo.err = &errors.pub;
    }
    ~Encoder() { jpeg_destroy_compress(&cinfo); }
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;
};

UINT16 wholeDpi(uint32_t dpi1000)
{
    return UINT16(std::clamp<uint32_t>((dpi1000 + 500) / 1000, 1, 65535));
}

constexpr int kDefaultLevel = 2;
constexpr int kMaxLevel = 10;
constexpr int kFullChromaQuality = 90;

} // namespace

bool isJpeg(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xD8\xFF");
}

bool readJpeg(const QByteArray &bytes, ColourMode mode, Picture &out)
{
    Header header;
    if (!readHeader(bytes, mode, header))
        return false;
    Picture picture = pictureOf(header);
    auto origin = std::make_shared<JpegOrigin>();
    origin->bytes = bytes;
    origin->mode = mode;
    origin->size = header.size;
    picture.jpeg = std::move(origin);
    out = std::move(picture);
    return true;
}

QImage decodeJpegPixels(const JpegOrigin &origin)
{
    return decodeOrigin(origin, 1);
}

QImage jpegPixelsCovering(const JpegOrigin &origin, const QSize &target)
{
    const unsigned denominator = coveringDenominator(origin.size, target);
    ReducedDecode &reduced = *origin.reduced;
    {
        std::lock_guard<std::mutex> hold(reduced.lock);
        if (reduced.denominator == denominator)
            return reduced.pixels;
    }
    // Decoded outside the lock: copies asking for other scales at once do not wait for each other.
    QImage pixels = decodeOrigin(origin, denominator);
    std::lock_guard<std::mutex> hold(reduced.lock);
    reduced.denominator = denominator;
    reduced.pixels = pixels;
    return pixels;
}

namespace {

// The Exif block of the first APP1 segment that holds one, or an empty array.
QByteArray exifBlockOf(const jpeg_decompress_struct &cinfo)
{
    static const char kExifHeader[] = "Exif\0\0";
    constexpr unsigned kExifHeaderBytes = sizeof kExifHeader - 1;
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length > kExifHeaderBytes &&
            std::memcmp(m->data, kExifHeader, kExifHeaderBytes) == 0)
            return QByteArray(reinterpret_cast<const char *>(m->data), int(m->data_length));
    return {};
}

} // namespace

bool probeJpeg(const QByteArray &head, PictureProbe &out)
{
    Decoder d;
    if (!isJpeg(head) || !d.readHeader(head))
        return false;
    const jpeg_decompress_struct &cinfo = d.cinfo;
    const JpegColour colour = jpegColour(cinfo);
    const int64_t width = cinfo.image_width, height = cinfo.image_height;
    if (colour == JpegColour::Unread || !withinPictureLimitsPerPixel(width, height, 3))
        return false;
    const bool progressive = cinfo.progressive_mode;
    const QByteArray exif = exifBlockOf(cinfo);
    PictureProbe probe;
    if (cinfo.saw_Adobe_marker || colour == JpegColour::Cmyk)
        probe.format = progressive ? BITMAP_FILE_JPEG_PROGRESSIVE_ADOBE : BITMAP_FILE_JPEG_ADOBE;
    else if (!exif.isEmpty())
        probe.format = progressive ? BITMAP_FILE_JPEG_PROGRESSIVE_EXIF : BITMAP_FILE_JPEG_EXIF;
    else
        probe.format = progressive ? BITMAP_FILE_JPEG_PROGRESSIVE : BITMAP_FILE_JPEG;
    probe.bits = colour == JpegColour::Grey ? 8 : 24;
    probe.images.push_back(QSize(int(width), int(height)));
    probe.tags = readExifBlock(exif);
    out = std::move(probe);
    return true;
}

int jpegQuality(long quality)
{
    if (quality > 100)
        fail(E_INVALIDARG, QStringLiteral("A JPEG quality of %1 is not possible.").arg(quality));
    if (quality > kMaxLevel)
        return int(quality);
    const long level = quality < 0 ? kDefaultLevel : quality;
    return int(98 - 4 * level);
}

QByteArray encodeJpeg(const Picture &picture, bool grey, int quality, bool progressive)
{
    const QImage image = grey ? imageForWriting(picture, true) : picture.pixels;
    const QByteArray profile = profileForWriting(picture, grey);
    Encoder e;
    jpeg_compress_struct &cinfo = e.cinfo;
    const bool written = jpegStep(e.errors, [&] {
        jpeg_create_compress(&cinfo);
        cinfo.dest = &e.destination.pub;
        cinfo.image_width = JDIMENSION(image.width());
        cinfo.image_height = JDIMENSION(image.height());
        cinfo.input_components = grey ? 1 : 3;
        cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality, TRUE);
        if (!grey) // the defaults halve the chroma both ways
            cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = quality >= kFullChromaQuality ? 1 : 2;
        cinfo.optimize_coding = TRUE;
        cinfo.dct_method = JDCT_ISLOW;
        if (progressive)
            jpeg_simple_progression(&cinfo);
        cinfo.write_JFIF_header = TRUE;
        cinfo.density_unit = 1;
        cinfo.X_density = wholeDpi(picture.dpiX1000);
        cinfo.Y_density = wholeDpi(picture.dpiY1000);
        jpeg_start_compress(&cinfo, TRUE);
        if (!profile.isEmpty())
            jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET *>(profile.constData()),
                                   unsigned(profile.size()));
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(cinfo.next_scanline)));
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
    });
    if (!written || e.destination.size() > size_t(INT_MAX))
        throw std::bad_alloc(); // the only error libjpeg reports for valid arguments
    return QByteArray(reinterpret_cast<const char *>(e.destination.data), int(e.destination.size()));
}

} // namespace imaging
