/*
 * Stores a graphic as one self-contained stream record and reads it back. Saving builds the whole
 * record in memory and hands it to the stream in one call. Loading checks the 11 header bytes
 * before it reads the body, then parses the body afresh, which also recomputes the pixel size, as
 * that is not stored.
 */
#include "imaging/src/graphics/hvzg.h"

#include "imaging/src/core/chunks.h"
#include "imaging/src/core/failure.h"

namespace imaging {

namespace {

const char kHvzgMagic[] = "HVZG";
constexpr quint16 kHvzgVersion = 1;
// Magic 4, version 2, format 1 and length 4 bytes; must match the fields saveGraphicRecord puts.
constexpr int kHvzgHeaderBytes = 11;
constexpr quint8 kFormatEmpty = 0;
constexpr quint8 kFormatWmf = 1;
constexpr quint8 kFormatEmf = 2;
const QString kHvzgWhat = QStringLiteral("graphic");

quint8 formatCode(const std::optional<Metafile> &graphic)
{
    if (!graphic)
        return kFormatEmpty;
    return graphic->format == MetafileFormat::Wmf ? kFormatWmf : kFormatEmf;
}

} // namespace

void saveGraphicRecord(IStream *stream, const std::optional<Metafile> &graphic)
{
    const QByteArray bytes = graphic ? graphic->bytes : QByteArray();
    ByteWriter record;
    record.putBytes(QByteArray(kHvzgMagic, 4));
    record.put<quint16>(kHvzgVersion);
    record.put<quint8>(formatCode(graphic));
    record.put<quint32>(quint32(bytes.size()));
    record.putBytes(bytes);
    writeToStream(stream, record.bytes(), kHvzgWhat);
}

std::optional<Metafile> loadGraphicRecord(IStream *stream)
{
    StreamReader in(stream, kHvzgWhat);
    ByteReader header(in.read(kHvzgHeaderBytes), kHvzgWhat);
    if (header.bytes(4) != QByteArray(kHvzgMagic, 4))
        in.damaged();
    const quint16 version = header.get<quint16>();
    if (version > kHvzgVersion)
        fail(STG_E_OLDDLL, QStringLiteral("The stored graphic was written by a newer version of the program."));
    if (version == 0)
        in.damaged();
    const quint8 format = header.get<quint8>();
    const qint64 length = header.get<quint32>();
    // Tested before the body is read, so a damaged length cannot ask for more than the limit.
    // Format 0 and length 0 must come together.
    if (format > kFormatEmf || length > kMaxMetafileBytes || (format == kFormatEmpty) != (length == 0))
        in.damaged();
    if (format == kFormatEmpty)
        return std::nullopt;

    std::optional<Metafile> graphic = parseMetafile(in.read(quint64(length)));
    // A body that parses, but as the other format, is refused too.
    if (!graphic || formatCode(graphic) != format)
        in.damaged();
    return graphic;
}

} // namespace imaging
