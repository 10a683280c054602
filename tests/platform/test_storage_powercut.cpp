// Commits against a medium that keeps what a power cut would: every write and flush is logged, and
// the bytes on disk at any moment are those of the last flush plus any subset of the writes since.
// At every point of a commit, each such disk must open at the old state or the new one; a commit
// that fails part way leaves the old state readable while the changes go on.
#include "storagemodes.h"
#include "storagetesthelpers.h"

#include <QCryptographicHash>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace storagetest;

namespace {

constexpr qint64 kHeaderBytes = 512; // the header sector of a file of 512-byte sectors

// Writes reach the bytes at once (as the page cache would have them) and a flush makes them
// durable. `log` holds every write, size change and flush since the medium was made; an operation
// that `failWhen` picks fails with STG_E_WRITEFAULT and is not applied, nor logged.
class PowerCutLockBytes : public MemoryLockBytes {
public:
    struct Op {
        enum Kind { Write, Size, Flush } kind;
        qint64 offset = 0; // Write: where; Size: the new size
        QByteArray bytes;
        bool touchesHeader() const { return kind == Write && offset < kHeaderBytes; }
    };
    std::vector<Op> log;
    std::function<bool(const Op &)> failWhen = [](const Op &) { return false; };
    // Header writes made while other writes were not yet flushed.
    int headerWritesOverUnflushedData = 0;

    HRESULT WriteAt(ULARGE_INTEGER offset, const void *pv, ULONG cb, ULONG *written) override
    {
        const Op op{Op::Write, qint64(offset.QuadPart), QByteArray(static_cast<const char *>(pv), int(cb))};
        if (failWhen(op))
            return STG_E_WRITEFAULT;
        if (op.touchesHeader() && unflushedWrites() > 0)
            ++headerWritesOverUnflushedData;
        log.push_back(op);
        return MemoryLockBytes::WriteAt(offset, pv, cb, written);
    }
    HRESULT SetSize(ULARGE_INTEGER cb) override
    {
        const Op op{Op::Size, qint64(cb.QuadPart), {}};
        if (failWhen(op))
            return STG_E_WRITEFAULT;
        log.push_back(op);
        return MemoryLockBytes::SetSize(cb);
    }
    HRESULT Flush() override
    {
        const Op op{Op::Flush, 0, {}};
        if (failWhen(op))
            return STG_E_WRITEFAULT;
        log.push_back(op);
        return S_OK;
    }

    // Which of the unflushed writes reached the disk before the cut.
    enum Survivors { None, All, HeaderOnly, AllButHeader };
    static constexpr Survivors kEverySurvivors[] = {None, All, HeaderOnly, AllButHeader};

    // The disk after a power cut just before log entry `cut` (log.size(): now).
    QByteArray diskAt(size_t cut, Survivors survivors) const
    {
        size_t flushed = 0; // entries before this one are durable
        for (size_t i = 0; i < cut; ++i)
            if (log[i].kind == Op::Flush)
                flushed = i;
        QByteArray disk;
        for (size_t i = 0; i < cut; ++i) {
            const Op &op = log[i];
            const bool durable = i < flushed;
            const bool survives = survivors == All || (survivors == HeaderOnly && op.touchesHeader()) ||
                                  (survivors == AllButHeader && !op.touchesHeader());
            if (op.kind == Op::Flush || (!durable && !survives))
                continue;
            if (op.kind == Op::Size) {
                disk.resize(int(op.offset));
                continue;
            }
            if (disk.size() < op.offset + op.bytes.size())
                disk.resize(int(op.offset + op.bytes.size()));
            disk.replace(int(op.offset), op.bytes.size(), op.bytes);
        }
        return disk;
    }

private:
    int unflushedWrites() const
    {
        int n = 0;
        for (auto it = log.rbegin(); it != log.rend() && it->kind != Op::Flush; ++it)
            n += it->kind == Op::Write;
        return n;
    }
};

const char *SurvivorsName(PowerCutLockBytes::Survivors s)
{
    static const char *const names[] = {"no unflushed write", "every unflushed write", "only the header",
                                        "all but the header"};
    return names[s];
}

// The job after each save: save t rewrites the picture, adds the storage "new<t>" with a picture,
// destroys "new<t-1>" and changes the small header stream (kept in the mini stream).
Tree JobState(int t)
{
    Tree tree;
    tree[QStringLiteral("@Header")] = QByteArray("state ") + QByteArray::number(t);
    tree[QStringLiteral("picture")] = Pattern(100000, 100 + t);
    tree[QStringLiteral("kept")] = Pattern(40000, 7);
    if (t > 0) {
        tree[QStringLiteral("new%1").arg(t)] = QByteArray();
        tree[QStringLiteral("new%1/Full").arg(t)] = Pattern(30000 + 1000 * t, 200 + t);
    }
    return tree;
}

void Save(IStorage *root, int t)
{
    NewStream(root, QStringLiteral("@Header"), QByteArray("state ") + QByteArray::number(t));
    NewStream(root, QStringLiteral("picture"), Pattern(100000, 100 + t));
    if (t == 0) {
        NewStream(root, QStringLiteral("kept"), Pattern(40000, 7));
        return;
    }
    auto added = NewStorage(root, QStringLiteral("new%1").arg(t));
    NewStream(added.get(), QStringLiteral("Full"), Pattern(30000 + 1000 * t, 200 + t));
    added.reset();
    if (t > 1) {
        EXPECT_EQ(root->DestroyElement(U(QStringLiteral("new%1").arg(t - 1)).c_str()), S_OK);
    }
}

// The state a disk holds as our reader sees it; -1 when it holds none of `states` whole.
int StateOf(const QByteArray &disk, const QList<int> &states)
{
    auto copy = MakeCom<MemoryLockBytes>();
    copy->data = disk;
    ComPtr<IStorage> reader;
    if (FAILED(StgOpenStorageOnILockBytes(copy.get(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                                          reader.put())))
        return -1;
    const Tree tree = ReadTree(reader.get());
    for (int t : states)
        if (tree == JobState(t))
            return t;
    return -1;
}

// A job of state 0 on the medium, open transacted.
ComPtr<IStorage> OpenJob(PowerCutLockBytes *bytes)
{
    {
        ComPtr<IStorage> root;
        EXPECT_EQ(StgCreateDocfileOnILockBytes(bytes, kCreate, 0, root.put()), S_OK);
        Save(root.get(), 0);
        EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    ComPtr<IStorage> root;
    EXPECT_EQ(StgOpenStorageOnILockBytes(bytes, nullptr, kOpenJob, nullptr, 0, root.put()), S_OK);
    return root;
}

// Checks every disk a cut now could leave against the states it may hold.
void ExpectEveryDiskNowHolds(const PowerCutLockBytes &bytes, const QList<int> &states)
{
    for (const auto survivors : PowerCutLockBytes::kEverySurvivors)
        EXPECT_NE(StateOf(bytes.diskAt(bytes.log.size(), survivors), states), -1) << SurvivorsName(survivors);
}

TEST(StoragePowerCut, EveryCutDuringCommitsLeavesTheOldOrTheNewState)
{
    auto bytes = MakeCom<PowerCutLockBytes>();
    ComPtr<IStorage> root = OpenJob(bytes.get());
    bytes->headerWritesOverUnflushedData = 0; // the direct writes that made the job count not
    // Two saves: the second reuses the sectors the first freed, which is safe only once the first
    // header is durable.
    std::vector<size_t> commitEnds{bytes->log.size()};
    for (int t = 1; t <= 2; ++t) {
        Save(root.get(), t);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        commitEnds.push_back(bytes->log.size());
    }
    EXPECT_EQ(bytes->headerWritesOverUnflushedData, 0);

    QTemporaryDir dir;
    QSet<QByteArray> written;
    QList<QPair<QString, int>> forOlefile; // each distinct disk's file and the state it holds
    int newStates = 0;
    // Cuts while the job was being made are no concern of a commit.
    for (size_t cut = commitEnds[0]; cut <= bytes->log.size(); ++cut) {
        // The save committed before the cut: the disk holds it or the one under way.
        int t = 0;
        while (t + 1 < int(commitEnds.size()) && cut > commitEnds[size_t(t) + 1])
            ++t;
        for (const auto survivors : PowerCutLockBytes::kEverySurvivors) {
            SCOPED_TRACE(testing::Message() << "cut before entry " << cut << " of " << bytes->log.size() << ", "
                                            << SurvivorsName(survivors) << " reached the disk");
            const QByteArray disk = bytes->diskAt(cut, survivors);
            const int found = StateOf(disk, {t, t + 1});
            ASSERT_NE(found, -1) << "neither state " << t << " nor " << t + 1;
            newStates += found == t + 1;
            const QByteArray digest = QCryptographicHash::hash(disk, QCryptographicHash::Md5);
            if (written.contains(digest))
                continue;
            written.insert(digest);
            QFile file(dir.filePath(QStringLiteral("disk%1.gqv").arg(forOlefile.size())));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(disk);
            file.close();
            forOlefile.append({file.fileName(), found});
        }
    }
    // python3-olefile sees each distinct disk as our reader does.
    QStringList files;
    for (const auto &disk : forOlefile)
        files << disk.first;
    const QList<QStringList> listings = OlefileListings(files);
    ASSERT_EQ(listings.size(), forOlefile.size());
    for (int i = 0; i < forOlefile.size(); ++i) {
        SCOPED_TRACE(forOlefile[i].first.toStdString());
        EXPECT_EQ(listings[i], ExpectedListing(JobState(forOlefile[i].second)));
    }
    // Both sides of each header were seen, and after the last flush only the newest state.
    EXPECT_GT(newStates, 0);
    for (const auto survivors : PowerCutLockBytes::kEverySurvivors)
        EXPECT_EQ(StateOf(bytes->diskAt(bytes->log.size(), survivors), {2}), 2) << SurvivorsName(survivors);
}

TEST(StoragePowerCut, TheHeaderIsWrittenOnlyOverFlushedData)
{
    // The rule the cuts above rest on, counted directly over commits of several sizes.
    for (int t = 1; t <= 3; ++t) {
        SCOPED_TRACE(t);
        auto bytes = MakeCom<PowerCutLockBytes>();
        ComPtr<IStorage> root = OpenJob(bytes.get());
        const size_t opened = bytes->log.size();
        bytes->headerWritesOverUnflushedData = 0; // the direct writes that made the job count not
        for (int s = 1; s <= t; ++s) {
            Save(root.get(), s);
            ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        }
        int headerWrites = 0;
        for (size_t i = opened; i < bytes->log.size(); ++i)
            headerWrites += bytes->log[i].touchesHeader();
        EXPECT_EQ(headerWrites, t);
        EXPECT_EQ(bytes->headerWritesOverUnflushedData, 0);
        ASSERT_FALSE(bytes->log.empty());
        EXPECT_EQ(bytes->log.back().kind, PowerCutLockBytes::Op::Flush) << "a commit ends durable";
    }
}

TEST(StoragePowerCut, AFailedCommitLeavesTheOldStateReadableWhileChangesGoOn)
{
    using Op = PowerCutLockBytes::Op;
    const struct {
        const char *what;
        std::function<bool(const Op &, const std::vector<Op> &)> fails;
        QList<int> afterFailure; // the states a disk may hold after the failed commit
    } cases[] = {
        {"the header write fails", [](const Op &op, const std::vector<Op> &) { return op.touchesHeader(); }, {0}},
        {"the sync after the header fails",
         [](const Op &op, const std::vector<Op> &log) {
             return op.kind == Op::Flush && !log.empty() && log.back().touchesHeader();
         },
         {0, 1}},
        {"the sync before the header fails",
         [](const Op &op, const std::vector<Op> &log) {
             // The first flush of the commit: the new state's tables are written, no header yet.
             return op.kind == Op::Flush && !log.empty() && !log.back().touchesHeader();
         },
         {0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = MakeCom<PowerCutLockBytes>();
        ComPtr<IStorage> root = OpenJob(bytes.get());
        Save(root.get(), 1);
        bool armed = true;
        bytes->failWhen = [&](const Op &op) {
            if (!armed || !c.fails(op, bytes->log))
                return false;
            armed = false;
            return true;
        };
        EXPECT_EQ(root->Commit(STGC_DEFAULT), STG_E_WRITEFAULT);
        ASSERT_FALSE(armed);
        ExpectEveryDiskNowHolds(*bytes, c.afterFailure);

        // The job goes on: its next changes must not land on sectors of either state, whichever
        // header the disk holds.
        NewStream(root.get(), QStringLiteral("picture"), Pattern(100000, 300));
        NewStream(root.get(), QStringLiteral("more"), Pattern(300000, 301));
        NewStream(root.get(), QStringLiteral("kept"), Pattern(40000, 302));
        ExpectEveryDiskNowHolds(*bytes, c.afterFailure);

        // Saving again succeeds and holds save 2 whole.
        NewStream(root.get(), QStringLiteral("picture"), Pattern(100000, 102));
        NewStream(root.get(), QStringLiteral("kept"), Pattern(40000, 7));
        EXPECT_EQ(root->DestroyElement(u"more"), S_OK);
        Save(root.get(), 2);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        ExpectEveryDiskNowHolds(*bytes, {2});
    }
}

} // namespace
