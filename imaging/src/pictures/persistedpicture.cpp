#include "imaging/src/pictures/persistedpicture.h"

#include "imaging/src/core/chunks.h"
#include "imaging/src/pictures/derivedcache.h"
#include "imaging/src/core/failure.h"
#include "imaging/src/codecs/jpegfile.h"
#include "imaging/src/codecs/picturefile.h"
#include "imaging/src/codecs/picturelimits.h"
#include "imaging/src/codecs/pngfile.h"
#include "imaging/src/codecs/tifffile.h"

#include <QBuffer>
#include <QImageWriter>
#include <QMap>

#include <cstring>

namespace imaging {

namespace {

const char kMagic[] = "HVZP";
constexpr quint16 kVersion = 1;

constexpr quint16 kFlagGrey = 1;
constexpr quint16 kFlagMask = 2;
constexpr quint16 kFlagSource = 4;
constexpr quint16 kFlagFileMask = 8;
constexpr quint16 kAllFlags = kFlagGrey | kFlagMask | kFlagSource | kFlagFileMask;

constexpr quint8 kEncodingPng = 0;
constexpr quint8 kEncodingJpeg = 1;
constexpr int kHeadBytes = 23;

const QString kWhat = QStringLiteral("picture");

// The file type codes of kept file bytes: those of SaveFile where the type has one, and codes of our own
// for the formats that are only read.
struct SourceType {
    quint16 code;
    const char *format; // the reader's format name (KeptSource::format)
};
const SourceType kSourceTypes[] = {
    {3, "tiff"}, {4, "tga"}, {6, "bmp"}, {10, "jpeg"}, {75, "png"}, {101, "gif"}, {102, "ico"}, {103, "webp"},
};

quint16 sourceCode(const QByteArray &format)
{
    for (const SourceType &t : kSourceTypes)
        if (format == t.format)
            return t.code;
    fail(E_UNEXPECTED, QStringLiteral("The picture keeps the bytes of an unknown file format."));
}

const char *sourceFormat(quint16 code)
{
    for (const SourceType &t : kSourceTypes)
        if (code == t.code)
            return t.format;
    return nullptr;
}

// Load flags, as LoadFile takes them, of the colour modes.
quint16 modeFlags(ColourMode mode)
{
    return mode == ColourMode::Grey ? 8 : mode == ColourMode::Colour ? 24 : 0;
}

bool modeOfFlags(quint16 flags, ColourMode &mode)
{
    switch (flags) {
    case 0:
        mode = ColourMode::AsStored;
        return true;
    case 8:
        mode = ColourMode::Grey;
        return true;
    case 24:
        mode = ColourMode::Colour;
        return true;
    default:
        return false;
    }
}

// PNG through Qt's writer at its default zlib level 6, which writes nothing but the pixels and their
// resolution, so that equal images give equal bytes.
QByteArray qtPng(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        throw std::bad_alloc(); // the writer fails only when it cannot take memory
    return png;
}

// A mask plane as an image of its bytes alone (none of the plane's metadata), for the writer.
QByteArray maskPng(const QImage &plane)
{
    return qtPng(
        QImage(plane.constBits(), plane.width(), plane.height(), plane.bytesPerLine(), QImage::Format_Grayscale8));
}

QByteArray encodedPixels(const Picture &picture, const PictureOptions &options)
{
    if (options.persistForm == 0)
        return QByteArray(1, char(kEncodingPng)) + qtPng(imageForWriting(picture, picture.grey));
    // The JPEG carries the pixels and the resolution; the profile has a chunk of its own.
    Picture plain;
    plain.pixels = picture.pixels;
    plain.grey = picture.grey;
    plain.dpiX1000 = picture.dpiX1000;
    plain.dpiY1000 = picture.dpiY1000;
    return QByteArray(1, char(kEncodingJpeg)) +
           encodeJpeg(plain, picture.grey, jpegQuality(options.persistLevel), false);
}

// The fields before the file's bytes in a SRC payload.
QByteArray sourceFields(const KeptSource &source)
{
    ByteWriter out;
    out.put<quint16>(sourceCode(source.format));
    out.put<quint16>(modeFlags(source.mode));
    out.put<quint16>(0); // only a file's first page keeps its bytes
    return out.bytes();
}

struct Head {
    quint32 width = 0;
    quint32 height = 0;
    quint16 flags = 0;
    quint32 dpiX1000 = 0;
    quint32 dpiY1000 = 0;
    quint8 transparency = 0;
    quint32 keyColour = kNoColour;

    QSize size() const { return QSize(int(width), int(height)); }
    bool isEmpty() const { return width == 0 && height == 0; }
};

// The HEAD payload: false when it is short or holds what this version does not know. A size must be
// empty or within the picture limits, so nothing larger is ever decoded.
bool parseHead(const QByteArray &bytes, Head &head)
{
    if (bytes.size() < kHeadBytes)
        return false;
    ByteReader in(bytes, kWhat);
    head.width = in.get<quint32>();
    head.height = in.get<quint32>();
    head.flags = in.get<quint16>();
    head.dpiX1000 = in.get<quint32>();
    head.dpiY1000 = in.get<quint32>();
    head.transparency = in.get<quint8>();
    head.keyColour = in.get<quint32>();
    const bool sizeOk = head.isEmpty()
                            ? (head.flags & ~kFlagGrey) == 0
                            : withinPictureLimits(head.width, head.height, int64_t(head.width) * head.height * 3);
    return sizeOk && (head.flags & ~kAllFlags) == 0 && head.dpiX1000 > 0 && head.dpiY1000 > 0 &&
           (head.transparency == 0 || head.transparency == 2 || head.transparency == 3);
}

// The JPEG pixels of a PIXL payload, read as a file whose pixels are decoded on first need (a
// picture loaded to be copied or measured, or not drawn at all, never decodes them). The decode is
// the whole one, never a reduced one; damage of the entropy-coded data shows at that need.
bool readStoredJpeg(const QByteArray &encoded, Picture &picture)
{
    if (!readJpeg(encoded, ColourMode::AsStored, picture))
        return false;
    auto origin = std::make_shared<JpegOrigin>(*picture.jpeg);
    origin->reducible = false;
    picture.jpeg = std::move(origin);
    return true;
}

// The pixels of a PIXL payload, of the head's size and colour.
bool decodePixels(const QByteArray &payload, const Head &head, Picture &out)
{
    if (payload.isEmpty())
        return false;
    Picture picture;
    bool read = false;
    if (quint8(payload[0]) == kEncodingPng) // the decoder keeps nothing of its bytes: read in place
        read = decodePng(QByteArray::fromRawData(payload.constData() + 1, payload.size() - 1), ColourMode::AsStored,
                         picture);
    else if (quint8(payload[0]) == kEncodingJpeg) // the picture keeps its bytes until it decodes them
        read = readStoredJpeg(payload.mid(1), picture);
    if (!read || picture.size() != head.size() || picture.grey != bool(head.flags & kFlagGrey))
        return false;
    // The stored pixels stand, whatever a source chunk decoded to.
    out.pixels = picture.pixels;
    out.jpeg = picture.jpeg;
    out.grey = picture.grey;
    return true;
}

// A mask plane of a MASK or TMSK payload, of the head's size.
bool decodeMask(const QByteArray &payload, const Head &head, QImage &out)
{
    Picture picture;
    if (!decodePng(payload, ColourMode::Grey, picture) || picture.pixels.size() != head.size())
        return false;
    QImage plane(picture.pixels.size(), QImage::Format_Grayscale8);
    if (plane.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < plane.height(); ++y) {
        const uchar *rgb = picture.pixels.constScanLine(y);
        uchar *to = plane.scanLine(y);
        for (int x = 0; x < plane.width(); ++x)
            to[x] = rgb[3 * x];
    }
    out = plane;
    return true;
}

// The file bytes of a SRC payload, decoded with their load flags and page; they must give the head's
// size and colour. A page other than the first gives the pixels but keeps no bytes (kept bytes decode
// to the first page).
bool decodeSource(const QByteArray &payload, const Head &head, Picture &out)
{
    if (payload.size() < 6)
        return false;
    ByteReader in(payload, kWhat);
    const char *format = sourceFormat(in.get<quint16>());
    ColourMode mode;
    if (!format || !modeOfFlags(in.get<quint16>(), mode))
        return false;
    const quint16 page = in.get<quint16>();
    const QByteArray bytes = payload.mid(6);
    Picture picture;
    if (page == 0) {
        if (!readPictureBytes(bytes, mode, PictureBytes::File, picture) || picture.source.format != format)
            return false;
    } else {
        TiffPage found;
        found.size = head.size();
        if (std::strcmp(format, "tiff") != 0 || !decodeTiff(bytes, mode, picture, &found) || found.index != page)
            return false;
    }
    if (picture.size() != head.size() || picture.grey != bool(head.flags & kFlagGrey))
        return false;
    out.pixels = picture.pixels;
    out.jpeg = picture.jpeg; // a JPEG source keeps its full pixels undecoded until needed
    out.grey = picture.grey;
    out.source = picture.source;
    return true;
}

} // namespace

// The encoded pixels, through the derived-result cache: they depend on the pixels (the identity),
// the grey flag, the resolution (a JPEG's density) and the options. Only a miss needs the pixels.
QByteArray cachedPixels(const PictureState &state)
{
    const Picture &picture = state.content();
    const PictureOptions &options = state.options();
    const QByteArray key = derivedKey(state.identity(), "persist",
                                      {picture.width(), picture.height(), picture.grey ? 1 : 0, picture.dpiX1000,
                                       picture.dpiY1000, options.persistForm, options.persistLevel});
    QByteArray bytes = findDerivedBytes(key);
    if (bytes.isEmpty()) {
        bytes = encodedPixels(state.picture(), options);
        storeDerivedBytes(key, bytes);
    }
    return bytes;
}

void savePersistedPicture(IStream *stream, const PictureState &state)
{
    const Picture &picture = state.content();
    const PictureOptions &options = state.options();
    const bool hasPixels = !picture.isEmpty();
    const bool compact = options.persistForm == 1;
    const bool writeSource = hasPixels && !picture.source.bytes.isEmpty() && (compact || options.fileMode == 1);
    const bool writePixels = hasPixels && !(compact && writeSource);
    const QImage &fileMask = picture.transparency.mask;
    const bool hasMask = hasPixels && !picture.mask.isNull();
    const bool hasFileMask = hasPixels && !fileMask.isNull();

    ByteWriter head;
    head.put<quint32>(quint32(picture.width()));
    head.put<quint32>(quint32(picture.height()));
    head.put<quint16>(quint16((picture.grey ? kFlagGrey : 0) | (hasMask ? kFlagMask : 0) |
                              (writeSource ? kFlagSource : 0) | (hasFileMask ? kFlagFileMask : 0)));
    head.put<quint32>(picture.dpiX1000);
    head.put<quint32>(picture.dpiY1000);
    head.put<quint8>(quint8(picture.transparency.kind));
    head.put<quint32>(picture.transparency.colour);

    ChunkWriter record(kMagic, kVersion);
    record.chunk("HEAD", head.bytes());
    if (writePixels)
        record.chunk("PIXL", cachedPixels(state));
    if (hasMask)
        record.chunk("MASK", maskPng(picture.mask));
    if (hasFileMask && fileMask != picture.mask)
        record.chunk("TMSK", maskPng(fileMask));
    if (!picture.iccProfile.isEmpty())
        record.chunk("ICCP", picture.iccProfile);
    if (writeSource)
        record.chunk("SRC ", {sourceFields(picture.source), picture.source.bytes});
    record.finish(stream, kWhat);
}

Picture loadPersistedPicture(IStream *stream, PictureIdentity *identity)
{
    RecordBytes record;
    ChunkReader reader(stream, kMagic, kVersion, kWhat, {"HEAD", "PIXL", "MASK", "TMSK", "ICCP", "SRC "},
                       identity ? &record : nullptr);
    // Each known chunk at most once, HEAD first; the payloads are decoded once all are read.
    QMap<QByteArray, QByteArray> chunks;
    QByteArray tag, payload;
    while (reader.next(tag, payload)) {
        if (chunks.contains(tag) || (chunks.isEmpty() && tag != "HEAD"))
            reader.damaged();
        chunks.insert(tag, payload);
    }
    Head head;
    if (!parseHead(chunks.value("HEAD"), head))
        reader.damaged();
    const bool hasPixels = chunks.contains("PIXL"), hasSource = chunks.contains("SRC ");
    const bool hasMask = chunks.contains("MASK"), hasFileMask = chunks.contains("TMSK");
    if (hasSource != bool(head.flags & kFlagSource) || hasMask != bool(head.flags & kFlagMask) ||
        (hasFileMask && !(head.flags & kFlagFileMask)) || ((head.flags & kFlagFileMask) && !hasFileMask && !hasMask) ||
        (hasPixels || hasSource) == head.isEmpty())
        reader.damaged();

    Picture picture;
    if (hasSource && !decodeSource(chunks.value("SRC "), head, picture))
        reader.damaged();
    if (hasPixels && !decodePixels(chunks.value("PIXL"), head, picture))
        reader.damaged();
    if (hasMask && !decodeMask(chunks.value("MASK"), head, picture.mask))
        reader.damaged();
    if (head.flags & kFlagFileMask) {
        picture.transparency.mask = picture.mask;
        if (hasFileMask && !decodeMask(chunks.value("TMSK"), head, picture.transparency.mask))
            reader.damaged();
    }
    picture.grey = head.flags & kFlagGrey;
    picture.dpiX1000 = head.dpiX1000;
    picture.dpiY1000 = head.dpiY1000;
    picture.transparency.kind = head.transparency;
    picture.transparency.colour = head.keyColour;
    picture.iccProfile = chunks.value("ICCP");
    if (identity)
        *identity = record.identity();
    return picture;
}

} // namespace imaging
