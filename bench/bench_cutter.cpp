// The cutter's batch file: 100,000 records (a day's prints) written through CZKRCutter::WriteRecord
// beside the same lines written with one fwrite each to a buffered C file in the same run. Goal:
// records_vs_fwrite at most 1.3. Series of 10,000 and 100,000 records; the files go to a temporary
// folder that is deleted afterwards.
#include "bench/benchsupport.h"
#include "document/subjects/infosource.h"
#include "print/cutter/zkrcutter.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kPeerLine = 512;

// A page that names no fields: its envelope lines are the templates' plain text.
class PlainPage : public CInfoSource {
public:
    PlainPage() : CInfoSource(nullptr) {}
    bool GetValue(const CString *, const CString &, UINT32, VARIANT *, int) override { return false; }
};

void BM_CutterRecords(benchmark::State &state)
{
    const int records = int(state.range(0));
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8()); // the cutter's settings stay here
    CZKRCutter cutter;
    CZKRCutter::Settings settings;
    settings.path = dir.filePath("batches");
    settings.lines = {CString("Hillcrest Primary"), CString("Class 4B"), CString("Envelope"), CString("Pack A")};
    cutter.SetSettings(settings);
    PlainPage page;
    double ours = 0;
    double peer = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!cutter.BeginBatch(0, false)) {
            state.SkipWithError("the batch did not open");
            return;
        }
        cutter.WriteRecord("", 0, 0);
        // One page: the records alone are timed, not the expansion of pages' texts.
        cutter.BeginPage(page);
        for (int i = 0; i < records; ++i)
            cutter.WriteRecord("", 6.0f, i);
        cutter.EndBatch(true);
        ours += Seconds(start);

        // The peer makes the same lines with snprintf and writes each with one fwrite.
        const QString peerPath = dir.filePath("peer.txt");
        start = Clock::now();
        FILE *peerFile = std::fopen(peerPath.toLocal8Bit().constData(), "wb");
        char line[kPeerLine];
        for (int i = 0; i < records; ++i) {
            const int size =
                i == 0 ? std::snprintf(line, sizeof line, "%d,%d,%d,0,1,0,0,0,0,0,0,%d,%s,%s,%s,%s\r\n", i + 1, 1,
                                       int(6.0f * 100 + 0.5f), i, "Hillcrest Primary", "Class 4B", "Envelope", "Pack A")
                       : std::snprintf(line, sizeof line, "%d,%d,%d,0,1,0,0,0,0,0,0,%d,,,,\r\n", i + 1, 1,
                                       int(6.0f * 100 + 0.5f), i);
            std::fwrite(line, 1, size_t(size), peerFile);
        }
        std::fclose(peerFile);
        peer += Seconds(start);

        QFile ours(dir.filePath("batches/" + QString::number(cutter.GetBatch()) + ".TXT"));
        QFile theirs(peerPath);
        if (!ours.open(QIODevice::ReadOnly) || !theirs.open(QIODevice::ReadOnly) ||
            ours.readAll() != theirs.readAll()) {
            state.SkipWithError("the cutter's file and the peer's differ");
            return;
        }
        ours.remove();
        theirs.remove();
    }
    state.counters["records_vs_fwrite"] = peer > 0 ? ours / peer : 0;
    state.counters["records"] = records;
}

} // namespace

BENCHMARK(BM_CutterRecords)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
