// A process killed (SIGKILL) at many points of a commit leaves a job file that opens at either the
// last committed state or the new one, as our reader and python3-olefile both see it.
#include "storagemodes.h"
#include "storagetesthelpers.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace storagetest;

namespace {

constexpr int kImages = 8;
constexpr qint64 kPicture = 1 << 20;

// Pictures are generated once per seed: the checks ask for the same ones many times.
QByteArray Picture(qint64 size, int seed)
{
    static QMap<QPair<qint64, int>, QByteArray> cache;
    auto it = cache.find({size, seed});
    if (it == cache.end())
        it = cache.insert({size, seed}, Pattern(size, seed));
    return *it;
}

// The job after k saves. Save t rewrites picture (t-1) % kImages and the info of image
// ((t-1) * 7) % kImages, adds the storage "new<t>" and destroys "new<t-2>".
Tree JobState(int k)
{
    Tree tree;
    tree[QStringLiteral("@Header")] = QByteArray("state ") + QByteArray::number(k);
    tree[QStringLiteral("@Images-Individual")] = QByteArray();
    for (int i = 0; i < kImages; ++i) {
        int picture = 1000 + i, info = 2000 + i;
        for (int t = 1; t <= k; ++t) {
            if ((t - 1) % kImages == i)
                picture = t;
            if ((t - 1) * 7 % kImages == i)
                info = t;
        }
        const QString image = QStringLiteral("@Images-Individual/%1").arg(i);
        tree[image] = QByteArray();
        tree[image + QStringLiteral("/Full")] = Picture(kPicture, picture);
        tree[image + QStringLiteral("/Info")] = Pattern(300, info);
    }
    for (int t = std::max(1, k - 1); t <= k; ++t) {
        tree[QStringLiteral("new%1").arg(t)] = QByteArray();
        tree[QStringLiteral("new%1/Full").arg(t)] = Picture(1 << 20, t);
    }
    return tree;
}

void CreateJob(const QString &path)
{
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(U(path).c_str(), STGM_TRANSACTED | STGM_CREATE | kChild, 0, root.put()), S_OK);
    NewStream(root.get(), QStringLiteral("@Header"), "state 0");
    auto images = NewStorage(root.get(), QStringLiteral("@Images-Individual"));
    for (int i = 0; i < kImages; ++i) {
        auto image = NewStorage(images.get(), QString::number(i));
        NewStream(image.get(), QStringLiteral("Full"), Pattern(kPicture, 1000 + i));
        NewStream(image.get(), QStringLiteral("Info"), Pattern(300, 2000 + i));
    }
    images.reset();
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

// Applies save k + 1 to an open job (in the child; failures end it with an exit code).
void Save(IStorage *root, int k)
{
    const int t = k + 1;
    ComPtr<IStorage> images, image;
    ComPtr<IStream> stream;
    const auto check = [](HRESULT hr) {
        if (FAILED(hr))
            _exit(3);
    };
    check(root->OpenStorage(u"@Images-Individual", nullptr, kChild, nullptr, 0, images.put()));
    check(images->OpenStorage(U(QString::number(k % kImages)).c_str(), nullptr, kChild, nullptr, 0, image.put()));
    const QByteArray picture = Pattern(kPicture, t);
    check(image->OpenStream(u"Full", nullptr, kChild, 0, stream.put()));
    check(stream->Write(picture.constData(), ULONG(picture.size()), nullptr));
    check(images->OpenStorage(U(QString::number(k * 7 % kImages)).c_str(), nullptr, kChild, nullptr, 0, image.put()));
    const QByteArray info = Pattern(300, t);
    check(image->CreateStream(u"Info", STGM_CREATE | kChild, 0, 0, stream.put()));
    check(stream->Write(info.constData(), ULONG(info.size()), nullptr));
    check(root->CreateStorage(U(QStringLiteral("new%1").arg(t)).c_str(), STGM_CREATE | kChild, 0, 0, image.put()));
    const QByteArray added = Pattern(1 << 20, t);
    check(image->CreateStream(u"Full", kChild, 0, 0, stream.put()));
    check(stream->Write(added.constData(), ULONG(added.size()), nullptr));
    if (t > 2)
        check(root->DestroyElement(U(QStringLiteral("new%1").arg(t - 2)).c_str()));
    const QByteArray header = QByteArray("state ") + QByteArray::number(t);
    check(root->CreateStream(u"@Header", STGM_CREATE | kChild, 0, 0, stream.put()));
    check(stream->Write(header.constData(), ULONG(header.size()), nullptr));
}

// The state number the file holds, checked element by element with our reader; -1 when it does
// not hold a whole state.
int CheckedState(const QString &path)
{
    ComPtr<IStorage> root;
    if (FAILED(OpenFileStorage(path, STGM_TRANSACTED | STGM_SHARE_DENY_WRITE, root)))
        return -1;
    const QByteArray header = ReadStream(root.get(), QStringLiteral("@Header"));
    if (!header.startsWith("state "))
        return -1;
    const int k = header.mid(6).toInt();
    const Tree expected = JobState(k);
    Tree seen;
    std::vector<std::pair<QString, ComPtr<IStorage>>> pending{{QString(), root}};
    while (!pending.empty()) {
        auto [prefix, storage] = pending.back();
        pending.pop_back();
        ComPtr<IEnumSTATSTG> e;
        storage->EnumElements(0, nullptr, 0, e.put());
        STATSTG st;
        while (e->Next(1, &st, nullptr) == S_OK) {
            const QString path = prefix + st.pwcsName;
            if (st.type == STGTY_STORAGE) {
                seen[path] = QByteArray();
                pending.emplace_back(path + QLatin1Char('/'), SubStorage(storage.get(), st.pwcsName, STGM_READ));
            } else {
                seen[path] = ReadStream(storage.get(), st.pwcsName);
            }
        }
    }
    return seen == expected ? k : -1;
}

TEST(StorageCrash, KilledDuringCommitLeavesOldOrNewState)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.gqv"));
    CreateJob(path);
    constexpr int kKills = 16;
    qint64 commitNs = 0;
    int state = 0, newStates = 0;
    for (int round = 0; round <= kKills; ++round) {
        int pipes[2];
        ASSERT_EQ(pipe(pipes), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ComPtr<IStorage> root;
            if (FAILED(OpenFileStorage(path, kOpenJob, root)))
                _exit(2);
            Save(root.get(), state);
            (void)!write(pipes[1], "c", 1);
            _exit(SUCCEEDED(root->Commit(STGC_DEFAULT)) ? 0 : 4);
        }
        close(pipes[1]);
        char c = 0;
        ASSERT_EQ(read(pipes[0], &c, 1), 1) << "the child failed before committing";
        close(pipes[0]);
        QElapsedTimer timer;
        timer.start();
        int status = 0;
        if (round == 0) {
            // The first save runs to its end and tells how long a commit takes.
            waitpid(child, &status, 0);
            commitNs = std::max<qint64>(timer.nsecsElapsed(), 1000000);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        } else {
            std::this_thread::sleep_for(std::chrono::nanoseconds(commitNs * (round - 1) / (kKills - 1)));
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        const int found = CheckedState(path);
        ASSERT_TRUE(found == state || found == state + 1)
            << "round " << round << ": expected state " << state << " or " << state + 1 << ", found " << found;
        EXPECT_EQ(OlefileListing(path), ExpectedListing(JobState(found))) << "round " << round;
        newStates += found == state + 1;
        state = found;
    }
    // Some kills came before the header was written, some after.
    EXPECT_GE(newStates, 1);
    EXPECT_LT(newStates, kKills + 1);
}

} // namespace
