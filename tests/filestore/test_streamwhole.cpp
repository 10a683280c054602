// Whole-stream writes: only the blocks that differ are written, so a rewrite that would put back
// the bytes a stream already holds writes nothing.
#include "filestore/streamwhole.h"
#include "foundation/files/bytestreams.h"
#include "foundation/errors/myexception.h"
#include "platform/com/globalmemory.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A stream in memory that counts the bytes written to it and can be cut.
class CountingStream : public CBytes_IStream {
public:
    explicit CountingStream(QByteArray *bytes) : CBytes_IStream(bytes), m_target(bytes) {}
    HRESULT Write(const void *pv, ULONG cb, ULONG *pcbWritten) override
    {
        ++writes;
        written += cb;
        return CBytes_IStream::Write(pv, cb, pcbWritten);
    }
    HRESULT SetSize(ULARGE_INTEGER size) override
    {
        m_target->resize(int(size.QuadPart));
        return S_OK;
    }
    int writes = 0;
    ULONG written = 0;

private:
    QByteArray *m_target;
};

// A stream in memory that states its size plus `extra` bytes: more than it holds, as a damaged
// entry's size does, when extra is not 0. It keeps the largest read asked of it.
class StatedStream : public CBytes_IStream {
public:
    StatedStream(QByteArray *bytes, ULONG extra) : CBytes_IStream(bytes), m_bytes(bytes), m_extra(extra) {}
    HRESULT Stat(STATSTG *stat, DWORD) override
    {
        *stat = STATSTG{};
        stat->cbSize.QuadPart = quint64(m_bytes->size()) + m_extra;
        return S_OK;
    }
    HRESULT Read(void *pv, ULONG cb, ULONG *pcbRead) override
    {
        largestRead = std::max(largestRead, cb);
        return CBytes_IStream::Read(pv, cb, pcbRead);
    }
    ULONG largestRead = 0;

private:
    const QByteArray *m_bytes;
    ULONG m_extra;
};

QByteArray Pattern(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7);
    return bytes;
}

} // namespace

TEST(RewriteStream, WritesOnlyTheBlocksThatDiffer)
{
    const QByteArray old = Pattern(5000, 'a');
    struct Case {
        const char *what;
        QByteArray next;
        int writes;
        ULONG written;
    } cases[] = {
        {"same bytes: nothing written", old, 0, 0},
        {"one byte changed: its block", QByteArray(old).replace(3000, 1, "#"), 1, 512},
        {"two far changes: two blocks", QByteArray(old).replace(10, 1, "#").replace(4990, 1, "#"), 2,
         512 + 5000 - 4608},
        {"changes in neighbouring blocks: one write", QByteArray(old).replace(600, 1, "#").replace(1100, 1, "#"), 1,
         1024},
        {"shorter: cut, nothing written", old.left(1000), 0, 0},
        {"longer: the new tail and the old partial block", old + Pattern(700, 'z'), 1, 5700 - 4608},
        {"all new", Pattern(5000, 'q'), 1, 5000},
        {"empty", QByteArray(), 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray file = old;
        auto stream = MakeCom<CountingStream>(&file);
        gqv::RewriteStream(stream.get(), [&](Archive &ar) { ar.Write(c.next.constData(), ULONG(c.next.size())); });
        EXPECT_EQ(file, c.next);
        EXPECT_EQ(stream->writes, c.writes);
        EXPECT_EQ(stream->written, c.written);
    }
}

TEST(WholeStream, ReadsEveryByteOrFailsOnAStatedSizeBeyondThem)
{
    // Sizes from none to a few megabytes, some ending inside a sector.
    for (const int size : {0, 1000, 1 << 20, (1 << 20) + 1, 2621440}) {
        SCOPED_TRACE(size);
        QByteArray bytes = Pattern(size, 'k');
        gqv::WholeStream whole(MakeCom<StatedStream>(&bytes, 0).get());
        ArchiveMemory &ar = static_cast<ArchiveMemory &>(whole.archive());
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize())), bytes);
        for (const ULONG extra : {1u, 1u << 20, 0x10000000u}) {
            SCOPED_TRACE(extra);
            const auto stated = MakeCom<StatedStream>(&bytes, extra);
            EXPECT_THROW(gqv::WholeStream(stated.get()), CMyException);
            // Refused before memory of the stated size is asked for: no read beyond the last byte's.
            EXPECT_LE(stated->largestRead, 1u);
        }
    }
}
