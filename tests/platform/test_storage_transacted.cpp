// Transacted roots: changes stay out of the file until Commit, releasing drops them, commits write
// what changed; share modes lock the file against other openers; one mutex per file.
#include "storagemodes.h"
#include "storagetesthelpers.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace storagetest;

namespace {

constexpr DWORD kCreateTransacted = STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE; // 0x11012
// STGM_READ is zero, so this mode and the three after it, which name no access, ask for reading
// only. They differ in what they deny to others and in being transacted or direct.
constexpr DWORD kOpenJobRead = STGM_TRANSACTED | STGM_SHARE_DENY_WRITE;                                    // 0x10020
constexpr DWORD kReadDenyWrite = STGM_SHARE_DENY_WRITE;                                                    // 0x20
constexpr DWORD kReadExclusive = STGM_SHARE_EXCLUSIVE;                                                     // 0x10
constexpr DWORD kReadShared = STGM_SHARE_DENY_NONE;                                                        // 0x40

QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Each test starts from a job file with one committed state. Change makes a fixed set of edits to
// it, and ExpectCommitted and ExpectChanged check a root for the state before or after them, so
// the three must be altered together with SetUp.
class TransactedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_dir.filePath(QStringLiteral("job.gqv"));
        ComPtr<IStorage> root;
        // The root is transacted, so without the Commit at the end of SetUp the file would hold
        // none of these elements. The root is released when SetUp returns, which frees the file
        // for the openers in the tests.
        ASSERT_EQ(StgCreateDocfile(U(m_path).c_str(), kCreateTransacted, 0, root.put()), S_OK);
        auto images = NewStorage(root.get(), QStringLiteral("@Images"));
        NewStream(images.get(), QStringLiteral("1"), Pattern(300000, 1));
        NewStream(root.get(), QStringLiteral("@Header"), "committed");
        NewStream(root.get(), QStringLiteral("@Notes"), Pattern(5000, 2));
        images.reset();
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    ComPtr<IStorage> open(DWORD mode)
    {
        ComPtr<IStorage> root;
        // A function that returns a value cannot use ASSERT, which returns void. A failed open is
        // recorded here as a test failure and the caller gets whatever the pointer then holds.
        EXPECT_EQ(OpenFileStorage(m_path, mode, root), S_OK);
        return root;
    }
    // Changes every kind of element: a stream rewritten, one destroyed, a storage added.
    static void Change(IStorage *root)
    {
        NewStream(root, QStringLiteral("@Header"), "changed");
        ASSERT_EQ(root->DestroyElement(u"@Notes"), S_OK);
        auto images = SubStorage(root, QStringLiteral("@Images"));
        // Two million bytes are enough for ReleaseWithoutCommitLeavesTheCommittedFile to see the
        // file grow by more than that while the change is still uncommitted.
        NewStream(images.get(), QStringLiteral("2"), Pattern(2000000, 3));
        ComPtr<IStream> first;
        ASSERT_EQ(images->OpenStream(u"1", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, first.put()), S_OK);
        LARGE_INTEGER at;
        // Only bytes 1000 to 1002 of the 300000 are overwritten. The rest of the stream must still
        // come from the committed state, which a complete rewrite would not test.
        at.QuadPart = 1000;
        first->Seek(at, STREAM_SEEK_SET, nullptr);
        ASSERT_EQ(first->Write("XYZ", 3, nullptr), S_OK);
    }
    static void ExpectCommitted(IStorage *root)
    {
        EXPECT_EQ(ReadStream(root, QStringLiteral("@Header")), "committed");
        EXPECT_EQ(ReadStream(root, QStringLiteral("@Notes")), Pattern(5000, 2));
        auto images = SubStorage(root, QStringLiteral("@Images"), STGM_READ);
        EXPECT_EQ(ReadStream(images.get(), QStringLiteral("1")), Pattern(300000, 1));
        // Change adds this stream, so finding it would mean that an uncommitted edit had leaked
        // into the view being checked.
        ComPtr<IStream> absent;
        EXPECT_EQ(images->OpenStream(u"2", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, absent.put()),
                  STG_E_FILENOTFOUND);
    }
    static void ExpectChanged(IStorage *root)
    {
        EXPECT_EQ(ReadStream(root, QStringLiteral("@Header")), "changed");
        ComPtr<IStream> absent;
        EXPECT_EQ(root->OpenStream(u"@Notes", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, absent.put()),
                  STG_E_FILENOTFOUND);
        auto images = SubStorage(root, QStringLiteral("@Images"), STGM_READ);
        // The expected content is built as Change made it: the committed pattern with three bytes
        // replaced at offset 1000, its length unchanged.
        QByteArray first = Pattern(300000, 1);
        first.replace(1000, 3, "XYZ");
        EXPECT_EQ(ReadStream(images.get(), QStringLiteral("1")), first);
        EXPECT_EQ(ReadStream(images.get(), QStringLiteral("2")), Pattern(2000000, 3));
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(TransactedTest, ChangesAreSeenThroughTheRootAndInvisibleInTheFileUntilCommit)
{
    auto root = open(kOpenJob);
    Change(root.get());
    ExpectChanged(root.get());
    {
        // The reader must deny nothing: while a root is open with kOpenJob, readers that deny
        // writing are refused, as kShareCases lists. It leaves before the commit, and a new one is
        // opened afterwards to see the new state.
        auto reader = open(kReadShared);
        ExpectCommitted(reader.get());
    }
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    auto reader = open(kReadShared);
    ExpectChanged(reader.get());
}

TEST_F(TransactedTest, ReleaseWithoutCommitLeavesTheCommittedFile)
{
    const QByteArray before = FileBytes(m_path);
    {
        auto root = open(kOpenJob);
        Change(root.get());
        // The uncommitted picture lives in the file, not in memory.
        EXPECT_GT(QFileInfo(m_path).size(), before.size() + 2000000);
    }
    // Only the length is compared. This file may have free sectors, and a transaction may write
    // into those without harming the committed state; the test below compares every byte on a file
    // without any.
    EXPECT_EQ(QFileInfo(m_path).size(), before.size());
    ExpectCommitted(open(kOpenJobRead).get());
}

TEST_F(TransactedTest, ReleaseWithoutCommitLeavesACompactFileByteForByte)
{
    // A file written in one go (as Save As writes it) has no free sectors for a transaction to use.
    const QString compact = m_dir.filePath(QStringLiteral("compact.gqv"));
    {
        ComPtr<IStorage> copy;
        ASSERT_EQ(StgCreateDocfile(U(compact).c_str(), kCreate, 0, copy.put()), S_OK);
        // The temporary root lives until the end of the whole statement, so it is still open while
        // CopyTo runs. Zero and the null pointers exclude nothing from the copy.
        ASSERT_EQ(open(kOpenJobRead)->CopyTo(0, nullptr, nullptr, copy.get()), S_OK);
    }
    const QByteArray before = FileBytes(compact);
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(OpenFileStorage(compact, kOpenJob, root), S_OK);
        Change(root.get());
    }
    EXPECT_EQ(FileBytes(compact), before);
}

TEST_F(TransactedTest, RevertDropsChangesAndRevertsChildren)
{
    auto root = open(kOpenJob);
    auto images = SubStorage(root.get(), QStringLiteral("@Images"));
    // Released because Change opens "@Images" itself. It is opened again after the change, so that
    // a child taken from the changed view is at hand when the root reverts.
    images.reset();
    Change(root.get());
    images = SubStorage(root.get(), QStringLiteral("@Images"));
    ASSERT_EQ(root->Revert(), S_OK);
    ComPtr<IStream> s;
    // A child handed out before Revert belongs to the view that was dropped, so it answers
    // STG_E_REVERTED instead of showing old or new data. It has to be released and opened anew to
    // go on.
    EXPECT_EQ(images->OpenStream(u"1", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, s.put()), STG_E_REVERTED);
    images.reset();
    ExpectCommitted(root.get());
}

TEST_F(TransactedTest, CopyToCopiesTheUncommittedView)
{
    const QString copyPath = m_dir.filePath(QStringLiteral("copy.gqv"));
    {
        auto root = open(kOpenJob);
        Change(root.get());
        ComPtr<IStorage> copy;
        ASSERT_EQ(StgCreateDocfile(U(copyPath).c_str(), kCreate, 0, copy.put()), S_OK);
        // The source is never committed. The copy must therefore hold the edited elements while
        // the source file, once its root is released, still opens at the committed state.
        ASSERT_EQ(root->CopyTo(0, nullptr, nullptr, copy.get()), S_OK);
    }
    ComPtr<IStorage> copy;
    ASSERT_EQ(OpenFileStorage(copyPath, kReadDenyWrite, copy), S_OK);
    ExpectChanged(copy.get());
    ExpectCommitted(open(kReadDenyWrite).get());
}

TEST_F(TransactedTest, RepeatedSavesDoNotGrowTheFile)
{
    auto root = open(kOpenJob);
    qint64 size = 0;
    for (int i = 0; i < 20; ++i) {
        auto images = SubStorage(root.get(), QStringLiteral("@Images"));
        NewStream(images.get(), QStringLiteral("1"), Pattern(300000, i));
        NewStream(root.get(), QStringLiteral("@Header"), QByteArray::number(i));
        images.reset();
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        // The old state must stay intact until the new one is committed, so the file first grows
        // to hold both. By the third save it has its lasting size, and the 17 saves after it, with
        // a picture of the same length, must find room in freed sectors.
        if (i == 2)
            size = QFileInfo(m_path).size();
    }
    EXPECT_LE(QFileInfo(m_path).size(), size);
}

// Counts the bytes written through it, header writes, syncs and size changes.
class CountingLockBytes : public MemoryLockBytes {
public:
    qint64 written = 0;
    int headerWrites = 0, syncs = 0, sizeChanges = 0;
    void reset() { written = headerWrites = syncs = sizeChanges = 0; }
    HRESULT WriteAt(ULARGE_INTEGER offset, const void *pv, ULONG cb, ULONG *done) override
    {
        written += cb;
        // A commit's header write starts at offset zero, so that is what is counted; the
        // comparison adds one or nothing.
        headerWrites += offset.QuadPart == 0;
        return MemoryLockBytes::WriteAt(offset, pv, cb, done);
    }
    // Nothing has to be made durable in memory, so a sync is counted and reported as done.
    HRESULT Flush() override
    {
        ++syncs;
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER cb) override
    {
        ++sizeChanges;
        return MemoryLockBytes::SetSize(cb);
    }
};

TEST(TransactedCost, CommitWritesWhatChanged)
{
    auto bytes = MakeCom<CountingLockBytes>();
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), kCreate, 0, root.put()), S_OK);
        auto images = NewStorage(root.get(), QStringLiteral("@Images-Individual"));
        // Forty pictures of a million bytes make a file of over 40 MB, so a commit that copied
        // unchanged data would far exceed the limit checked below.
        for (int i = 0; i < 40; ++i) {
            auto image = NewStorage(images.get(), QString::number(i));
            NewStream(image.get(), QStringLiteral("Full"), Pattern(1000000, i));
            NewStream(image.get(), QStringLiteral("Info"), Pattern(300, i));
        }
        NewStream(root.get(), QStringLiteral("@Attributes"), Pattern(10240, 1));
    }
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorageOnILockBytes(bytes.get(), nullptr, kOpenJob, nullptr, 0, root.put()), S_OK);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Counting starts before the changes, not before the commit, because stream data may reach
        // the medium as soon as it is written. The figures below thus cover a whole save.
        bytes->reset();
        // The seeds move on with the round, so the new content differs from what the file holds:
        // seed 1 at first, then 2, 3, 4 and 5. The same goes for "Info" with 50 to 53.
        NewStream(root.get(), QStringLiteral("@Attributes"), Pattern(10240, round + 2));
        auto images = SubStorage(root.get(), QStringLiteral("@Images-Individual"));
        auto image = SubStorage(images.get(), QStringLiteral("7"));
        NewStream(image.get(), QStringLiteral("Info"), Pattern(300, round + 50));
        image.reset();
        images.reset();
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        // The changed streams come to 10240 + 300 bytes. The rest of the 102400 leaves room for
        // the tables and directory sectors that must be written with them.
        EXPECT_LT(bytes->written, 100 * 1024) << "of a " << bytes->data.size() << "-byte file";
        EXPECT_EQ(bytes->headerWrites, 1);
        // One sync makes the data and tables durable before the header points to them, the other
        // makes the header durable before the sectors of the old state may be reused.
        EXPECT_EQ(bytes->syncs, 2);
        // The first change grows the file; later ones reuse what the commit before them freed.
        EXPECT_LE(bytes->sizeChanges, round == 0 ? 1 : 0);
    }
}

// A commit merely to the disk cache writes the same state without a sync; so does making a file.
TEST(TransactedCost, CacheOnlyCommitsDoNotSync)
{
    // Both kinds of root are tried: a direct one, and a transacted one whose content reaches the
    // file's committed state through Commit alone.
    for (const DWORD mode : {kCreate, DWORD(STGM_TRANSACTED | kCreate)}) {
        SCOPED_TRACE(mode);
        auto bytes = MakeCom<CountingLockBytes>();
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), mode, 0, root.put()), S_OK);
        EXPECT_EQ(bytes->syncs, 0);
        NewStream(root.get(), QStringLiteral("picture"), Pattern(100000, 1));
        ASSERT_EQ(root->Commit(STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE), S_OK);
        EXPECT_EQ(bytes->syncs, 0);
        // The reader gets a copy of the bytes as they are now, while the root stays open. It can
        // thus see nothing but what the commit put on the medium.
        auto copy = MakeCom<MemoryLockBytes>();
        copy->data = bytes->data;
        ComPtr<IStorage> reader;
        ASSERT_EQ(StgOpenStorageOnILockBytes(copy.get(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                                             reader.put()),
                  S_OK);
        EXPECT_EQ(ReadStream(reader.get(), QStringLiteral("picture")), Pattern(100000, 1));
        NewStream(root.get(), QStringLiteral("picture"), Pattern(100000, 2));
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        // No sync has been counted up to here, so these two belong to the default commit alone, in
        // either mode.
        EXPECT_EQ(bytes->syncs, 2);
    }
}

// Fails the sync that follows the header write of the first commit it sees.
class FailingSyncLockBytes : public MemoryLockBytes {
public:
    int syncs = 0;
    // The number of the sync that fails, counted from 1 since the medium was made. With -1 none
    // does, as the count only rises from zero.
    int failAt = -1;
    // Exactly one sync fails. The count has passed failAt afterwards, so a later commit on the
    // same medium can succeed without resetting anything.
    HRESULT Flush() override { return ++syncs == failAt ? STG_E_WRITEFAULT : S_OK; }
};

TEST(TransactedFailure, AFailedSyncAfterTheHeaderKeepsBothStates)
{
    auto bytes = MakeCom<FailingSyncLockBytes>();
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), STGM_TRANSACTED | kCreate, 0, root.put()), S_OK);
    NewStream(root.get(), QStringLiteral("picture"), Pattern(100000, 1));
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    NewStream(root.get(), QStringLiteral("picture"), Pattern(100000, 2));
    // A default commit syncs twice, before and after its header write, so two further on is the
    // sync after the header. With 2 syncs counted so far, number 4 fails.
    bytes->failAt = bytes->syncs + 2;
    EXPECT_EQ(root->Commit(STGC_DEFAULT), STG_E_WRITEFAULT);
    // The header of the second state may be on disk: its sectors are not reused by later changes.
    const auto opensAs = [&](int seed) {
        auto copy = MakeCom<MemoryLockBytes>();
        copy->data = bytes->data;
        ComPtr<IStorage> reader;
        EXPECT_EQ(StgOpenStorageOnILockBytes(copy.get(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                                             reader.put()),
                  S_OK);
        return reader && ReadStream(reader.get(), QStringLiteral("picture")) == Pattern(100000, seed);
    };
    // The commit reported an error, yet its header had already been written, so the medium opens
    // at the second state. The root cannot tell which of the two headers a disk would keep and has
    // to spare the sectors of both.
    EXPECT_TRUE(opensAs(2));
    NewStream(root.get(), QStringLiteral("picture"), Pattern(100000, 3));
    NewStream(root.get(), QStringLiteral("more"), Pattern(300000, 4));
    // Neither change is committed, so the header still leads to the second state. Had one of them
    // taken a sector of that state, the picture read here would no longer match its pattern.
    EXPECT_TRUE(opensAs(2));
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    EXPECT_TRUE(opensAs(3));
}

// What a failed commit had to keep is free again once a later commit succeeds: rewriting a stream
// round after round then reuses the file's sectors instead of growing it.
TEST(TransactedFailure, SectorsKeptByAFailedCommitAreReusedLater)
{
    auto bytes = MakeCom<FailingSyncLockBytes>();
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), STGM_TRANSACTED | kCreate, 0, root.put()), S_OK);
    NewStream(root.get(), QStringLiteral("picture"), Pattern(100000, 1));
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    NewStream(root.get(), QStringLiteral("picture"), Pattern(100000, 2));
    bytes->failAt = bytes->syncs + 2;
    ASSERT_EQ(root->Commit(STGC_DEFAULT), STG_E_WRITEFAULT);
    NewStream(root.get(), QStringLiteral("picture"), Pattern(100000, 3));
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    // Measured after the commit that recovered from the failure. By then the file has had to hold
    // the first two states beside the third, so there is room enough for each later round, which
    // rewrites a single picture of equal length.
    const int size = bytes->data.size();
    for (int round = 4; round < 10; ++round) {
        SCOPED_TRACE(round);
        NewStream(root.get(), QStringLiteral("picture"), Pattern(100000, round));
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        EXPECT_LE(bytes->data.size(), size);
    }
}

TEST(TransactedThreads, ConcurrentWritersThroughOneRoot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("threads.gqv"));
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(U(path).c_str(), kCreateTransacted, 0, root.put()), S_OK);
    std::vector<ComPtr<IStorage>> storages;
    // Each thread gets a storage of its own, made beforehand on this thread. What the threads
    // share is the root beneath them, with its file and its sector allocation.
    for (int t = 0; t < 4; ++t)
        storages.push_back(NewStorage(root.get(), QStringLiteral("t%1").arg(t)));
    std::vector<std::thread> threads;
    // The thread function takes t by value, since the loop variable changes and ends while the
    // threads still run; the rest is captured by reference and outlives them because they are
    // joined below.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                ComPtr<IStream> s;
                storages[size_t(t)]->CreateStream(U(QStringLiteral("s%1").arg(i)).c_str(),
                                                  STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, s.put());
                // Lengths run from 100 to 4853 bytes and pass the 4096-byte cutoff at i = 42, with
                // 4174 bytes, so the threads use both the mini stream and ordinary sectors. The
                // seed is different for every stream, so content from another thread cannot pass
                // for its own.
                const QByteArray data = Pattern(100 + i * 97, t * 1000 + i);
                // Writing in pieces of at most 1000 bytes lets the writers alternate within a
                // stream, so sectors are handed out to several growing streams at once.
                for (int at = 0; at < data.size(); at += 1000)
                    s->Write(data.constData() + at, ULONG(std::min(1000, data.size() - at)), nullptr);
            }
        });
    for (auto &thread : threads)
        thread.join();
    // The threads are done and their storages released before the root commits. The root then goes
    // too, as it was created exclusive and would refuse the opener that checks the result.
    storages.clear();
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root.reset();
    ASSERT_EQ(OpenFileStorage(path, kReadDenyWrite, root), S_OK);
    for (int t = 0; t < 4; ++t) {
        auto sub = SubStorage(root.get(), QStringLiteral("t%1").arg(t), STGM_READ);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(ReadStream(sub.get(), QStringLiteral("s%1").arg(i)), Pattern(100 + i * 97, t * 1000 + i));
    }
}

// ---- Share modes ----

struct ShareCase {
    // The mode of the opener that comes first and stays; `wanted` is then tried beside it, and
    // `result` is what that second opening must return.
    DWORD held;
    DWORD wanted;
    HRESULT result;
};

// An opening is refused when either side denies an access that the other one asks for, whoever
// came first. A job open for writing thus lets in only a reader that denies nothing, while two
// readers that both deny writing get along.
const ShareCase kShareCases[] = {
    {kOpenJob, kOpenJob, STG_E_LOCKVIOLATION},
    {kOpenJob, kOpenJobRead, STG_E_LOCKVIOLATION},
    {kOpenJob, kReadDenyWrite, STG_E_LOCKVIOLATION},
    {kOpenJob, kReadExclusive, STG_E_LOCKVIOLATION},
    {kOpenJob, kReadShared, S_OK},
    {kReadDenyWrite, kReadDenyWrite, S_OK},
    {kReadDenyWrite, kOpenJobRead, S_OK},
    {kReadDenyWrite, kOpenJob, STG_E_LOCKVIOLATION},
    {kReadDenyWrite, kReadExclusive, STG_E_LOCKVIOLATION},
    {kReadExclusive, kReadDenyWrite, STG_E_LOCKVIOLATION},
    {kReadExclusive, kReadShared, STG_E_LOCKVIOLATION},
    {STGM_READWRITE | STGM_SHARE_EXCLUSIVE, kReadShared, STG_E_LOCKVIOLATION},
    {STGM_READWRITE | STGM_SHARE_DENY_NONE, kOpenJob, STG_E_LOCKVIOLATION},
    {kReadShared, kOpenJob, S_OK},
};

// The file is created and released in SetUp, so the only locks in play are those of the two
// openers of the case under test.
class ShareTest : public ::testing::TestWithParam<ShareCase> {
protected:
    void SetUp() override
    {
        m_path = m_dir.filePath(QStringLiteral("shared.gqv"));
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(U(m_path).c_str(), kCreate, 0, root.put()), S_OK);
    }
    QTemporaryDir m_dir;
    QString m_path;
};

INSTANTIATE_TEST_SUITE_P(Modes, ShareTest, ::testing::ValuesIn(kShareCases));

TEST_P(ShareTest, InTheSameProcess)
{
    ComPtr<IStorage> held, second;
    ASSERT_EQ(OpenFileStorage(m_path, GetParam().held, held), S_OK);
    EXPECT_EQ(OpenFileStorage(m_path, GetParam().wanted, second), GetParam().result);
    // The second opener goes as well as the first, because it may have succeeded and would then
    // hold locks of its own.
    second.reset();
    held.reset();
    // Released locks no longer stand in the way.
    EXPECT_EQ(OpenFileStorage(m_path, GetParam().wanted, second), S_OK);
}

TEST_P(ShareTest, BetweenProcesses)
{
    // The child reports through `ready` that it holds the file and waits on `done` until the
    // parent has made its attempt. Without this order the parent could try before the file is held
    // or after it was let go.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ComPtr<IStorage> held;
        const char ok = SUCCEEDED(OpenFileStorage(m_path, GetParam().held, held)) ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        char c;
        (void)!read(done[0], &c, 1);
        // _exit ends the child without running destructors, so its copy of the fixture does not
        // delete the temporary directory the parent still uses. The system closes the child's
        // files.
        _exit(0);
    }
    char ok = 0;
    // Blocks until the child has tried to open the file. A '0' means that the first opening
    // failed, in which case the result below would say nothing about sharing.
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, '1');
    ComPtr<IStorage> second;
    EXPECT_EQ(OpenFileStorage(m_path, GetParam().wanted, second), GetParam().result);
    second.reset();
    (void)!write(done[1], "x", 1);
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
}

// ---- Readers beside a writer ----

// Reads a stream in pieces, so that another process's commits fall between them.
HRESULT ReadInPieces(IStorage *root, QByteArray &data)
{
    ComPtr<IStream> stream;
    HRESULT hr = root->OpenStream(u"data", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put());
    data.clear();
    char piece[4096];
    ULONG got = 0;
    // The loop ends at the end of the stream, when a read succeeds with no bytes, or at the first
    // failure. The failing code is returned and `data` keeps the pieces read until then, so
    // callers have to look at the result first.
    while (SUCCEEDED(hr) && SUCCEEDED(hr = stream->Read(piece, sizeof piece, &got)) && got > 0)
        data.append(piece, int(got));
    return hr;
}

class SharedReaderTest : public ::testing::TestWithParam<DWORD> {
protected:
    static constexpr int kCommits = 100;
    // Length and content both depend on k: state 0 has 100000 bytes, state 1 has 100037, state 100
    // has 103700. A read that mixes two states therefore matches neither.
    static QByteArray State(int k) { return Pattern(100000 + 37 * k, k); }

    void SetUp() override
    {
        m_path = m_dir.filePath(QStringLiteral("shared.gqv"));
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(U(m_path).c_str(), kCreateTransacted, 0, root.put()), S_OK);
        NewStream(root.get(), QStringLiteral("data"), State(0));
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    // A writer process that commits states first..last, each when told to (step) or all at once.
    pid_t StartWriter(int first, int last, bool step)
    {
        // `m_go` carries the orders to the writer and `m_done` its answers. Both pipes must exist
        // before the fork so that each process has their ends.
        EXPECT_EQ(pipe(m_go), 0);
        EXPECT_EQ(pipe(m_done), 0);
        const pid_t child = fork();
        if (child != 0)
            return child;
        // From here on only the child runs. It opens the file for itself and reports trouble
        // through its exit code, 2 to 5 by the step that failed, because a test failure recorded
        // in the child would not reach the parent.
        ComPtr<IStorage> root;
        if (FAILED(OpenFileStorage(m_path, kOpenJob, root)))
            _exit(2);
        for (int k = first; k <= last; ++k) {
            char c;
            if (step && read(m_go[0], &c, 1) != 1)
                _exit(3);
            ComPtr<IStream> stream;
            const QByteArray data = State(k);
            if (FAILED(root->CreateStream(u"data", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                          stream.put())) ||
                FAILED(stream->Write(data.constData(), ULONG(data.size()), nullptr)) ||
                FAILED(root->Commit(STGC_DEFAULT)))
                _exit(4);
            if (step && write(m_done[1], "c", 1) != 1)
                _exit(5);
        }
        // Leaves without destructors, as the child's copy of the fixture would otherwise remove
        // the directory under the parent.
        _exit(0);
    }
    void Step()
    {
        // Returns once the writer has finished its next commit, so what follows surely runs after
        // it. This needs a writer started with `step`, since no other answers on `m_done`.
        char c;
        ASSERT_EQ(write(m_go[1], "g", 1), 1);
        ASSERT_EQ(read(m_done[0], &c, 1), 1);
    }
    static int Finish(pid_t child)
    {
        int status = 0;
        waitpid(child, &status, 0);
        // Gives the writer's exit code, zero when every commit succeeded, or -1 when it did not
        // end by exiting.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void TearDown() override
    {
        for (int fd : {m_go[0], m_go[1], m_done[0], m_done[1]})
            if (fd >= 0)
                close(fd);
    }

    QTemporaryDir m_dir;
    QString m_path;
    // -1 marks an end that was not opened, which TearDown leaves alone.
    int m_go[2] = {-1, -1}, m_done[2] = {-1, -1};
};

INSTANTIATE_TEST_SUITE_P(Readers, SharedReaderTest,
                         ::testing::Values(DWORD(kReadShared), DWORD(STGM_TRANSACTED | kReadShared)),
                         [](const auto &info) { return info.param & STGM_TRANSACTED ? "Transacted" : "Direct"; });

TEST_P(SharedReaderTest, AForeignCommitEndsReadsOfTheOldState)
{
    ComPtr<IStorage> reader;
    ASSERT_EQ(OpenFileStorage(m_path, GetParam(), reader), S_OK);
    QByteArray data;
    ASSERT_EQ(ReadInPieces(reader.get(), data), S_OK);
    EXPECT_EQ(data, State(0));
    // Opened before the foreign commit and kept, to show that a stream already in use is refused
    // as well as one opened later.
    ComPtr<IStream> open;
    ASSERT_EQ(reader->OpenStream(u"data", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, open.put()), S_OK);
    const pid_t writer = StartWriter(1, 1, true);
    Step();
    char piece[100];
    // Starts at a value no failed read should leave, so the zero expected below must have been set
    // by Read.
    ULONG got = 7;
    EXPECT_EQ(open->Read(piece, sizeof piece, &got), STG_E_NOTCURRENT);
    EXPECT_EQ(got, 0u);
    open.reset();
    EXPECT_EQ(ReadInPieces(reader.get(), data), STG_E_NOTCURRENT);
    // A copy is refused too, and what it copied of the stream is taken back.
    auto copy = CreateFileStorage(m_dir.filePath(QStringLiteral("copy.gqv")), kCreate);
    EXPECT_EQ(reader->CopyTo(0, nullptr, nullptr, copy.get()), STG_E_NOTCURRENT);
    EXPECT_EQ(ReadStream(copy.get(), QStringLiteral("data")), QByteArray());
    EXPECT_EQ(Finish(writer), 0);
    // A transacted reader can go on with the same root: Revert brings it to the state now
    // committed, here state 1. The direct reader is not asked to do this.
    if (GetParam() & STGM_TRANSACTED) {
        ASSERT_EQ(reader->Revert(), S_OK);
        EXPECT_EQ(ReadInPieces(reader.get(), data), S_OK);
        EXPECT_EQ(data, State(1));
    }
}

TEST_P(SharedReaderTest, ReadsDuringManyCommitsAreWholeStatesOrRefused)
{
    QSet<QByteArray> states;
    for (int k = 0; k <= kCommits; ++k)
        states.insert(QCryptographicHash::hash(State(k), QCryptographicHash::Md5));
    const pid_t writer = StartWriter(1, kCommits, false);
    int whole = 0, refused = 0, torn = 0;
    for (bool writing = true; writing;) {
        // The writer is polled before the read, not after it. The last pass therefore starts when
        // the writer has ended and can read undisturbed, which gives at least one whole state.
        // This call also reaps the child, so Finish is not used here.
        writing = waitpid(writer, nullptr, WNOHANG) == 0;
        ComPtr<IStorage> reader;
        if (FAILED(OpenFileStorage(m_path, GetParam(), reader)))
            continue;
        QByteArray data;
        // A refusal is a proper answer to a commit that fell between the pieces. Success must give
        // exactly one of the 101 known states; other bytes, or any other error, count as torn.
        const HRESULT hr = ReadInPieces(reader.get(), data);
        if (hr == STG_E_NOTCURRENT)
            ++refused;
        else if (hr == S_OK && states.contains(QCryptographicHash::hash(data, QCryptographicHash::Md5)))
            ++whole;
        else
            ++torn;
    }
    EXPECT_EQ(torn, 0) << whole << " whole states read, " << refused << " reads refused";
    EXPECT_GT(whole, 0);
}

TEST(ShareErrors, SystemErrorsMapToStorageCodes)
{
    QTemporaryDir dir;
    ComPtr<IStorage> root;
    EXPECT_EQ(OpenFileStorage(dir.filePath(QStringLiteral("none")), kOpenJob, root), STG_E_FILENOTFOUND);
    EXPECT_EQ(OpenFileStorage(dir.path(), kOpenJob, root), STG_E_ACCESSDENIED);
    // Root may write to a file whatever its mode bits say, so the refusal expected below would not
    // come. The two checks above do not depend on them and have run by now.
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind root";
    const QString path = dir.filePath(QStringLiteral("readonly.gqv"));
    ASSERT_EQ(StgCreateDocfile(U(path).c_str(), kCreate, 0, root.put()), S_OK);
    root.reset();
    // Takes away write permission for everyone. Opening the job for changes must then fail, while
    // the transacted mode that only reads still works.
    chmod(QFile::encodeName(path).constData(), 0444);
    EXPECT_EQ(OpenFileStorage(path, kOpenJob, root), STG_E_ACCESSDENIED);
    EXPECT_EQ(OpenFileStorage(path, kOpenJobRead, root), S_OK);
}

} // namespace
