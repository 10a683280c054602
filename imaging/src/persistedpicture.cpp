#include "imaging/src/persistedpicture.h"

#include "imaging/src/failure.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <climits>

namespace imaging {

namespace {

const char kMagic[4] = {'H', 'V', 'Z', 'P'};
constexpr quint16 kVersion = 1;
constexpr quint16 kFlagGrey = 1;
constexpr int kHeadSize = 23;
constexpr quint8 kEncodingPng = 0;
constexpr quint8 kNoTransparency = 0;
constexpr quint32 kNoKeyColour = 0xFFFFFFFF;
// Payloads are read in slices, so that a damaged length never takes more memory than the stream has.
constexpr quint32 kReadSlice = 1 << 20;

class Writer {
public:
    template <class T> void put(T value)
    {
        char bytes[sizeof(T)];
        qToLittleEndian<T>(value, bytes);
        m_bytes.append(bytes, sizeof(T));
    }
    void chunk(const char *tag, const QByteArray &payload)
    {
        m_bytes.append(tag, 4);
        put<quint32>(quint32(payload.size()));
        m_bytes.append(payload);
    }
    QByteArray &bytes() { return m_bytes; }

private:
    QByteArray m_bytes;
};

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

[[noreturn]] void damaged() { fail(HR_ERROR_INVALID_DATA, QStringLiteral("The stored picture is damaged.")); }

void check(HRESULT hr, const char *what)
{
    if (FAILED(hr))
        fail(hr, QStringLiteral("The stored picture could not be %1 the stream.").arg(QLatin1String(what)));
}

// Reads n bytes; a short stream is damaged data.
QByteArray readExact(IStream *stream, quint32 n)
{
    if (n > quint32(INT_MAX))
        damaged();
    QByteArray out;
    while (quint32(out.size()) < n) {
        const quint32 want = std::min(kReadSlice, n - quint32(out.size()));
        const int at = out.size();
        out.resize(at + int(want));
        ULONG got = 0;
        check(stream->Read(out.data() + at, want, &got), "read from");
        if (got != want)
            damaged();
    }
    return out;
}

template <class T> T get(const QByteArray &bytes, int at) { return qFromLittleEndian<T>(bytes.constData() + at); }

struct Head {
    quint32 width = 0;
    quint32 height = 0;
    bool grey = false;
    quint32 dpiX1000 = 0;
    quint32 dpiY1000 = 0;
};

bool parseHead(const QByteArray &bytes, Head &head)
{
    if (bytes.size() < kHeadSize)
        return false;
    head.width = get<quint32>(bytes, 0);
    head.height = get<quint32>(bytes, 4);
    const quint16 flags = get<quint16>(bytes, 8);
    head.grey = flags & kFlagGrey;
    head.dpiX1000 = get<quint32>(bytes, 10);
    head.dpiY1000 = get<quint32>(bytes, 14);
    const quint8 transparency = quint8(bytes[18]);
    const quint32 keyColour = get<quint32>(bytes, 19);
    return (flags & ~kFlagGrey) == 0 && transparency == kNoTransparency && keyColour == kNoKeyColour &&
           head.width <= quint32(INT_MAX) && head.height <= quint32(INT_MAX) &&
           int64_t(head.width) * head.height <= kMaxPicturePixels && head.dpiX1000 > 0 && head.dpiY1000 > 0;
}

// Decodes the PNG of a PIXL chunk, refusing one whose size differs from the head before decoding.
bool decodePixels(QByteArray payload, const Head &head, Picture &out)
{
    if (payload.isEmpty() || quint8(payload[0]) != kEncodingPng)
        return false;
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
    const bool grey = image.format() == QImage::Format_Grayscale8;
    if (grey != head.grey)
        return false;
    out = pictureFromImage(image, grey ? ColourMode::Grey : ColourMode::Colour);
    return true;
}

} // namespace

void savePersistedPicture(IStream *stream, const Picture &picture)
{
    Writer head;
    head.put<quint32>(quint32(picture.width()));
    head.put<quint32>(quint32(picture.height()));
    head.put<quint16>(picture.grey ? kFlagGrey : 0);
    head.put<quint32>(picture.dpiX1000);
    head.put<quint32>(picture.dpiY1000);
    head.put<quint8>(kNoTransparency);
    head.put<quint32>(kNoKeyColour);

    Writer record;
    record.bytes().append(kMagic, 4);
    record.put<quint16>(kVersion);
    record.chunk("HEAD", head.bytes());
    if (!picture.isEmpty())
        record.chunk("PIXL", QByteArray(1, char(kEncodingPng)) + encodePng(picture));
    record.chunk("END ", QByteArray());

    const QByteArray &bytes = record.bytes();
    ULONG written = 0;
    check(stream->Write(bytes.constData(), ULONG(bytes.size()), &written), "written to");
    if (written != ULONG(bytes.size()))
        check(STG_E_MEDIUMFULL, "written to");
}

Picture loadPersistedPicture(IStream *stream)
{
    QByteArray bytes = readExact(stream, 6);
    if (!bytes.startsWith(QByteArray(kMagic, 4)))
        damaged();
    const quint16 version = get<quint16>(bytes, 4);
    if (version > kVersion)
        fail(STG_E_OLDDLL, QStringLiteral("The stored picture was written by a newer version of the program."));
    if (version == 0)
        damaged();

    bool haveHead = false, havePixels = false;
    Head head;
    Picture picture;
    for (;;) {
        bytes = readExact(stream, 8);
        const QByteArray tag = bytes.left(4);
        const quint32 length = get<quint32>(bytes, 4);
        bytes = readExact(stream, length);
        if (tag == "END ") {
            if (length != 0 || !haveHead || havePixels != (head.width > 0 && head.height > 0))
                damaged();
            break;
        }
        if (tag == "HEAD") {
            if (haveHead || !parseHead(bytes, head))
                damaged();
            haveHead = true;
        } else if (tag == "PIXL") {
            if (!haveHead || havePixels || !decodePixels(bytes, head, picture))
                damaged();
            havePixels = true;
        }
    }
    picture.grey = head.grey;
    picture.dpiX1000 = head.dpiX1000;
    picture.dpiY1000 = head.dpiY1000;
    return picture;
}

} // namespace imaging
