/*
 * Stores an optional metafile in a COM stream as one record and reads it back. The record is an
 * 11-byte header, with its numbers in little-endian order (magic 4 bytes, version 2, format 1,
 * length 4), followed by the metafile's bytes. Loading judges the header before it reads the body,
 * then parses the body and compares the format found with the one declared. Errors leave through
 * fail, so an empty result means that an empty graphic was stored.
 */
#include "imaging/src/hvzg.h"

#include "imaging/src/failure.h"

#include <QtEndian>

#include <algorithm>

namespace imaging {

namespace {

const char kMagic[4] = {'H', 'V', 'Z', 'G'};
constexpr quint16 kVersion = 1;
constexpr int kHeaderBytes = 11;
constexpr quint8 kFormatEmpty = 0;
constexpr quint8 kFormatWmf = 1;
constexpr quint8 kFormatEmf = 2;
// The metafile is read in slices, so that a damaged length never takes more memory than the stream has.
constexpr qint64 kReadSlice = 64 << 10;

[[noreturn]] void damaged() { fail(HR_ERROR_INVALID_DATA, QStringLiteral("The stored graphic is damaged.")); }

void check(HRESULT hr, const char *what)
{
    if (FAILED(hr))
        fail(hr, QStringLiteral("The graphic could not be %1 the stream.").arg(QLatin1String(what)));
}

void write(IStream *stream, const char *data, qint64 n)
{
    ULONG written = 0;
    check(stream->Write(data, ULONG(n), &written), "written to");
    // A stream can report success and still take fewer bytes, so the count is checked apart from
    // the HRESULT.
    if (written != ULONG(n))
        check(STG_E_MEDIUMFULL, "written to");
}

// Reads n bytes; a short stream is a damaged record.
QByteArray readExact(IStream *stream, qint64 n)
{
    QByteArray out;
    while (out.size() < n) {
        // With n = 150000 the slices are 65536, 65536 and 18928 bytes; n = 0 gives an empty array.
        const qint64 want = std::min(kReadSlice, n - out.size());
        const int at = out.size();
        out.resize(at + int(want));
        ULONG got = 0;
        check(stream->Read(out.data() + at, ULONG(want), &got), "read from");
        if (got != ULONG(want))
            damaged();
    }
    return out;
}

quint8 formatCode(const std::optional<Metafile> &graphic)
{
    if (!graphic)
        return kFormatEmpty;
    return graphic->format == MetafileFormat::Wmf ? kFormatWmf : kFormatEmf;
}

} // namespace

void saveGraphicRecord(IStream *stream, const std::optional<Metafile> &graphic)
{
    const QByteArray empty;
    const QByteArray &bytes = graphic ? graphic->bytes : empty;
    char header[kHeaderBytes];
    std::copy(kMagic, kMagic + 4, header);
    qToLittleEndian<quint16>(kVersion, header + 4);
    header[6] = char(formatCode(graphic));
    qToLittleEndian<quint32>(quint32(bytes.size()), header + 7);
    write(stream, header, kHeaderBytes);
    write(stream, bytes.constData(), bytes.size());
}

std::optional<Metafile> loadGraphicRecord(IStream *stream)
{
    const QByteArray header = readExact(stream, kHeaderBytes);
    if (!header.startsWith(QByteArray(kMagic, 4)))
        damaged();
    const quint16 version = qFromLittleEndian<quint16>(header.constData() + 4);
    // Tested before the other fields, whose meaning a later version may change.
    if (version > kVersion)
        fail(STG_E_OLDDLL, QStringLiteral("The stored graphic was written by a newer version of the program."));
    if (version == 0)
        damaged();
    const quint8 format = quint8(header[6]);
    const qint64 length = qFromLittleEndian<quint32>(header.constData() + 7);
    // Empty format and zero length must go together: format 0 with length 5 is damaged, and so is
    // format 1 with length 0.
    if (format > kFormatEmf || length > kMaxMetafileBytes || (format == kFormatEmpty) != (length == 0))
        damaged();
    if (format == kFormatEmpty)
        return std::nullopt;

    std::optional<Metafile> graphic = parseMetafile(readExact(stream, length));
    if (!graphic || formatCode(graphic) != format)
        damaged();
    return graphic;
}

} // namespace imaging
