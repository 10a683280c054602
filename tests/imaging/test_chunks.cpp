/*
 * Checks the chunked record format from both ends. record() writes a known record with ChunkWriter
 * and ByteWriter; readRecord() reads a stream back through ChunkReader and ByteReader and turns a
 * thrown ComFailure into plain values that the tests can compare. One test pins the byte layout
 * and the place where reading stops, the others hand in overwritten, cut or short bytes and expect
 * a failure. The offsets used for the damage follow from the chunk sizes that record() writes, so
 * the two must change together.
 */
#include "imaging/src/core/chunks.h"

#include "globalstreams.h"
#include "imagingtest.h"

#include "platform/com/globalmemory.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstring>

namespace {

using Chunks = ImagingTest;

using namespace imaging;

// A stream that cannot tell its size or position: the reader has only its reads to go by.
class ForwardOnly : public ComObject<IStream> {
public:
    explicit ForwardOnly(ComPtr<IStream> inner) : m_inner(std::move(inner)) {}
    HRESULT Read(void *pv, ULONG cb, ULONG *pcbRead) override { return m_inner->Read(pv, cb, pcbRead); }
    HRESULT Write(const void *, ULONG, ULONG *) override { return STG_E_ACCESSDENIED; }
    HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER *) override { return STG_E_INVALIDFUNCTION; }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream *, ULARGE_INTEGER, ULARGE_INTEGER *, ULARGE_INTEGER *) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG *, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream **) override { return E_NOTIMPL; }

private:
    // Keeps the wrapped stream alive: DamagedRecords assigns the wrapper to the very pointer that
    // held the inner stream, so this may be the last reference to it.
    ComPtr<IStream> m_inner;
};

// A record "TEST" version 2 with chunks "ONE " (a text), "XTRA" (unknown to the reader), "TWO ".
QByteArray record()
{
    ComPtr<IStream> stream;
    // With TRUE the stream owns its memory and frees it on the last release, so the handle fetched
    // below must not be freed here.
    CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
    ByteWriter one;
    one.putText(QStringLiteral("Grüße"));
    one.put<double>(0.25);
    ChunkWriter writer("TEST", 2);
    writer.chunk("ONE ", one.bytes());
    writer.chunk("XTRA", QByteArray(5000, 'x'));
    writer.chunk("TWO ", QByteArray("\x01\x02", 2));
    writer.finish(stream.get(), QStringLiteral("test record"));
    HGLOBAL h = nullptr;
    GetHGlobalFromStream(stream.get(), &h);
    // This constructor copies the bytes, so the result outlives both the unlock and the stream.
    const QByteArray bytes(static_cast<const char *>(GlobalLock(h)), int(GlobalSize(h)));
    GlobalUnlock(h);
    return bytes;
}

// Reads a record from the stream: the tags read in order, or the failure's result and description.
struct Read {
    QStringList tags;
    HRESULT hr = S_OK;
    QString description;
};

// The default for newest equals the version record() writes; a lower value makes the same record
// count as too new.
Read readRecord(IStream *stream, uint16_t newest = 2)
{
    Read out;
    try {
        // The reader is constructed inside the try block, so a failure thrown while it is being
        // set up is reported just like one thrown by next().
        ChunkReader reader(stream, "TEST", newest, QStringLiteral("test record"), {"ONE ", "TWO "});
        QByteArray tag, payload;
        while (reader.next(tag, payload)) {
            out.tags << QString::fromLatin1(tag);
            if (tag == "ONE ") {
                ByteReader in(payload, QStringLiteral("test record"));
                EXPECT_EQ(in.text(), "Grüße");
                EXPECT_EQ(in.get<double>(), 0.25);
                EXPECT_EQ(in.left(), 0);
            }
        }
    } catch (const ComFailure &f) {
        out.hr = f.hr;
        out.description = f.description;
    }
    return out;
}

TEST_F(Chunks, RecordWithAnUnknownChunkReadsToExactlyItsEnd)
{
    const QByteArray bytes = record();
    // The layout, byte by byte: magic, version, then tag, length, payload.
    EXPECT_EQ(bytes.left(6), QByteArray("TEST\x02\x00", 6));
    EXPECT_EQ(bytes.mid(6, 8), QByteArray("ONE \x16\x00\x00\x00", 8)); // 4 + 5 * 2 + 8 bytes
    EXPECT_EQ(bytes.right(8), QByteArray("END \0\0\0\0", 8));

    ComPtr<IStream> stream = streamOver(bytes + "after");
    const Read read = readRecord(stream.get());
    EXPECT_EQ(read.hr, S_OK) << read.description.toStdString();
    EXPECT_EQ(read.tags, (QStringList{"ONE ", "TWO "}));
    // Larger than the five bytes of "after", so that bytes left over from the record would show up
    // in front of it instead of being cut off.
    char after[8];
    ULONG got = 0;
    stream->Read(after, sizeof after, &got);
    EXPECT_EQ(QByteArray(after, int(got)), "after");
}

TEST_F(Chunks, DamagedRecords)
{
    const QByteArray good = record();
    // Overwrites in place without changing the size, so later offsets stay valid. The header takes
    // 6 bytes, so the length of "ONE " is at 6 + 4 = 10 and its 22 bytes of payload end at 36;
    // "XTRA" starts there, with its length at 40. The last four bytes are the length of "END ".
    auto with = [&](int at, const QByteArray &bytes) { return QByteArray(good).replace(at, bytes.size(), bytes); };
    struct Case {
        const char *what;
        QByteArray bytes;
        HRESULT hr;
    } cases[] = {
        {"other magic", with(0, "TEXT"), HR_ERROR_INVALID_DATA},
        {"version 0", with(4, QByteArray("\0\0", 2)), HR_ERROR_INVALID_DATA},
        {"newer version", with(4, QByteArray("\x03\0", 2)), STG_E_OLDDLL},
        {"length beyond the stream", with(10, QByteArray("\xF0\xFF\xFF\xFF", 4)), HR_ERROR_INVALID_DATA},
        {"unknown chunk beyond the stream", with(40, QByteArray("\xF0\xFF\xFF\x7F", 4)), HR_ERROR_INVALID_DATA},
        {"end chunk with a payload", with(good.size() - 4, QByteArray("\x01\0\0\0", 4)) + "x", HR_ERROR_INVALID_DATA},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (bool forwardOnly : {false, true}) {
            // Reading uses a stream up, so each round gets a new one. Both kinds must give the
            // same result, whether or not the reader can ask for the size.
            ComPtr<IStream> stream = streamOver(c.bytes);
            if (forwardOnly)
                stream = MakeCom<ForwardOnly>(stream);
            EXPECT_EQ(readRecord(stream.get()).hr, c.hr) << (forwardOnly ? "forward only" : "seekable");
        }
    }
    // The undamaged version 2 record, read by a reader that knows only version 1, to check the
    // message as well as the result.
    const Read newer = readRecord(streamOver(good).get(), 1);
    EXPECT_EQ(newer.description, "The stored test record was written by a newer version of the program.");
}

TEST_F(Chunks, EveryTruncationIsDamage)
{
    const QByteArray good = record();
    // Starts with an empty stream and stops one byte short of the whole record, which would read
    // without failure. The ASSERTs end the test at the first bad length instead of reporting
    // thousands.
    for (int n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        const Read read = readRecord(streamOver(good.left(n)).get());
        ASSERT_EQ(read.hr, HR_ERROR_INVALID_DATA);
        ASSERT_EQ(read.description, "The stored test record is damaged.");
    }
}

TEST_F(Chunks, ByteReaderStopsAtItsEnd)
{
    ByteWriter w;
    w.put<uint32_t>(3); // a text of three units with only one present
    w.put<uint16_t>('a');
    ByteReader in(w.bytes(), QStringLiteral("test record"));
    EXPECT_THROW(in.text(), ComFailure);
    ByteReader shorter(QByteArray(3, '\0'), QStringLiteral("test record"));
    EXPECT_THROW(shorter.get<uint32_t>(), ComFailure);
    // The failed read of four bytes must leave at least two of the three unread, or this one would
    // throw too.
    EXPECT_EQ(shorter.get<uint16_t>(), 0);
}

} // namespace
