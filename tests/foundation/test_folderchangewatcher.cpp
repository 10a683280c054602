/*
 * Runs a folder watcher against a real temporary directory tree and checks when its callback
 * fires. The watcher reports from its own thread, so the tests count calls under a mutex and sleep
 * on a condition variable until the count is reached or time runs out. The counter's address
 * travels through the watcher as an integer, which obliges the counter to outlive it. A test adds
 * folders, starts, changes files and stops, in that order. Thread counts taken from /proc tie
 * these tests to Linux.
 */
#include "foundation/files/folderchangewatcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Counts the callbacks the watcher makes on its worker thread.
class Calls {
public:
    // Turns the integer back into the object whose address value() gave out; the object must not
    // move or die while a watcher holds that number.
    static void callback(uintptr_t value) { reinterpret_cast<Calls *>(value)->record(); }
    uintptr_t value() { return reinterpret_cast<uintptr_t>(this); }

    // True when the count reaches `count` within the time.
    bool waitFor(int count, std::chrono::milliseconds time = 5s)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The predicate is tested before sleeping, so a call that came before this wait still
        // counts. On timeout its last value is returned.
        return m_changed.wait_for(lock, time, [&] { return m_count >= count; });
    }
    bool waitForEntered()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, 5s, [&] { return bool(entered); });
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_count;
    }

    // Set this before Start: the worker reads it without the lock.
    std::chrono::milliseconds delay{0};
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};

private:
    void record()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            entered = true;
            m_changed.notify_all();
        }
        // Sleeps with the lock released, so waitForEntered can return while the callback is still
        // running.
        std::this_thread::sleep_for(delay);
        finished = true;
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_count;
        m_changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_count = 0;
};

int threadCount()
{
    // Linux keeps one directory here for each live thread of the process.
    return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

void writeFile(const QString &path, const QByteArray &data, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    // A failed ASSERT leaves this helper only; the calling test carries on with the failure
    // recorded.
    ASSERT_TRUE(file.open(mode)) << path.toStdString();
    file.write(data);
}

class FolderChangeWatcherTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("a/b"));
        writeFile(path("a/b/existing.txt"), "one");
    }
    QString path(const QString &relative) const { return root.path() + '/' + relative; }

    // Members are destroyed in reverse order: the watcher goes first, while the counter it points
    // to and the folder it watches still exist.
    QTemporaryDir root;
    Calls calls;
    FolderChangeWatcher watcher{&Calls::callback, calls.value()};
};

TEST_F(FolderChangeWatcherTest, StartWithoutFoldersStartsNoThread)
{
    const int threads = threadCount();
    watcher.Start();
    EXPECT_EQ(threadCount(), threads);
    watcher.Stop();
    EXPECT_EQ(calls.count(), 0);
}

TEST_F(FolderChangeWatcherTest, ChangesBelowTheFolderReachTheCallback)
{
    struct Change {
        const char *what;
        std::function<void()> make;
    };
    // The order matters: the rename needs new.txt, the delete needs renamed.txt, and the last
    // entry needs folder "c".
    const std::vector<Change> changes = {
        {"file created in a sub-sub-folder", [&] { writeFile(path("a/b/new.txt"), "x"); }},
        {"file written in place", [&] { writeFile(path("a/b/existing.txt"), "two", QIODevice::Append); }},
        {"file renamed", [&] { QFile::rename(path("a/b/new.txt"), path("a/b/renamed.txt")); }},
        {"file deleted", [&] { QFile::remove(path("a/b/renamed.txt")); }},
        {"folder created", [&] { QDir(path("a")).mkdir("c"); }},
        {"file created in the new folder", [&] { writeFile(path("a/c/inside.txt"), "y"); }},
    };
    watcher.AddFolder(CString(root.path()));
    watcher.Start();
    for (const Change &change : changes) {
        // Waits for one more call than before, not an exact total, since one change may bring
        // several calls.
        const int before = calls.count();
        change.make();
        EXPECT_TRUE(calls.waitFor(before + 1)) << change.what;
    }
    watcher.Stop();
}

TEST_F(FolderChangeWatcherTest, MissingFolderIsSkipped)
{
    watcher.AddFolder(CString(path("missing")));
    watcher.AddFolder(CString(path("a")));
    watcher.Start();
    writeFile(path("a/b/new.txt"), "x");
    EXPECT_TRUE(calls.waitFor(1));
    watcher.Stop();
}

TEST_F(FolderChangeWatcherTest, BackslashesSeparateFolders)
{
    watcher.AddFolder(CString(path("a\\b").replace('/', '\\')));
    watcher.Start();
    writeFile(path("a/b/new.txt"), "x");
    EXPECT_TRUE(calls.waitFor(1));
    watcher.Stop();
}

TEST_F(FolderChangeWatcherTest, FoldersAddedWhileRunningWaitForTheNextStart)
{
    ASSERT_TRUE(QDir(root.path()).mkdir("other"));
    watcher.AddFolder(CString(path("a")));
    watcher.Start();
    watcher.AddFolder(CString(path("other")));
    writeFile(path("other/1.txt"), "x");
    // The short wait has to run out in full, as it is the absence of a call that is checked.
    EXPECT_FALSE(calls.waitFor(1, 300ms));

    watcher.Stop();
    watcher.Start();
    writeFile(path("other/2.txt"), "x");
    EXPECT_TRUE(calls.waitFor(1));
    watcher.Stop();
}

TEST_F(FolderChangeWatcherTest, StopWaitsForTheWorker)
{
    const int threads = threadCount();
    calls.delay = 200ms;
    watcher.AddFolder(CString(root.path()));
    watcher.Start();
    EXPECT_EQ(threadCount(), threads + 1);
    writeFile(path("a/new.txt"), "x");
    ASSERT_TRUE(calls.waitForEntered());
    // The callback has been entered and is in its 200 ms sleep, so Stop has something to wait for.
    watcher.Stop();
    EXPECT_TRUE(calls.finished) << "the running callback ended before Stop returned";
    EXPECT_EQ(threadCount(), threads);

    // A second Stop on a stopped watcher must do nothing.
    watcher.Stop();
    EXPECT_EQ(threadCount(), threads);
}

TEST_F(FolderChangeWatcherTest, DestroyingARunningWatcherStopsIt)
{
    const int threads = threadCount();
    {
        FolderChangeWatcher running(&Calls::callback, calls.value());
        running.AddFolder(CString(root.path()));
        running.Start();
        EXPECT_EQ(threadCount(), threads + 1);
    }
    EXPECT_EQ(threadCount(), threads);
}

} // namespace
