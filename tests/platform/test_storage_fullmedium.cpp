// A medium that fills up (a file size limit): a failed Write, SetSize, CopyTo or Commit leaves the
// file and the open view as they were, as our reader and python3-olefile see them; a direct file
// reports a failed final write at Commit, and a release that cannot write is logged.
#include "filesizelimit.h"
#include "storagemodes.h"
#include "storagetesthelpers.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace storagetest;

namespace {

// An open that fails is recorded without ending the test. Callers pass Open(...).get() straight
// into a call: the temporary ComPtr lives until the end of that full expression, so the stream
// stays open just for that one operation.
ComPtr<IStream> Open(IStorage *storage, const char16_t *name)
{
    ComPtr<IStream> stream;
    EXPECT_EQ(storage->OpenStream(name, nullptr, kChild, 0, stream.put()), S_OK);
    return stream;
}

// Returns the result of the Write alone; the Seek result is dropped. The position moves to an
// absolute offset first, so an earlier position of the stream does not matter.
HRESULT WriteAt(IStream *stream, qint64 at, const QByteArray &data, ULONG *written = nullptr)
{
    LARGE_INTEGER to;
    to.QuadPart = at;
    stream->Seek(to, STREAM_SEEK_SET, nullptr);
    return stream->Write(data.constData(), ULONG(data.size()), written);
}

HRESULT SetSize(IStream *stream, qint64 size)
{
    ULARGE_INTEGER to;
    to.QuadPart = quint64(size);
    return stream->SetSize(to);
}

// Runs each test twice, with the parameter true for a transacted root and false for a direct one.
// SetUp commits a small tree and keeps it in m_committed as the baseline that tests compare with
// after a failure.
class FullMediumTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        m_path = m_dir.filePath(QStringLiteral("full.gqv"));
        m_root = CreateFileStorage(m_path, kCreate | (GetParam() ? STGM_TRANSACTED : 0), 4096);
        NewStream(m_root.get(), QStringLiteral("data"), Pattern(100000, 1));
        // At 300 bytes this stream is below the 4096-byte cutoff of the compound file format and
        // so lives in the mini stream, while "data" and "source" have sectors of their own.
        NewStream(m_root.get(), QStringLiteral("small"), Pattern(300, 2));
        NewStream(m_root.get(), QStringLiteral("source"), Pattern(1 << 20, 3));
        auto sub = NewStorage(m_root.get(), QStringLiteral("sub"));
        NewStream(sub.get(), QStringLiteral("inner"), Pattern(5000, 4));
        sub.reset();
        ASSERT_EQ(m_root->Commit(STGC_DEFAULT), S_OK);
        m_committed = Listing();
    }
    qint64 fileSize() const { return QFileInfo(m_path).size(); }
    Tree Listing() const { return ReadTree(m_root.get()); }
    // Commits without a limit and checks the file through olefile and our reader.
    void ExpectFileHolds(const Tree &tree)
    {
        ASSERT_EQ(m_root->Commit(STGC_DEFAULT), S_OK);
        // Our own handle is released before the other reader looks at the file. The root is then
        // reopened read-only, so a test that wants to change more has to call SetUp again.
        m_root.reset();
        EXPECT_EQ(OlefileListing(m_path), ExpectedListing(tree));
        ASSERT_EQ(OpenFileStorage(m_path, STGM_READ | STGM_SHARE_DENY_WRITE, m_root), S_OK);
        EXPECT_EQ(Listing(), tree);
    }

    // Declared before m_root because members are destroyed in reverse order: the storage is
    // released before the directory is removed.
    QTemporaryDir m_dir;
    QString m_path;
    ComPtr<IStorage> m_root;
    Tree m_committed;
};

INSTANTIATE_TEST_SUITE_P(Modes, FullMediumTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Transacted" : "Direct"; });

TEST_P(FullMediumTest, AFailedStreamChangeChangesNothing)
{
    const struct {
        const char *what;
        std::function<HRESULT(IStorage *)> change;
    } cases[] = {
        {"Write that grows a stream",
         [](IStorage *root) { return WriteAt(Open(root, u"data").get(), 100000, Pattern(65536, 9)); }},
        {"Write over the end of a stream",
         [](IStorage *root) {
             // A nonzero start value shows that the failed Write itself set the count to 0. The
             // write would cover 90000 to 155536, so its first 10000 bytes fall inside the stream
             // and must stay unchanged too.
             ULONG written = 7;
             const HRESULT hr = WriteAt(Open(root, u"data").get(), 90000, Pattern(65536, 9), &written);
             EXPECT_EQ(written, 0u);
             return hr;
         }},
        {"Write that takes a stream out of the mini stream",
         [](IStorage *root) { return WriteAt(Open(root, u"small").get(), 0, Pattern(20000, 9)); }},
        {"SetSize that grows a stream", [](IStorage *root) { return SetSize(Open(root, u"data").get(), 2 << 20); }},
        {"SetSize that takes a stream out of the mini stream",
         [](IStorage *root) { return SetSize(Open(root, u"small").get(), 100000); }},
        {"CopyTo that appends",
         [](IStorage *root) {
             auto data = Open(root, u"data");
             // A zero offset from the end puts the position at 100000, so the copy has to append.
             LARGE_INTEGER end{};
             data->Seek(end, STREAM_SEEK_END, nullptr);
             ULARGE_INTEGER all, read, written;
             all.QuadPart = 1 << 20;
             const HRESULT hr = Open(root, u"source")->CopyTo(data.get(), all, &read, &written);
             EXPECT_EQ(read.QuadPart, 0u);
             EXPECT_EQ(written.QuadPart, 0u);
             return hr;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous root is released before SetUp creates the file again at the same path.
        // ExpectFileHolds left it read-only.
        m_root.reset();
        SetUp(); // afresh for each row
        {
            // The limit is the file's present size, so the file cannot grow. The block ends before
            // the checks because ExpectFileHolds has to commit without a limit.
            FileSizeLimit limit(fileSize());
            EXPECT_EQ(c.change(m_root.get()), STG_E_MEDIUMFULL);
        }
        EXPECT_EQ(Listing(), m_committed);
        ExpectFileHolds(m_committed);
    }
}

// Here the failure does leave a trace: the destination element is created before its data is
// copied, so the expected tree is the baseline plus one empty stream.
TEST_P(FullMediumTest, AFailedCopyFromAnotherFileLeavesTheStreamItMadeEmpty)
{
    const QString other = m_dir.filePath(QStringLiteral("other.gqv"));
    auto source = CreateFileStorage(other, kCreate, 4096);
    NewStream(source.get(), QStringLiteral("big"), Pattern(1 << 20, 5));
    {
        FileSizeLimit limit(fileSize());
        EXPECT_EQ(source->MoveElementTo(u"big", m_root.get(), u"copied", STGMOVE_COPY), STG_E_MEDIUMFULL);
    }
    Tree expected = m_committed;
    expected.insert(QStringLiteral("copied"), QByteArray("", 0)); // empty, not a storage
    EXPECT_EQ(Listing(), expected);
    ExpectFileHolds(expected);
}

// At 128 bytes a directory entry, 4000 entries need 512000 bytes. The same root then commits again
// without the limit, which shows that the failed Commit lost none of the pending changes.
TEST_P(FullMediumTest, AFailedCommitKeepsTheFileAndThePendingChanges)
{
    // Enough new entries to need more directory sectors than the file has spare, and data after them.
    for (int i = 0; i < 4000; ++i)
        NewStorage(m_root.get(), QStringLiteral("added%1").arg(i));
    NewStream(m_root.get(), QStringLiteral("more"), Pattern(50000, 8));
    // Taken before the failing Commit, so it records what the later successful one has to write.
    const Tree changed = Listing();
    {
        FileSizeLimit limit(fileSize());
        EXPECT_EQ(m_root->Commit(STGC_DEFAULT), STG_E_MEDIUMFULL);
    }
    EXPECT_EQ(OlefileListing(m_path), ExpectedListing(m_committed));
    EXPECT_EQ(ReadStream(m_root.get(), QStringLiteral("more")), Pattern(50000, 8));
    ExpectFileHolds(changed);
}

// Release cannot report a failure, so a direct file's last write is reported by Commit; a release
// that still has something to write and cannot is logged.
TEST(FullMediumClose, DirectFileReportsAFailedFinalWriteAtCommitAndLogsItAtRelease)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("direct.gqv"));
    ComPtr<IStorage> root = CreateFileStorage(path, kCreate, 4096);
    NewStream(root.get(), QStringLiteral("first"), Pattern(20000, 1));
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    // With the root and "first" this makes 42 entries of 128 bytes, 5376 in all, so the directory
    // no longer fits in 4096 bytes and the file has to grow.
    for (int i = 0; i < 40; ++i)
        NewStorage(root.get(), QStringLiteral("s%1").arg(i));

    // Static because a message handler is a plain function pointer and its lambda cannot capture.
    // It is cleared in case the test runs more than once in a process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg)
                warnings << text;
        });
    {
        FileSizeLimit limit(QFileInfo(path).size());
        EXPECT_EQ(root->Commit(STGC_DEFAULT), STG_E_MEDIUMFULL);
        // Released while the limit still holds, so the final write fails again, this time with no
        // caller to return the error to.
        root.reset();
    }
    qInstallMessageHandler(previous);
    // Exactly one warning is expected from the failed Commit and the release together. The check
    // is fatal because the next lines index the list.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("was not written out"))) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(path)) << warnings[0].toStdString();

    // The file still holds what the last good Commit wrote.
    Tree written;
    written[QStringLiteral("first")] = Pattern(20000, 1);
    EXPECT_EQ(OlefileListing(path), ExpectedListing(written));
}

} // namespace
