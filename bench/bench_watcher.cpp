// Latency of the folder change watcher: from writing a file two folders below a watched folder to the
// callback on the worker thread.
#include "foundation/files/folderchangewatcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>

namespace {

// Each pass times one round trip between two threads: the benchmark thread notes the count, writes
// and flushes one byte, then sleeps until the watcher's callback has raised the count past that
// note. The mutex guards the count on both sides.
class Signal {
public:
    static void callback(uintptr_t value) { reinterpret_cast<Signal *>(value)->raise(); }

    void raise()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_count;
        m_raised.notify_all();
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_count;
    }
    void waitBeyond(int count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_raised.wait(lock, [&] { return m_count > count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_raised;
    int m_count = 0;
};

void ChangeToCallback(benchmark::State &state)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath("a/b");
    const QString path = root.path() + "/a/b/file.txt";
    Signal signal;
    // The callback takes a plain integer, so the signal's address travels as one; the signal is
    // declared first and therefore outlives the watcher.
    FolderChangeWatcher watcher(&Signal::callback, reinterpret_cast<uintptr_t>(&signal));
    watcher.AddFolder(CString(root.path()));
    watcher.Start();
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    for (auto _ : state) {
        // Read before the write, so a callback that comes before the wait begins still ends it.
        const int before = signal.count();
        file.write("x", 1);
        file.flush();
        signal.waitBeyond(before);
    }
    watcher.Stop();
}
BENCHMARK(ChangeToCallback)->UseRealTime();

} // namespace
