/*
 * Runs an archive over an in-memory TestStream and then inspects the stream itself, so that what
 * reached the stream is checked along with what the archive returned. Seeks, reads, writes and
 * size changes answer with positions or byte counts, and a failed HRESULT comes back as an
 * exception. The fixture's bytes can be preset and its failure code switched on partway through a
 * test.
 */
#include "archivetesting.h"

#include <gtest/gtest.h>

TEST(ArchiveStream, ForwardsToTheStream)
{
    const ComPtr<TestStream> stream = MakeCom<TestStream>();
    ArchiveStream ar(stream.get());
    EXPECT_EQ(ar.Write("abcdef", 6), 6u);
    // Six bytes were written, so four back from there is 2, and the read of eight gets the four
    // that remain, "cdef".
    EXPECT_EQ(ar.Seek(-4, STREAM_SEEK_CUR), 2u);
    // The zeros end the four characters read, as EXPECT_STREQ needs a terminator.
    char buffer[8] = {};
    EXPECT_EQ(ar.Read(buffer, 8), 4u);
    EXPECT_STREQ(buffer, "cdef");
    EXPECT_EQ(ar.Seek(-1, STREAM_SEEK_END), 5u);
    EXPECT_EQ(ar.Seek(0, STREAM_SEEK_SET), 0u);
    EXPECT_EQ(ar.SetSize(3), 3u);
    EXPECT_EQ(stream->bytes, QByteArray("abc"));
}

TEST(ArchiveStream, TruncateCutsAnOlderLongerRecord)
{
    const ComPtr<TestStream> stream = MakeCom<TestStream>();
    // The ten new bytes overwrite the first ten of 100, and the cut at the position drops the
    // other 90.
    stream->bytes = QByteArray(100, 'a');
    ArchiveStream ar(stream.get());
    ar.Write("0123456789", 10);
    EXPECT_EQ(ar.Truncate(), 10u);
    EXPECT_EQ(stream->bytes, QByteArray("0123456789"));
    EXPECT_EQ(ar.Empty(), 0u);
    EXPECT_TRUE(stream->bytes.isEmpty());
}

TEST(ArchiveStream, HoldsOneReference)
{
    const ComPtr<TestStream> stream = MakeCom<TestStream>();
    {
        ArchiveStream ar(stream.get());
        // AddRef answers the new count: the ComPtr's, the archive's and this call's own, which the
        // Release below gives back.
        EXPECT_EQ(stream->AddRef(), 3u);
        stream->Release();
    }
    EXPECT_EQ(stream->AddRef(), 2u);
    stream->Release();
}

TEST(ArchiveStream, Failures)
{
    try {
        ArchiveStream ar(nullptr);
        FAIL();
    } catch (const Archive::Exception &e) {
        // rfind with position 0 matches at the start alone, so this is a prefix test that leaves
        // the line number open.
        EXPECT_EQ(
            std::string(e.what()).rfind("Archive Exception [An invalid pointer was passed.]\narchivestream.cpp(", 0),
            0u)
            << e.what();
    }

    const ComPtr<TestStream> stream = MakeCom<TestStream>();
    ArchiveStream ar(stream.get());
    stream->failure = STG_E_ACCESSDENIED;
    char byte = 0;
    EXPECT_THROW(ar.Read(&byte, 1), Archive::Exception);
    EXPECT_THROW(ar.Write(&byte, 1), Archive::Exception);
    EXPECT_THROW(ar.Seek(0, STREAM_SEEK_SET), Archive::Exception);
    EXPECT_THROW(ar.SetSize(0), Archive::Exception);
    try {
        ar.Read(&byte, 1);
    } catch (const Archive::Exception &e) {
        EXPECT_EQ(std::string(e.what()).rfind("Archive Exception [Access to the storage is denied.]\n", 0), 0u)
            << e.what();
    }
}

// A short read is no error at this level; the typed reads turn it into an end of file.
TEST(ArchiveStream, ShortReadIsNotAnError)
{
    const ComPtr<TestStream> stream = MakeCom<TestStream>();
    stream->bytes = QByteArray("\x01\x02", 2);
    ArchiveStream ar(stream.get());
    char buffer[4];
    EXPECT_EQ(ar.Read(buffer, 4), 2u);
    ar.Seek(0, STREAM_SEEK_SET);
    DWORD value;
    EXPECT_THROW(ar.ReadDword(value), Archive::EndOfFile);
}

// Sizes of 2 GiB and more reach the stream unsigned.
TEST(ArchiveStream, LargeSizesStayUnsigned)
{
    // Records the size instead of allocating 2 GiB; a sign-extended 0x80000000 would arrive as
    // 0xFFFFFFFF80000000.
    struct SizeStream : TestStream {
        quint64 asked = 0;
        HRESULT SetSize(ULARGE_INTEGER size) override
        {
            asked = size.QuadPart;
            return S_OK;
        }
    };
    const ComPtr<SizeStream> stream = MakeCom<SizeStream>();
    ArchiveStream ar(stream.get());
    EXPECT_EQ(ar.SetSize(0x80000000u), 0x80000000u);
    EXPECT_EQ(stream->asked, 0x80000000u);
}

TEST(QueueArchive, CarriesTheQueue)
{
    const ComPtr<TestStream> stream = MakeCom<TestStream>();
    QueueArchive ar(stream.get(), "Q1", 6);
    EXPECT_EQ(ar.queueKey, "Q1");
    EXPECT_EQ(ar.objectType, 6u);
    ar.WriteSchema(0x0100);
    // The explicit length keeps the leading zero byte, at which a plain literal would end.
    EXPECT_EQ(stream->bytes, QByteArray("\x00\x01", 2));
}
