/*
 * Exercises global memory blocks and the streams laid over them. A block is reached through its
 * handle: GlobalLock gives the address, GlobalUnlock ends the access, and resizing keeps the
 * handle. A stream reads and writes the block behind such a handle, growing it as needed, and its
 * clones share the bytes but not the position. The flag given at creation decides whether the
 * block is freed with the last stream or stays with the caller. Large blocks are tested
 * separately, because they reuse freed memory and must neither show old bytes nor be handed to two
 * threads.
 */
#include "platform/com/globalmemory.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Copies the bytes while the block is locked, since the address is only good until the unlock.
QByteArray blockBytes(HGLOBAL h)
{
    const QByteArray bytes(static_cast<const char *>(GlobalLock(h)), int(GlobalSize(h)));
    GlobalUnlock(h);
    return bytes;
}

// The assertions end this helper alone; a calling test records the failure and goes on.
void write(IStream *stream, const QByteArray &bytes)
{
    ULONG written = 0;
    ASSERT_EQ(stream->Write(bytes.constData(), ULONG(bytes.size()), &written), S_OK);
    ASSERT_EQ(written, ULONG(bytes.size()));
}

// A read that meets the end still answers S_OK, and the count tells how much came. The buffer is
// cut to that count, so reading at the end gives an empty array.
QByteArray read(IStream *stream, ULONG count)
{
    QByteArray bytes(int(count), '\0');
    ULONG got = 0;
    EXPECT_EQ(stream->Read(bytes.data(), count, &got), S_OK);
    bytes.resize(int(got));
    return bytes;
}

// Returns the new position counted from the start, whatever origin the move was measured from.
ULONGLONG seek(IStream *stream, LONGLONG move, DWORD origin)
{
    LARGE_INTEGER m;
    m.QuadPart = move;
    ULARGE_INTEGER at{};
    EXPECT_EQ(stream->Seek(m, origin, &at), S_OK);
    return at.QuadPart;
}

} // namespace

TEST(GlobalMemory, BlocksGrowKeepTheirBytesAndZeroNewOnes)
{
    HGLOBAL h = GlobalAlloc(GHND, 3);
    ASSERT_TRUE(h);
    EXPECT_EQ(blockBytes(h), QByteArray(3, '\0'));
    std::memcpy(GlobalLock(h), "abc", 3);
    // False is the good answer here: it means that the last lock is gone.
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalReAlloc(h, 6, GMEM_ZEROINIT), h);
    EXPECT_EQ(blockBytes(h), QByteArray("abc\0\0\0", 6));
    EXPECT_EQ(GlobalReAlloc(h, 2, 0), h);
    EXPECT_EQ(blockBytes(h), QByteArray("ab"));
    EXPECT_EQ(GlobalFree(h), nullptr);
}

// Large enough to hold a picture: such blocks reuse the memory of the last one freed.
constexpr SIZE_T kPictureBlock = SIZE_T(9) << 20;

TEST(GlobalMemory, LargeBlockInFreedMemoryStillZeroFilled)
{
    // The fresh block is as large as the freed one, slightly smaller, or a quarter larger, so both
    // reuse as it stands and growth beyond the old size are covered.
    for (const SIZE_T size : {kPictureBlock, kPictureBlock - 4096, kPictureBlock + kPictureBlock / 4}) {
        HGLOBAL used = GlobalAlloc(GMEM_MOVEABLE, kPictureBlock);
        ASSERT_TRUE(used);
        // Fills the block with a value other than zero, so that any byte left uncleared lowers the
        // count below.
        std::memset(GlobalLock(used), 0x5A, kPictureBlock);
        GlobalUnlock(used);
        GlobalFree(used);
        HGLOBAL fresh = GlobalAlloc(GHND, size);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(GlobalSize(fresh), size);
        const auto *bytes = static_cast<const char *>(GlobalLock(fresh));
        EXPECT_EQ(std::count(bytes, bytes + size, '\0'), std::ptrdiff_t(size)) << size;
        GlobalUnlock(fresh);
        GlobalFree(fresh);
    }
}

TEST(GlobalMemory, LargeBlocksOnManyThreadsNeverShareMemory)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 12;
    // Each thread counts in its own slot, so no lock is needed, and the slots are read only after
    // all threads are joined.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &wrong] {
            for (int round = 0; round < kRounds; ++round) {
                HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, kPictureBlock);
                if (!h) {
                    ++wrong[size_t(t)];
                    continue;
                }
                auto *bytes = static_cast<char *>(GlobalLock(h));
                // Each thread writes its own letter and then yields. If another thread had been
                // given the same memory, its letters would make the count fall short.
                std::memset(bytes, 'a' + t, kPictureBlock);
                std::this_thread::yield();
                if (std::count(bytes, bytes + kPictureBlock, char('a' + t)) != std::ptrdiff_t(kPictureBlock))
                    ++wrong[size_t(t)];
                GlobalUnlock(h);
                GlobalFree(h);
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

TEST(GlobalMemory, BlockThatCannotBeHad)
{
    // Beyond any address space: the answer is a null handle, and the stream reports E_OUTOFMEMORY.
    const SIZE_T huge = SIZE_T(1) << 62;
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, huge), nullptr);
    HGLOBAL h = GlobalAlloc(GHND, 4);
    EXPECT_EQ(GlobalReAlloc(h, huge, 0), nullptr);
    // A failed resize leaves the old block and its size in place, so the handle is still good for
    // the stream below.
    EXPECT_EQ(GlobalSize(h), 4u);

    IStream *stream = nullptr;
    // TRUE hands the block to the stream. The Release at the end frees it, so there is no
    // GlobalFree here.
    ASSERT_EQ(CreateStreamOnHGlobal(h, TRUE, &stream), S_OK);
    ULARGE_INTEGER size;
    size.QuadPart = huge;
    EXPECT_EQ(stream->SetSize(size), E_OUTOFMEMORY);
    // Moving past the end needs no memory and succeeds; only the write that follows has to grow
    // the block.
    seek(stream, LONGLONG(huge), STREAM_SEEK_SET);
    // Starts at 7 so that the 0 expected below shows that the failed write set the count.
    ULONG written = 7;
    EXPECT_EQ(stream->Write("x", 1, &written), E_OUTOFMEMORY);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(GlobalSize(h), 4u);
    stream->Release();
}

TEST(GlobalMemory, StreamOverABlock)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
    IStream *stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(h, FALSE, &stream), S_OK);
    write(stream, "hello world");
    EXPECT_EQ(blockBytes(h), "hello world");
    // Five back from the end of eleven bytes is position 6, the start of "world".
    EXPECT_EQ(seek(stream, -5, STREAM_SEEK_END), 6u);
    EXPECT_EQ(read(stream, 100), "world");
    EXPECT_EQ(read(stream, 100), "");

    // A write past the end leaves zeros in the gap.
    seek(stream, 13, STREAM_SEEK_SET);
    write(stream, "!");
    EXPECT_EQ(blockBytes(h), QByteArray("hello world\0\0!", 14));
    LARGE_INTEGER back;
    // The position is 14, so 100 back would lie before the start. The move is refused, and the
    // null pointer for the new position is accepted.
    back.QuadPart = -100;
    EXPECT_EQ(stream->Seek(back, STREAM_SEEK_CUR, nullptr), STG_E_INVALIDFUNCTION);

    STATSTG stat;
    EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 14u);

    // A clone shares the bytes and keeps its own position.
    IStream *clone = nullptr;
    seek(stream, 0, STREAM_SEEK_SET);
    ASSERT_EQ(stream->Clone(&clone), S_OK);
    // The clone starts at the position the stream had, 0. Reading five bytes through it leaves the
    // stream at 0, so the next read there gives "he".
    EXPECT_EQ(read(clone, 5), "hello");
    EXPECT_EQ(read(stream, 2), "he");

    HGLOBAL got = nullptr;
    EXPECT_EQ(GetHGlobalFromStream(clone, &got), S_OK);
    EXPECT_EQ(got, h);
    clone->Release();
    stream->Release();
    // Not deleted on release: the block is still the caller's.
    EXPECT_EQ(blockBytes(h).left(5), "hello");
    GlobalFree(h);
}

TEST(GlobalMemory, GapAfterAShrinkReadsAsZeros)
{
    // The block keeps room (and old bytes) beyond a shrunk size: a later gap must not show them.
    IStream *stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    write(stream, "hello world");
    ULARGE_INTEGER size;
    size.QuadPart = 2;
    ASSERT_EQ(stream->SetSize(size), S_OK);
    // Bytes 2 to 5 held "llo " before the shrink. The write at 6 makes the size 8 and must clear
    // those four.
    seek(stream, 6, STREAM_SEEK_SET);
    write(stream, "wo");
    seek(stream, 0, STREAM_SEEK_SET);
    EXPECT_EQ(read(stream, 100), QByteArray("he\0\0\0\0wo", 8));
    stream->Release();
}

TEST(GlobalMemory, StreamMakesAndFreesItsOwnBlock)
{
    IStream *stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    write(stream, "abc");
    HGLOBAL h = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(stream, &h), S_OK);
    EXPECT_EQ(blockBytes(h), "abc");
    IStream *other = nullptr;
    ASSERT_EQ(stream->Clone(&other), S_OK);
    stream->Release();
    EXPECT_EQ(read(other, 3), ""); // the clone is at the end, and the block lives on with it
    seek(other, 0, STREAM_SEEK_SET);
    EXPECT_EQ(read(other, 3), "abc");
    other->Release(); // frees the block (a leak or double free shows in the sanitizer builds)

    // h still holds the handle value from above, so the null below shows that the failing call
    // clears its output.
    EXPECT_EQ(GetHGlobalFromStream(nullptr, &h), E_INVALIDARG);
    EXPECT_EQ(h, nullptr);
}
