/*
 * Encodes values and chunked records in memory and moves them to and from an IStream. ChunkWriter
 * gathers headers and payloads as a list of pieces, and nothing reaches the stream until finish
 * adds the end chunk and writes them in order. ChunkReader checks the head in its constructor,
 * then next walks the chunks through StreamReader, which checks counts against the bytes left in
 * the stream; ByteReader does the same within a payload already in memory.
 */
#include "imaging/src/core/chunks.h"

#include "imaging/src/core/failure.h"

#include <algorithm>

namespace imaging {

namespace {

const QByteArray kEndTag("END ");
// Payloads are read in slices, so a false length takes no more memory than the stream really has.
constexpr quint64 kSlice = 1 << 20;

} // namespace

void ByteWriter::putText(const QString &text)
{
    put<uint32_t>(uint32_t(text.size()));
    for (const QChar c : text)
        put<uint16_t>(c.unicode());
}

QString ByteReader::text()
{
    const uint32_t units = get<uint32_t>();
    // Checked before the string is allocated, so a false count costs no memory. The product is
    // taken in 64 bits: 0x80000000 units would wrap to 0 bytes in 32.
    need(qint64(units) * 2);
    QString out(int(units), Qt::Uninitialized);
    for (uint32_t i = 0; i < units; ++i)
        out[int(i)] = QChar(get<uint16_t>());
    return out;
}

QByteArray ByteReader::bytes(int count)
{
    need(count);
    const QByteArray out = m_bytes.mid(m_at, count);
    m_at += count;
    return out;
}

void ByteReader::need(qint64 count) const
{
    // A negative count is refused too, as it would move m_at backwards in bytes().
    if (count < 0 || count > left())
        fail(HR_ERROR_INVALID_DATA, QStringLiteral("The stored %1 is damaged.").arg(m_what));
}

ChunkWriter::ChunkWriter(const char (&magic)[5], uint16_t version)
{
    ByteWriter head;
    head.putBytes(QByteArray(magic, 4));
    head.put<uint16_t>(version);
    m_pieces.append(head.bytes());
}

void ChunkWriter::chunk(const char (&tag)[5], std::initializer_list<QByteArray> pieces)
{
    // The length precedes the payload, so the pieces are summed before the header is built: pieces
    // of 3 and 5 bytes give one chunk of length 8.
    qint64 length = 0;
    for (const QByteArray &piece : pieces)
        length += piece.size();
    ByteWriter head;
    head.putBytes(QByteArray(tag, 4));
    head.put<uint32_t>(uint32_t(length));
    m_pieces.append(head.bytes());
    for (const QByteArray &piece : pieces)
        if (!piece.isEmpty())
            m_pieces.append(piece);
}

void ChunkWriter::finish(IStream *stream, const QString &what)
{
    chunk("END ", QByteArray());
    for (const QByteArray &piece : qAsConst(m_pieces))
        writeToStream(stream, piece, what);
}

ChunkReader::ChunkReader(IStream *stream, const char (&magic)[5], uint16_t newestVersion, const QString &what,
                         std::initializer_list<const char *> knownTags, RecordBytes *record)
    : m_in(stream, what, record)
{
    for (const char *tag : knownTags)
        m_known.append(QByteArray(tag, 4));
    const QByteArray head = m_in.read(6);
    if (!head.startsWith(QByteArray(magic, 4)))
        damaged();
    m_version = qFromLittleEndian<uint16_t>(head.constData() + 4);
    if (m_version > newestVersion)
        fail(STG_E_OLDDLL, QStringLiteral("The stored %1 was written by a newer version of the program.").arg(what));
    if (m_version == 0)
        damaged();
}

bool ChunkReader::next(QByteArray &tag, QByteArray &payload)
{
    for (;;) {
        const QByteArray header = m_in.read(8);
        tag = header.left(4);
        const quint32 length = qFromLittleEndian<quint32>(header.constData() + 4);
        if (tag == kEndTag) {
            if (length != 0)
                damaged();
            payload.clear();
            return false;
        }
        // A known tag that occurs twice is returned twice, in stream order; the caller decides
        // what a repeat means.
        if (m_known.contains(tag)) {
            payload = m_in.read(length);
            return true;
        }
        m_in.skip(length);
    }
}

void writeToStream(IStream *stream, const QByteArray &bytes, const QString &what)
{
    ULONG written = 0;
    HRESULT hr = stream->Write(bytes.constData(), ULONG(bytes.size()), &written);
    // A stream may report success yet take fewer bytes, so the count is compared as well.
    if (SUCCEEDED(hr) && written != ULONG(bytes.size()))
        hr = STG_E_MEDIUMFULL;
    if (FAILED(hr))
        fail(hr, QStringLiteral("The stored %1 could not be written to the stream.").arg(what));
}

StreamReader::StreamReader(IStream *stream, const QString &what, RecordBytes *record)
    : m_stream(stream), m_what(what), m_record(record)
{
    // Where the stream can tell its size, no count may claim more than is left.
    ULARGE_INTEGER here{}, end{};
    if (SUCCEEDED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &here)) &&
        SUCCEEDED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_END, &end))) {
        // Measuring moved the position to the end. Failing to return is an error, since reads
        // would start in the wrong place.
        LARGE_INTEGER back;
        back.QuadPart = LONGLONG(here.QuadPart);
        check(stream->Seek(back, STREAM_SEEK_SET, nullptr));
        m_left = end.QuadPart >= here.QuadPart ? end.QuadPart - here.QuadPart : 0;
    }
}

void StreamReader::damaged() const
{
    fail(HR_ERROR_INVALID_DATA, QStringLiteral("The stored %1 is damaged.").arg(m_what));
}

QByteArray StreamReader::read(quint64 count)
{
    if (count > m_left || count > quint64(INT32_MAX))
        damaged();
    QByteArray out;
    while (quint64(out.size()) < count) {
        // A count of 2.5 MiB is read as 1, 1 and 0.5 MiB; the buffer grows by one slice only after
        // the previous one arrived whole.
        const quint64 want = std::min(kSlice, count - quint64(out.size()));
        const int at = out.size();
        out.resize(at + int(want));
        ULONG got = 0;
        check(m_stream->Read(out.data() + at, ULONG(want), &got));
        if (got != want)
            damaged();
    }
    // UINT64_MAX marks an unknown size and must stay unchanged, or it would turn into a limit.
    if (m_left != UINT64_MAX)
        m_left -= count;
    if (m_record)
        m_record->append(out);
    return out;
}

// Reads the bytes instead of seeking past them, so that the record also receives chunks of unknown
// tags.
void StreamReader::skip(quint64 count)
{
    if (count > m_left)
        damaged();
    char slice[4096];
    for (quint64 left = count; left > 0;) {
        const ULONG want = ULONG(std::min<quint64>(sizeof slice, left));
        ULONG got = 0;
        check(m_stream->Read(slice, want, &got));
        if (got != want)
            damaged();
        // The array copies the slice, whose buffer the next round overwrites.
        if (m_record)
            m_record->append(QByteArray(slice, int(want)));
        left -= want;
    }
    if (m_left != UINT64_MAX)
        m_left -= count;
}

void StreamReader::check(HRESULT hr) const
{
    if (FAILED(hr))
        fail(hr, QStringLiteral("The stored %1 could not be read from the stream.").arg(m_what));
}

} // namespace imaging
