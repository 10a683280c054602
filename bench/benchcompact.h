#pragma once
// Close & compact of a job file beside its peer: cp of the compacted file followed by an fsync of the
// copy, as the compaction syncs its result. Counters: compact_s, the wait the user sees;
// release_s, the freeing of the replaced file that the compaction leaves to the background, waited
// for before the peer runs so that the two do not share the disk; cp_s; compact_vs_cp, the
// compaction's whole work (its wait and the release) against cp's.
#include "bench/benchsupport.h"
#include "document/document.h"

#include <QFile>
#include <QProcess>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace bench {

inline bool SyncFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && ::fsync(file.handle()) == 0;
}

// Each iteration opens `file` in `document`, closes and compacts it, and copies the result to
// `copyPath` (removed afterwards).
inline void CompactAgainstCopy(benchmark::State &state, CTheDocument &document, const CString &file,
                               const QString &copyPath)
{
    double compact = 0, release = 0, copy = 0;
    for (auto _ : state) {
        if (!document.OpenJob(file, 0)) {
            state.SkipWithError("not opened");
            return;
        }
        auto t = Clock::now();
        if (!document.CloseAndCompactJob())
            state.SkipWithError("not compacted");
        compact += Seconds(t);
        t = Clock::now();
        QThreadPool::globalInstance()->waitForDone();
        release += Seconds(t);
        t = Clock::now();
        if (QProcess::execute(QStringLiteral("cp"), {file.qstring(), copyPath}) != 0 || !SyncFile(copyPath))
            state.SkipWithError("cp failed");
        copy += Seconds(t);
        QFile::remove(copyPath);
    }
    const double n = double(state.iterations());
    state.counters["compact_s"] = compact / n;
    state.counters["release_s"] = release / n;
    state.counters["cp_s"] = copy / n;
    state.counters["compact_vs_cp"] = copy > 0 ? (compact + release) / copy : 0;
}

} // namespace bench
