/*
 * Stores a picture as a chunked record on a stream and reads it back. Saving packs size, greyness
 * and resolution into a HEAD payload and, unless the picture is empty, adds a PIXL payload made of
 * one encoding byte and a PNG. Loading walks the chunks and checks each against those already
 * read. HEAD has to come before PIXL, because the pixels are compared with the size and grey flag
 * that the head announced.
 */
#include "imaging/src/persistedpicture.h"

#include "imaging/src/chunks.h"
#include "imaging/src/failure.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <climits>

namespace imaging {

namespace {

const char kMagic[] = "HVZP";
constexpr quint16 kVersion = 1;
constexpr quint16 kFlagGrey = 1;
constexpr quint8 kEncodingPng = 0;
constexpr quint8 kNoTransparency = 0;
constexpr quint32 kNoKeyColour = 0xFFFFFFFF;
const QString kWhat = QStringLiteral("picture");

QByteArray encodePng(const Picture &picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(imageForWriting(picture, picture.grey)))
        fail(E_FAIL, QStringLiteral("The picture's pixels could not be encoded."));
    return png;
}

struct Head {
    quint32 width = 0;
    quint32 height = 0;
    bool grey = false;
    quint32 dpiX1000 = 0;
    quint32 dpiY1000 = 0;
};

// The HEAD payload: false when it is short or holds what this version does not know.
bool parseHead(const QByteArray &bytes, Head &head)
{
    ByteReader in(bytes, kWhat);
    // The fields read below take 4 + 4 + 2 + 4 + 4 + 1 + 4 = 23 bytes. A longer payload passes,
    // and its extra bytes are ignored.
    if (in.left() < 23)
        return false;
    head.width = in.get<quint32>();
    head.height = in.get<quint32>();
    const quint16 flags = in.get<quint16>();
    head.grey = flags & kFlagGrey;
    head.dpiX1000 = in.get<quint32>();
    head.dpiY1000 = in.get<quint32>();
    const quint8 transparency = in.get<quint8>();
    const quint32 keyColour = in.get<quint32>();
    // Each side is held to INT_MAX before the two are multiplied, so the 64-bit product cannot
    // overflow and the casts to int in decodePixels keep the value. A side of 0 passes here;
    // loadPersistedPicture then expects no PIXL.
    return (flags & ~kFlagGrey) == 0 && transparency == kNoTransparency && keyColour == kNoKeyColour &&
           head.width <= quint32(INT_MAX) && head.height <= quint32(INT_MAX) &&
           int64_t(head.width) * head.height <= kMaxPicturePixels && head.dpiX1000 > 0 && head.dpiY1000 > 0;
}

// Decodes the PNG of a PIXL chunk, refusing one whose size differs from the head before decoding.
bool decodePixels(QByteArray payload, const Head &head, Picture &out)
{
    if (payload.isEmpty() || quint8(payload[0]) != kEncodingPng)
        return false;
    // Drops the encoding byte so that the PNG starts at offset 0. The payload was passed by value,
    // so the caller's copy keeps it.
    payload.remove(0, 1);
    QBuffer buffer(&payload);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize size(int(head.width), int(head.height));
    if (reader.size() != size)
        return false;
    QImage image;
    if (!reader.read(&image) || image.size() != size)
        return false;
    // The format of the decoded PNG has to agree with the head's flag: a grey PNG under a colour
    // head is refused, and so is the reverse.
    const bool grey = image.format() == QImage::Format_Grayscale8;
    if (grey != head.grey)
        return false;
    out = pictureFromImage(image, grey ? ColourMode::Grey : ColourMode::Colour);
    return true;
}

} // namespace

void savePersistedPicture(IStream *stream, const Picture &picture)
{
    // Order and widths have to mirror the reads in parseHead, field by field.
    ByteWriter head;
    head.put<quint32>(quint32(picture.width()));
    head.put<quint32>(quint32(picture.height()));
    head.put<quint16>(picture.grey ? kFlagGrey : 0);
    head.put<quint32>(picture.dpiX1000);
    head.put<quint32>(picture.dpiY1000);
    head.put<quint8>(kNoTransparency);
    head.put<quint32>(kNoKeyColour);

    ChunkWriter record(kMagic, kVersion);
    record.chunk("HEAD", head.bytes());
    if (!picture.isEmpty())
        record.chunk("PIXL", QByteArray(1, char(kEncodingPng)) + encodePng(picture));
    record.finish(stream, kWhat);
}

Picture loadPersistedPicture(IStream *stream)
{
    ChunkReader reader(stream, kMagic, kVersion, kWhat, {"HEAD", "PIXL"});
    bool haveHead = false, havePixels = false;
    Head head;
    Picture picture;
    QByteArray tag, payload;
    while (reader.next(tag, payload)) {
        if (tag == "HEAD") {
            if (haveHead || !parseHead(payload, head))
                reader.damaged();
            haveHead = true;
        } else {
            if (!haveHead || havePixels || !decodePixels(payload, head, picture))
                reader.damaged();
            havePixels = true;
        }
    }
    // Pixels must be present exactly when both sides are above 0: a 640 x 480 head without PIXL is
    // damaged, and so is a head with a zero side that has one.
    if (!haveHead || havePixels != (head.width > 0 && head.height > 0))
        reader.damaged();
    // The head has the last word on resolution, replacing whatever pictureFromImage took from the
    // PNG. For an empty picture these are the only values restored.
    picture.grey = head.grey;
    picture.dpiX1000 = head.dpiX1000;
    picture.dpiY1000 = head.dpiY1000;
    return picture;
}

} // namespace imaging
