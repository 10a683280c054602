/*
 * Exercises the memory archive in its two forms: a buffer that grows in blocks of the size given
 * to its constructor, and a view over bytes the caller holds. Tests write, move the position and
 * then compare size, capacity, position and content. Position and size are separate: the position
 * may lie beyond the size, and a later write there fills the gap. Refused operations are also
 * checked for what they leave behind, since a failed write must change nothing.
 */
#include "archivetesting.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace {

// The what() of an exception raised by the memory archive with this system text.
void ExpectRaised(const std::function<void()> &operation, const char *systemText)
{
    // EndOfFile derives from Exception, so its handler has to come first; otherwise an end of file
    // would reach the general one and be reported only as a wrong text.
    try {
        operation();
        ADD_FAILURE() << "nothing raised";
    } catch (const Archive::EndOfFile &e) {
        ADD_FAILURE() << "end of file raised: " << e.what();
    } catch (const Archive::Exception &e) {
        // The system text is escaped because its full stops would match any character. The line
        // number may be any digits, so edits to the archive's source do not break the tests.
        const QString pattern =
            QStringLiteral("Archive Exception \\[%1\\]\narchivememory\\.cpp\\(\\d+\\): iostream stream error")
                .arg(QRegularExpression::escape(QString::fromUtf8(systemText)));
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(pattern))
                        .match(QString::fromUtf8(e.what()))
                        .hasMatch())
            << e.what();
    }
}

constexpr const char *InvalidUserBuffer = "The buffer passed is invalid for the operation.";
constexpr const char *InsufficientBuffer = "The data area passed is too small.";
constexpr const char *Unexpected = "A catastrophic failure occurred.";

} // namespace

TEST(ArchiveMemory, ReadingANeverWrittenBufferIsAnErrorNotAnEnd)
{
    ArchiveMemory ar(4000);
    char byte;
    ExpectRaised([&] { ar.Read(&byte, 1); }, InvalidUserBuffer);
    // Even a request for no bytes is refused while nothing has been written.
    ExpectRaised([&] { ar.Read(&byte, 0); }, InvalidUserBuffer);
    ExpectRaised([&] { ar.ReadByte(byte); }, InvalidUserBuffer);
}

TEST(ArchiveMemory, ReadsStopAtTheSize)
{
    ArchiveMemory ar(4000);
    ar.Write("abcdef", 6);
    char buffer[8] = {};
    ar.Seek(2, STREAM_SEEK_SET);
    // Six bytes less position 2 leaves four, so a request for eight is cut short without an error.
    // The zeroed buffer ends the text for the comparison below.
    EXPECT_EQ(ar.Read(buffer, 8), 4u);
    EXPECT_STREQ(buffer, "cdef");
    EXPECT_EQ(ar.Read(buffer, 8), 0u);
    // Seeking past the end is allowed, and a plain read there answers 0.
    ar.Seek(100, STREAM_SEEK_SET);
    EXPECT_EQ(ar.Read(buffer, 8), 0u);
    DWORD value;
    // A typed read cannot deliver part of a value, so it raises EndOfFile, and the position stays
    // where it was.
    try {
        ar.ReadDword(value);
        FAIL();
    } catch (const Archive::EndOfFile &e) {
        EXPECT_STREQ(e.what(), "End of file: iostream stream error");
    }
    EXPECT_EQ(ar.GetPosition(), 100u);
}

TEST(ArchiveMemory, GrowsInWholeBlocks)
{
    ArchiveMemory ar(4000);
    // No block exists until the first write.
    EXPECT_EQ(ar.GetData(), nullptr);
    ar.Write("x", 1);
    EXPECT_EQ(ar.GetCapacity(), 4000u);
    EXPECT_EQ(ar.GetSize(), 1u);
    const std::string block(4000, 'y');
    // One byte plus 4000 makes 4001, one more than the first block holds, so the capacity goes to
    // two blocks.
    EXPECT_EQ(ar.Write(block.data(), 4000), 4000u);
    EXPECT_EQ(ar.GetCapacity(), 8000u);
    EXPECT_EQ(ar.GetSize(), 4001u);
    EXPECT_EQ(ar.GetPosition(), 4001u);

    ArchiveMemory small(7);
    small.Write("12345678", 8);
    // Eight bytes in blocks of seven need two blocks, 14 bytes.
    EXPECT_EQ(small.GetCapacity(), 14u);
}

TEST(ArchiveMemory, ZeroByteWritesChangeNothing)
{
    ArchiveMemory ar(4000);
    EXPECT_EQ(ar.Write("x", 0), 0u);
    EXPECT_EQ(ar.GetData(), nullptr);
    EXPECT_EQ(ar.GetSize(), 0u);

    char bytes[4] = {1, 2, 3, 4};
    ArchiveMemory view(bytes, 4);
    // At the end of a view any real write would be refused, yet writing no bytes is not an error.
    view.Seek(0, STREAM_SEEK_END);
    EXPECT_EQ(view.Write("x", 0), 0u);
    EXPECT_EQ(view.GetPosition(), 4u);
}

TEST(ArchiveMemory, ViewAcceptsWritesWithinItsBytesOnly)
{
    char bytes[10] = {};
    ArchiveMemory view(bytes, 10);
    EXPECT_TRUE(view.IsReadOnly());
    EXPECT_EQ(view.GetSize(), 10u);
    EXPECT_EQ(view.Write("0123456789", 10), 10u);
    EXPECT_EQ(std::string(bytes, 10), "0123456789");
    // The full write left the position at 10, so there is no room for even one byte.
    ExpectRaised([&] { view.Write("!", 1); }, InsufficientBuffer);
    view.Seek(8, STREAM_SEEK_SET);
    // Position 8 plus 3 is 11, one too many. The write is refused whole: the two bytes that would
    // fit are not stored either.
    ExpectRaised([&] { view.Write("abc", 3); }, InsufficientBuffer);
    EXPECT_EQ(std::string(bytes, 10), "0123456789");
    EXPECT_EQ(view.GetPosition(), 8u);
    EXPECT_EQ(view.GetSize(), 10u);
}

TEST(ArchiveMemory, ViewCannotChangeItsSize)
{
    char bytes[10] = {};
    ArchiveMemory view(bytes, 10);
    // Making the view smaller is refused as well, not just growth.
    ExpectRaised([&] { view.SetSize(5); }, Unexpected);
    ExpectRaised([&] { view.Truncate(); }, Unexpected);
    ExpectRaised([&] { view.Empty(); }, Unexpected);
    EXPECT_EQ(view.GetSize(), 10u);
}

// A position near 4 GiB plus the count must not wrap round to a small end inside the block.
TEST(ArchiveMemory, WritesNearFourGigabytesDoNotWrap)
{
    char bytes[100] = {};
    ArchiveMemory view(bytes, 100);
    // The 32-bit position turns -16 into 0xFFFFFFF0. Adding 32 in 32 bits would give 16, which
    // lies inside the 100 bytes, so a wrapped sum would let the write through.
    view.Seek(-16, STREAM_SEEK_SET);
    EXPECT_EQ(view.GetPosition(), 0xFFFFFFF0u);
    const std::string data(32, 'z');
    ExpectRaised([&] { view.Write(data.data(), 32); }, InsufficientBuffer);
    EXPECT_EQ(std::string(bytes, 100), std::string(100, '\0'));

    ArchiveMemory buffer(4000);
    buffer.Write("abc", 3);
    buffer.Seek(-16, STREAM_SEEK_SET);
    // A growing buffer refuses too, and keeps its size, capacity and position.
    ExpectRaised([&] { buffer.Write(data.data(), 32); }, InsufficientBuffer);
    EXPECT_EQ(buffer.GetSize(), 3u);
    EXPECT_EQ(buffer.GetCapacity(), 4000u);
    EXPECT_EQ(buffer.GetPosition(), 0xFFFFFFF0u);
}

TEST(ArchiveMemory, Seek)
{
    ArchiveMemory ar(4000);
    ar.Write("abcdef", 6);
    EXPECT_EQ(ar.Seek(2, STREAM_SEEK_SET), 2u);
    EXPECT_EQ(ar.Seek(3, STREAM_SEEK_CUR), 5u);
    EXPECT_EQ(ar.Seek(-1, STREAM_SEEK_CUR), 4u);
    EXPECT_EQ(ar.Seek(-2, STREAM_SEEK_END), 4u);
    // Six bytes plus 10 gives 16, beyond the end, and the size does not change.
    EXPECT_EQ(ar.Seek(10, STREAM_SEEK_END), 16u);
    try {
        // Valid origins are 0 to 2. An unknown one raises a standard exception, not an archive
        // one, and the position stays.
        ar.Seek(0, 3);
        FAIL();
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "Archive Origin");
    }
    EXPECT_EQ(ar.GetPosition(), 16u);
}

TEST(ArchiveMemory, WritingPastTheSizeFillsTheGapWithZeros)
{
    ArchiveMemory ar(4000);
    ar.Write("ab", 2);
    ar.Seek(5, STREAM_SEEK_SET);
    // The write lands at offset 5, so offsets 2 to 4, never written, must read as zero.
    ar.Write("c", 1);
    EXPECT_EQ(Hex(ar), "61 62 00 00 00 63");
}

TEST(ArchiveMemory, SetSizeKeepsThePosition)
{
    ArchiveMemory ar(4000);
    ar.Write("abcdefgh", 8);
    // The position stays at 8, beyond the new size of 3. The next write lands there and clears
    // offsets 3 to 7, so the cut letters d to h do not come back.
    EXPECT_EQ(ar.SetSize(3), 3u);
    EXPECT_EQ(ar.GetSize(), 3u);
    EXPECT_EQ(ar.GetPosition(), 8u);
    ar.Write("z", 1);
    EXPECT_EQ(Hex(ar), "61 62 63 00 00 00 00 00 7A");

    // 9000 bytes need three blocks of 4000, and the added bytes are zero.
    EXPECT_EQ(ar.SetSize(9000), 9000u);
    EXPECT_EQ(ar.GetCapacity(), 12000u);
    EXPECT_EQ(ar.GetData()[8999], 0);
}

TEST(ArchiveMemory, TruncateAndEmpty)
{
    ArchiveMemory ar(4000);
    const std::string hundred(100, 'a');
    ar.Write(hundred.data(), 100);
    ar.Seek(0, STREAM_SEEK_SET);
    ar.Write("0123456789", 10);
    // Cuts at the position, here 10 after the rewrite, and drops the other 90 bytes.
    EXPECT_EQ(ar.Truncate(), 10u);
    EXPECT_EQ(ar.GetSize(), 10u);

    EXPECT_EQ(ar.Empty(), 0u);
    EXPECT_EQ(ar.GetSize(), 0u);
    EXPECT_EQ(ar.GetPosition(), 0u);
    char byte;
    // After Empty a read answers 0, unlike in an archive never written to, where it raises an
    // error.
    EXPECT_EQ(ar.Read(&byte, 1), 0u);
    ar.Write("q", 1);
    EXPECT_EQ(Hex(ar), "71");

    ArchiveMemory fresh(4000);
    EXPECT_EQ(fresh.SetSize(0), 0u);
    fresh.Write("q", 1);
    EXPECT_EQ(Hex(fresh), "71");
}

TEST(ArchiveMemory, CopiedViewSharesTheBytes)
{
    char bytes[4] = {'a', 'b', 'c', 'd'};
    ArchiveMemory view(bytes, 4);
    view.Seek(1, STREAM_SEEK_SET);
    // The copy takes over the position, but afterwards each view moves its own; only the bytes are
    // shared, so the X written through the copy shows in the first view.
    ArchiveMemory copy(view);
    EXPECT_EQ(copy.GetData(), view.GetData());
    EXPECT_EQ(copy.GetPosition(), 1u);
    copy.Write("X", 1);
    view.Seek(0, STREAM_SEEK_END);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(view.GetData()), 4), "aXcd");
}

TEST(ArchiveMemory, CopiedBufferOwnsItsBlock)
{
    ArchiveMemory source(4000);
    source.Write("abc", 3);
    ArchiveMemory copy(source);
    EXPECT_NE(copy.GetData(), source.GetData());
    EXPECT_EQ(copy.GetCapacity(), 4000u);
    EXPECT_EQ(copy.GetPosition(), 3u);
    // The copied position is 3, so this appends to the copy, and the source must not see it.
    copy.Write("d", 1);
    EXPECT_EQ(Hex(copy), "61 62 63 64");
    EXPECT_EQ(Hex(source), "61 62 63");

    ArchiveMemory assigned(10);
    assigned.Write("zz", 2);
    assigned = source;
    EXPECT_EQ(Hex(assigned), "61 62 63");
    // Assigning to itself must not release the block before it has been copied.
    assigned = assigned;
    EXPECT_EQ(Hex(assigned), "61 62 63");

    ArchiveMemory empty(4000);
    // Taking over an archive without a block drops the old one.
    assigned = empty;
    EXPECT_EQ(assigned.GetData(), nullptr);
}

TEST(ArchiveMemory, MovedBufferTakesTheBlockOver)
{
    ArchiveMemory source(4000);
    source.Write("abc", 3);
    // Remembered before the move, so that the pointer comparison proves the block was handed over
    // and not copied.
    const BYTE *block = source.GetData();
    ArchiveMemory moved(std::move(source));
    EXPECT_EQ(moved.GetData(), block);
    EXPECT_EQ(moved.GetPosition(), 3u);
    EXPECT_EQ(Hex(moved), "61 62 63");
    // The source is empty and grows again in its own blocks.
    EXPECT_EQ(source.GetData(), nullptr);
    EXPECT_EQ(source.GetSize(), 0u);
    source.Write("q", 1);
    // The source kept its block size of 4000.
    EXPECT_EQ(source.GetCapacity(), 4000u);
    EXPECT_EQ(Hex(source), "71");

    ArchiveMemory assigned(10);
    assigned.Write("zz", 2);
    assigned = std::move(moved);
    EXPECT_EQ(assigned.GetData(), block);
    EXPECT_EQ(Hex(assigned), "61 62 63");
    EXPECT_EQ(moved.GetData(), nullptr);
}

TEST(ArchiveMemory, RejectsABlockSizeOfZero)
{
    // Capacity grows in multiples of the block size, and no multiple of zero could hold a byte.
    EXPECT_THROW(ArchiveMemory(0), std::invalid_argument);
}
