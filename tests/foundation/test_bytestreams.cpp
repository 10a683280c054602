/*
 * Exercises COM streams and lock bytes that work on a QByteArray, and a stream that yields the MD5
 * of what was written to it. The array belongs to the caller and is passed by pointer, so the
 * tests look at it directly after a write, and two streams over one array see the same bytes. A
 * stream carries its own position, moved by Read, Write and Seek, while lock bytes take an offset
 * with every access. Sizes and offsets are bounded by what an array can hold, and going past that
 * answers E_OUTOFMEMORY.
 */
#include "foundation/files/bytestreams.h"

#include <gtest/gtest.h>

namespace {

ULARGE_INTEGER at(ULONGLONG n)
{
    ULARGE_INTEGER u;
    u.QuadPart = n;
    return u;
}

LARGE_INTEGER move(LONGLONG n)
{
    LARGE_INTEGER l;
    l.QuadPart = n;
    return l;
}

// Expects S_OK even when fewer than count bytes are left; the shortfall shows only in got, to
// which the result is cut.
QByteArray readAll(IStream *stream, ULONG count)
{
    QByteArray out(int(count), '\0');
    ULONG got = 0;
    EXPECT_EQ(stream->Read(out.data(), count, &got), S_OK);
    out.truncate(int(got));
    return out;
}

// ISequentialStream is refused although IStream derives from it, so callers have to ask for
// IStream itself.
TEST(BytesStream, QueryInterfaceAnswersOnlyIUnknownAndIStream)
{
    auto stream = MakeCom<CBytes_IStream>();
    struct Case {
        IID iid;
        HRESULT hr;
    } cases[] = {
        {IUnknown::iid(), S_OK},
        {IStream::iid(), S_OK},
        {ISequentialStream::iid(), E_NOINTERFACE},
        {ILockBytes::iid(), E_NOINTERFACE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(GuidToString(c.iid).toStdString());
        // A non-null start value proves that a refused query sets the pointer to null and does not
        // just leave it alone.
        void *p = reinterpret_cast<void *>(1);
        EXPECT_EQ(stream->QueryInterface(c.iid, &p), c.hr) << GuidToString(c.iid).toStdString();
        if (c.hr == S_OK) {
            EXPECT_EQ(static_cast<IUnknown *>(p), static_cast<IUnknown *>(stream.get()));
            // The successful query added a reference; giving it back must leave only the one held
            // by the smart pointer.
            EXPECT_EQ(stream->Release(), 1u);
        } else {
            EXPECT_EQ(p, nullptr);
        }
    }
    EXPECT_EQ(stream->AddRef(), 2u);
    EXPECT_EQ(stream->Release(), 1u);
}

TEST(BytesStream, OperationsWithoutMeaningAnswerTheirCodes)
{
    QByteArray bytes("abc");
    auto stream = MakeCom<CBytes_IStream>(&bytes);
    STATSTG stat;
    IStream *clone = nullptr;
    ULARGE_INTEGER done;
    // Succeeds without doing anything, unlike the calls below: a caller that presizes its stream
    // can go on, but must not count on the array being cut or grown.
    EXPECT_EQ(stream->SetSize(at(0)), S_OK);
    EXPECT_EQ(bytes, QByteArray("abc")) << "SetSize changes nothing";
    EXPECT_EQ(stream->CopyTo(stream.get(), at(1), &done, &done), E_NOTIMPL);
    EXPECT_EQ(stream->Commit(0), E_NOTIMPL);
    EXPECT_EQ(stream->Revert(), E_NOTIMPL);
    EXPECT_EQ(stream->LockRegion(at(0), at(1), LOCK_WRITE), E_NOTIMPL);
    EXPECT_EQ(stream->UnlockRegion(at(0), at(1), LOCK_WRITE), E_NOTIMPL);
    EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), E_NOTIMPL);
    EXPECT_EQ(stream->Clone(&clone), E_NOTIMPL);
}

// The position may be anything from 0 to the size, the end included: 10 is accepted for ten bytes
// and 11 is not. A refused seek leaves the position where it was, so 4 + 7 = 11 fails and the
// stream stays at 4.
TEST(BytesStream, SeekTable)
{
    QByteArray bytes("0123456789");
    struct Case {
        LONGLONG start; // position before the seek
        LONGLONG offset;
        DWORD origin;
        HRESULT hr;
        ULONGLONG position; // after the seek
    } cases[] = {
        {4, 0, STREAM_SEEK_SET, S_OK, 0},
        {4, 10, STREAM_SEEK_SET, S_OK, 10},
        {4, 11, STREAM_SEEK_SET, STG_E_INVALIDPOINTER, 4},
        {4, -1, STREAM_SEEK_SET, STG_E_INVALIDPOINTER, 4},
        {4, 3, STREAM_SEEK_CUR, S_OK, 7},
        {4, -4, STREAM_SEEK_CUR, S_OK, 0},
        {4, -5, STREAM_SEEK_CUR, STG_E_INVALIDPOINTER, 4},
        {4, 7, STREAM_SEEK_CUR, STG_E_INVALIDPOINTER, 4},
        {4, 0, STREAM_SEEK_END, S_OK, 10},
        {4, -10, STREAM_SEEK_END, S_OK, 0},
        {4, 1, STREAM_SEEK_END, STG_E_INVALIDPOINTER, 4},
        {4, 0, 3, STG_E_INVALIDFUNCTION, 4},
        // Only the low 32 bits of the move count.
        {4, 0x100000002LL, STREAM_SEEK_SET, S_OK, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases));
        // A new stream for every row keeps one row's position out of the next; the shared array is
        // only measured, not changed.
        auto stream = MakeCom<CBytes_IStream>(&bytes);
        ASSERT_EQ(stream->Seek(move(c.start), STREAM_SEEK_SET, nullptr), S_OK);
        ULARGE_INTEGER reported = at(99);
        EXPECT_EQ(stream->Seek(move(c.offset), c.origin, &reported), c.hr) << c.offset << " from " << c.origin;
        if (c.hr == S_OK) {
            EXPECT_EQ(reported.QuadPart, c.position);
        }
        // A move of 0 from the current position is the way to ask for the position, and it shows
        // that failed seeks did not disturb it.
        ULARGE_INTEGER now;
        ASSERT_EQ(stream->Seek(move(0), STREAM_SEEK_CUR, &now), S_OK);
        EXPECT_EQ(now.QuadPart, c.position) << c.offset << " from " << c.origin;
    }
}

TEST(BytesStream, ReadsUpToTheEnd)
{
    QByteArray empty;
    EXPECT_EQ(readAll(MakeCom<CBytes_IStream>(&empty).get(), 5), QByteArray());

    QByteArray bytes("hello");
    auto stream = MakeCom<CBytes_IStream>(&bytes);
    EXPECT_EQ(readAll(stream.get(), 3), QByteArray("hel"));
    // Three bytes are asked for and two are left, so the read is short; the next one gets nothing
    // and still answers S_OK.
    EXPECT_EQ(readAll(stream.get(), 3), QByteArray("lo"));
    EXPECT_EQ(readAll(stream.get(), 3), QByteArray());
    // A null buffer and a null count are accepted when nothing is to be read.
    EXPECT_EQ(stream->Read(nullptr, 0, nullptr), S_OK);
}

TEST(BytesStream, WritesGrowAndOverwrite)
{
    QByteArray bytes("abcdef");
    const QByteArray sharedCopy = bytes; // implicitly shared: a write must not reach it
    auto stream = MakeCom<CBytes_IStream>(&bytes);
    ULONG written = 99;
    ASSERT_EQ(stream->Seek(move(2), STREAM_SEEK_SET, nullptr), S_OK);
    // An empty write in the middle must not cut the array at the position.
    EXPECT_EQ(stream->Write("", 0, &written), S_OK);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(bytes, QByteArray("abcdef"));

    ASSERT_EQ(stream->Seek(move(4), STREAM_SEEK_SET, nullptr), S_OK);
    // Two bytes are overwritten and one is appended: the write starts at 4 and ends at 7, one past
    // the old size of 6, and the position follows to 7.
    EXPECT_EQ(stream->Write("XYZ", 3, &written), S_OK);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(bytes, QByteArray("abcdXYZ"));
    EXPECT_EQ(sharedCopy, QByteArray("abcdef"));
    ULARGE_INTEGER now;
    ASSERT_EQ(stream->Seek(move(0), STREAM_SEEK_CUR, &now), S_OK);
    EXPECT_EQ(now.QuadPart, 7u);
}

// The reader was made while the array was still empty, so finding the text shows that the size is
// looked up at the time of the read and not when the stream is made.
TEST(BytesStream, StreamsOverOneArrayShareIt)
{
    QByteArray bytes;
    auto writer = MakeCom<CBytes_IStream>(&bytes);
    auto reader = MakeCom<CBytes_IStream>(&bytes);
    ASSERT_EQ(writer->Write("shared", 6, nullptr), S_OK);
    EXPECT_EQ(readAll(reader.get(), 10), QByteArray("shared"));
}

TEST(BytesStream, WriteBeyondAnArraysLimitIsOutOfMemory)
{
    // Made without an array, the stream still takes writes, so it has storage of its own.
    auto stream = MakeCom<CBytes_IStream>();
    ASSERT_EQ(stream->Write("x", 1, nullptr), S_OK);
    // 1 + 0x7FFFFFFF bytes exceed what an array can hold; nothing is copied.
    static const char byte = 'y';
    // The end would be 0x80000000, one more than a signed 32-bit size can express. The size must
    // be refused before any copying, because only one byte really stands behind the pointer.
    EXPECT_EQ(stream->Write(&byte, 0x7FFFFFFFu, nullptr), E_OUTOFMEMORY);
}

TEST(Md5Stream, DigestsEverythingWritten)
{
    struct Case {
        QByteArray input;
        const char *md5;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.constData());
        auto stream = MakeCom<CMD5_IStream>();
        // In two writes, to show the digest covers every byte of the array.
        const int half = c.input.size() / 2;
        // For "abc" the halves are 1 and 2 bytes; for the empty input both writes have length 0
        // and the digest must be that of no data.
        ASSERT_EQ(stream->Write(c.input.constData(), ULONG(half), nullptr), S_OK);
        ASSERT_EQ(stream->Write(c.input.constData() + half, ULONG(c.input.size() - half), nullptr), S_OK);
        uint8_t digest[16];
        stream->GetDigest(digest);
        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(digest), 16).toHex(), QByteArray(c.md5)) << c.input.data();
    }
}

TEST(BytesLockBytes, QueryInterfaceAnswersOnlyIUnknownAndILockBytes)
{
    QByteArray bytes;
    auto lockBytes = MakeCom<CBytes_ILockBytes>(&bytes);
    for (const IID &iid : {IUnknown::iid(), ILockBytes::iid()}) {
        void *p = nullptr;
        ASSERT_EQ(lockBytes->QueryInterface(iid, &p), S_OK);
        static_cast<IUnknown *>(p)->Release();
    }
    void *p = nullptr;
    EXPECT_EQ(lockBytes->QueryInterface(IStream::iid(), &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
}

// Reading at or past the end is no error: offset 8 yields the two bytes left, and offsets 10 and
// 11 yield none, all with S_OK. 0x100000003 is cut to 3 and therefore reads "34".
TEST(BytesLockBytes, ReadAtTable)
{
    QByteArray bytes("0123456789");
    auto lockBytes = MakeCom<CBytes_ILockBytes>(&bytes);
    struct Case {
        ULONGLONG offset;
        ULONG count;
        QByteArray expected;
    } cases[] = {
        {0, 4, "0123"}, {8, 4, "89"}, {10, 4, ""}, {11, 4, ""}, {0x100000003ULL, 2, "34"}, // low 32 bits of the offset
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset);
        char buffer[16] = {};
        ULONG got = 99;
        EXPECT_EQ(lockBytes->ReadAt(at(c.offset), buffer, c.count, &got), S_OK);
        EXPECT_EQ(QByteArray(buffer, int(got)), c.expected) << c.offset;
    }
    EXPECT_EQ(lockBytes->ReadAt(at(0), nullptr, 0, nullptr), S_OK);
}

TEST(BytesLockBytes, WritesSizesAndStat)
{
    QByteArray bytes("abc");
    auto lockBytes = MakeCom<CBytes_ILockBytes>(&bytes);
    ULONG written = 0;
    EXPECT_EQ(lockBytes->WriteAt(at(1), "XY", 2, &written), S_OK);
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(bytes, QByteArray("aXY"));
    // Writing past the end grows the array to offset plus count, 6 + 1 = 7. What the gap at 3 to 5
    // holds is not checked, so nothing should rely on it.
    EXPECT_EQ(lockBytes->WriteAt(at(6), "Z", 1, &written), S_OK);
    ASSERT_EQ(bytes.size(), 7);
    EXPECT_EQ(bytes.left(3), QByteArray("aXY"));
    EXPECT_EQ(bytes.at(6), 'Z');
    // 0x7FFFFFFF + 1 no longer fits a signed 32-bit size.
    EXPECT_EQ(lockBytes->WriteAt(at(0x7FFFFFFF), "Z", 1, &written), E_OUTOFMEMORY);

    // Here SetSize really cuts the array, unlike the stream's; a refused size leaves the content
    // as it was.
    EXPECT_EQ(lockBytes->SetSize(at(2)), S_OK);
    EXPECT_EQ(bytes, QByteArray("aX"));
    EXPECT_EQ(lockBytes->SetSize(at(0x80000000u)), E_OUTOFMEMORY);
    EXPECT_EQ(bytes, QByteArray("aX"));

    EXPECT_EQ(lockBytes->Flush(), S_OK);
    // Locking succeeds here, where the stream answers E_NOTIMPL.
    EXPECT_EQ(lockBytes->LockRegion(at(0), at(1), LOCK_EXCLUSIVE), S_OK);
    EXPECT_EQ(lockBytes->UnlockRegion(at(0), at(1), LOCK_EXCLUSIVE), S_OK);

    STATSTG stat;
    // Stale values go in to show that Stat resets the fields it has nothing to say about; the name
    // stays null even though STATFLAG_DEFAULT asks for one.
    stat.pwcsName = QStringLiteral("stale");
    stat.grfMode = 7;
    EXPECT_EQ(lockBytes->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.type, STGTY_LOCKBYTES);
    EXPECT_EQ(stat.cbSize.QuadPart, 2u);
    EXPECT_TRUE(stat.pwcsName.isNull());
    EXPECT_EQ(stat.grfMode, 0u);
}

} // namespace
