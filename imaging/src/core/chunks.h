#pragma once
// The one encoding of the component's stored forms: little-endian values (ByteWriter, ByteReader)
// and their reading from and writing to a stream (StreamReader, writeToStream), and a chunked record
// (ChunkWriter, ChunkReader):
//   4-byte magic, uint16 version, then chunks of {4-byte tag, uint32 length, payload}, ended by the
//   chunk "END " of length 0.
// Readers skip chunks of unknown tags, so a form gains chunks without a new version; a new version
// is for changes older readers must refuse. A reader stops exactly after the end chunk. Text is a
// uint32 count of UTF-16 units, then UTF-16LE.
// Every failure is a ComFailure: a failing stream with its own code, damaged or truncated data with
// HR_ERROR_INVALID_DATA, a newer version with STG_E_OLDDLL.
#include "imaging/src/pictures/pictureidentity.h"
#include "platform/com/comerror.h"
#include "platform/storage/storageinterfaces.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace imaging {

class ByteWriter {
public:
    template <class T> void put(T value)
    {
        static_assert(std::is_arithmetic_v<T>, "put writes numbers");
        char bytes[sizeof(T)];
        qToLittleEndian<T>(value, bytes);
        m_bytes.append(bytes, sizeof(T));
    }
    void putText(const QString &text);
    void putBytes(const QByteArray &bytes) { m_bytes.append(bytes); }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Reads a payload; reading past its end fails as damaged data (naming `what`, as ChunkReader does).
class ByteReader {
public:
    ByteReader(const QByteArray &bytes, const QString &what) : m_bytes(bytes), m_what(what) {}
    template <class T> T get()
    {
        static_assert(std::is_arithmetic_v<T>, "get reads numbers");
        need(sizeof(T));
        const T value = qFromLittleEndian<T>(m_bytes.constData() + m_at);
        m_at += int(sizeof(T));
        return value;
    }
    QString text();
    QByteArray bytes(int count);
    int left() const { return m_bytes.size() - m_at; }

private:
    void need(qint64 count) const;
    QByteArray m_bytes;
    QString m_what;
    int m_at = 0;
};

// Writes the bytes at the stream's position in one piece (naming `what` when it fails).
void writeToStream(IStream *stream, const QByteArray &bytes, const QString &what);

// Reads exact counts of bytes from a stream's position. A stream that ends short, or a count beyond
// what the stream still holds when it can tell, fails as damaged data (naming `what`); large counts are
// read in slices, so a false length takes no more memory than the stream really has. When given a
// record, every byte read or skipped is appended to it, in order (what is read as the same shared array).
class StreamReader {
public:
    StreamReader(IStream *stream, const QString &what, RecordBytes *record = nullptr);
    QByteArray read(quint64 count);
    void skip(quint64 count);
    // Fails as damaged data.
    [[noreturn]] void damaged() const;

private:
    void check(HRESULT hr) const;

    IStream *m_stream;
    QString m_what;
    RecordBytes *m_record;
    quint64 m_left = UINT64_MAX; // what the stream still holds, when it can tell
};

// Collects a record and writes it to the stream. Payloads are kept shared, not copied, so a large
// one (a kept file's bytes) reaches the stream in a single copy.
class ChunkWriter {
public:
    ChunkWriter(const char (&magic)[5], uint16_t version);
    // A chunk whose payload is the pieces one after the other.
    void chunk(const char (&tag)[5], std::initializer_list<QByteArray> pieces);
    void chunk(const char (&tag)[5], const QByteArray &payload) { chunk(tag, {payload}); }
    // Adds the end chunk and writes the record at the stream's position.
    void finish(IStream *stream, const QString &what);

private:
    QList<QByteArray> m_pieces;
};

// Reads one record from the stream's position.
class ChunkReader {
public:
    // Reads and checks the magic and version (1 up to newestVersion). knownTags are the tags the caller
    // handles; chunks of other tags are skipped. When given a record, every byte of the record read so
    // far is appended to it.
    ChunkReader(IStream *stream, const char (&magic)[5], uint16_t newestVersion, const QString &what,
                std::initializer_list<const char *> knownTags, RecordBytes *record = nullptr);
    uint16_t version() const { return m_version; }

    // The next chunk of a known tag; false after the end chunk, which leaves the stream just after the
    // record.
    bool next(QByteArray &tag, QByteArray &payload);

    // Fails as damaged data.
    [[noreturn]] void damaged() const { m_in.damaged(); }

private:
    StreamReader m_in;
    QList<QByteArray> m_known;
    uint16_t m_version = 0;
};

} // namespace imaging
