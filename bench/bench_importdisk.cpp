// The import from disk of 24 MP JPEG files into a new job file ("Reference" on, barcodes and Exif
// off): the readers read and reduce every file and the dialog adds each picture on the main thread.
// Peer: on as many threads in this process, the same paths read and given the libjpeg-turbo work the
// import gives them: the decode at the smallest scale that covers the draft (1/4 for the default
// 2 MiB draft, 1/8 for a 512 KiB one; the thumbnail is made from that reduction, no decode of its
// own), Qt's smooth scaling to the draft's size and the draft's compression at the stored forms'
// quality (90, full chroma); with the final pictures kept, also the whole decode, both pictures
// turned a quarter by Qt and the final one compressed likewise.
// Goals: import / peer at most 2.5 with the default 2 MiB draft and at most 1.5 with a 512 KiB
// draft; the main thread busy under its share, the largest gap between two event-loop turns (a
// 10 ms probe timer) under 50 ms, and all readers at least 0.7 x cores faster than one.
// A third case keeps the final pictures too ("Reference" off), turned a quarter: the readers make
// each final picture and its stored form ahead, and the main thread's add only copies and writes
// them. It imports the first BENCH_IMPORT_TURNED (200) paths and reports the same figures but the
// speed-up over one reader.
// Sizes: BENCH_IMPORT_PICTURES (50) pictures generated with photographic detail, each hard-linked
// BENCH_IMPORT_LINKS (20) times under other names; the files and jobs live in a temporary folder
// under TMPDIR and are deleted. The files are read once before timing (page cache warm).
#include "bench/benchjobfile.h"
#include "bench/jpegreference.h"
#include "document/document.h"
#include "images/import/imagesfromdiskdlg.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/testing.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTransform>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kProbeMs = 10;
constexpr int kMaxReaders = 8;
constexpr int kQuality = 90;

int readers()
{
    return std::clamp(int(std::thread::hardware_concurrency()), 1, kMaxReaders);
}

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Processor time of the calling thread, and of the whole process (ended threads included): on a
// shared machine these vary less than wall time.
double threadCpuSeconds()
{
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

double processCpuSeconds()
{
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// The generated files: `pictures` photographs, each linked `links` times.
struct Files {
    QTemporaryDir dir;
    std::vector<QString> paths;
};

const Files &files()
{
    // Destroyed at exit, which deletes the folder and its files.
    static const std::unique_ptr<Files> made = [] {
        auto f = std::make_unique<Files>();
        const int pictures = bench::SizeFromEnvironment("BENCH_IMPORT_PICTURES", 50);
        const int links = bench::SizeFromEnvironment("BENCH_IMPORT_LINKS", 20);
        for (int p = 0; p < pictures; ++p) {
            const QString first = f->dir.filePath(QString("P%1_00.jpg").arg(p, 3, 10, QChar('0')));
            QFile out(first);
            if (!out.open(QIODevice::WriteOnly) ||
                out.write(jpegbench::compress(jpegbench::photoLike(uint32_t(p + 1)), kQuality, false)) <= 0)
                return f;
            out.close();
            f->paths.push_back(first);
            for (int l = 1; l < links; ++l) {
                const QString name =
                    f->dir.filePath(QString("P%1_%2.jpg").arg(p, 3, 10, QChar('0')).arg(l, 2, 10, QChar('0')));
                if (::link(QFile::encodeName(first).constData(), QFile::encodeName(name).constData()) == 0)
                    f->paths.push_back(name);
            }
        }
        std::sort(f->paths.begin(), f->paths.end());
        return f;
    }();
    return *made;
}

struct PeerTimes {
    double seconds = 0;
    double cpu = 0; // processor seconds of its threads
};

// What the job keeps of each picture: the draft alone ("Reference" on), or the final picture too,
// turned a quarter ("Reference" off).
enum class Kept { Draft, TurnedFinal };

// The paths a case imports.
std::vector<QString> importedPaths(Kept kept)
{
    const std::vector<QString> &all = files().paths;
    if (kept == Kept::Draft)
        return all;
    const size_t count = size_t(bench::SizeFromEnvironment("BENCH_IMPORT_TURNED", 200));
    return std::vector<QString>(all.begin(), all.begin() + std::min(count, all.size()));
}

// The draft the job makes of a picture within `draftKB`: the largest size of the picture's
// proportions whose pixels at 3 bytes fit, reduced from the smallest decode that covers it.
struct DraftReduction {
    QSize size;
    unsigned denominator = 1;
};

DraftReduction draftReduction(int draftKB)
{
    constexpr int kBytesPerPixel = 3;
    const double aspect = double(jpegbench::kWidth) / jpegbench::kHeight;
    const double pixels = double(draftKB) * 1024 / kBytesPerPixel;
    DraftReduction draft;
    const int width = int(std::sqrt(pixels * aspect));
    draft.size = QSize(width, int(width / aspect));
    for (unsigned n = 2; n <= 8; n *= 2)
        if ((jpegbench::kWidth + n - 1) / n >= unsigned(draft.size.width()) &&
            (jpegbench::kHeight + n - 1) / n >= unsigned(draft.size.height()))
            draft.denominator = n;
    return draft;
}

// What the peer does with one file's bytes (see the header); answers a byte of its output.
int peerWork(const QByteArray &bytes, const DraftReduction &draft, Kept kept)
{
    const QTransform quarter = QTransform().rotate(90);
    QImage small =
        jpegbench::decode(bytes, draft.denominator).scaled(draft.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (kept == Kept::TurnedFinal)
        small = small.transformed(quarter);
    int sink = jpegbench::compress(small, kQuality, true).back();
    if (kept == Kept::TurnedFinal)
        sink += jpegbench::compress(jpegbench::decode(bytes).transformed(quarter), kQuality, true).back();
    return sink;
}

// The peer: every path read and given the import's libjpeg work on `threads` threads.
PeerTimes peerTimes(int threads, const std::vector<QString> &paths, const DraftReduction &draft, Kept kept)
{
    std::atomic<size_t> next{0};
    std::atomic<int> sink{0};
    const double cpu = processCpuSeconds();
    const auto t = Clock::now();
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&] {
            for (size_t n = next++; n < paths.size(); n = next++) {
                QFile in(paths[n]);
                if (in.open(QIODevice::ReadOnly))
                    sink += peerWork(in.readAll(), draft, kept);
            }
        });
    for (std::thread &th : pool)
        th.join();
    benchmark::DoNotOptimize(sink.load());
    PeerTimes times;
    times.seconds = Seconds(t);
    times.cpu = processCpuSeconds() - cpu;
    return times;
}

struct ImportRunTimes {
    double seconds = 0;
    double mainBusy = 0;   // main thread processor time / wall time
    double mainCpu = 0;    // processor seconds of the main thread
    double readersCpu = 0; // of every other thread (the readers, and the pools they use)
    double largestGap = 0; // seconds between two probe turns
    int imported = 0;
};

// One import of the paths into a new job with `readerCount` readers and a `draftKB` draft.
ImportRunTimes importAll(int readerCount, int draftKB, Kept kept, const std::vector<QString> &paths)
{
    ImportRunTimes times;
    QTemporaryDir jobs;
    // Every run computes its own: nothing is left in the derived-result cache by the one before.
    imaging::testing::SetDerivedCacheEnabled(false);
    imaging::testing::SetDerivedCacheEnabled(true);
    GetOptions().DefaultDraftSize = draftKB * 1024;
    ImagesFromDiskSettings &settings = ImagesFromDiskSettings::Get();
    settings.Reference = kept == Kept::Draft;
    settings.Rotate = kept == Kept::TurnedFinal ? 1 : 0;
    ImagesImportOptions &options = GetImagesImportOptions();
    options.ImportUseBarcode = false;
    options.ImportUseExif = false;
    CTheDocument document(2);
    if (!document.CreateJob(CString(jobs.filePath("import.gqv")), 0, {}, false))
        return times;
    auto *dlg = new CImagesFromDiskDlg(&document, nullptr);
    dlg->SetReaders(readerCount);
    for (const QString &path : paths)
        dlg->AddFile(CString(path));

    QElapsedTimer sinceTurn;
    QTimer probe;
    probe.setInterval(kProbeMs);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        times.largestGap = std::max(times.largestGap, sinceTurn.nsecsElapsed() / 1e9);
        sinceTurn.restart();
    });
    const double cpu = threadCpuSeconds();
    const double processCpu = processCpuSeconds();
    const auto t = Clock::now();
    sinceTurn.start();
    probe.start();
    dlg->OnStart();
    while (dlg->IsRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    times.seconds = Seconds(t);
    probe.stop();
    times.mainCpu = threadCpuSeconds() - cpu;
    times.readersCpu = processCpuSeconds() - processCpu - times.mainCpu;
    times.mainBusy = times.mainCpu / times.seconds;
    times.imported = document.GetImageCount(-1);
    dlg->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    document.CloseJob();
    return times;
}

void ImportFromDisk(benchmark::State &state)
{
    bench::StartJobFileApplication("bench_importdisk");
    RegisterImagingClasses();
    const int draftKB = int(state.range(0));
    const Kept kept = state.range(1) ? Kept::TurnedFinal : Kept::Draft;
    const int all = readers();
    const std::vector<QString> paths = importedPaths(kept);
    const int count = int(paths.size());
    for (const QString &path : paths) { // the page cache warm
        QFile in(path);
        if (in.open(QIODevice::ReadOnly))
            benchmark::DoNotOptimize(in.readAll().size());
    }
    // One reader is measured for the speed-up only, which the turned case does not report.
    const bool withOne = kept == Kept::Draft;
    ImportRunTimes many, one;
    PeerTimes peer;
    for (auto _ : state) {
        many = importAll(all, draftKB, kept, paths);
        peer = peerTimes(all, paths, draftReduction(draftKB), kept);
        if (withOne)
            one = importAll(1, draftKB, kept, paths);
        if (many.imported != count || (withOne && one.imported != count))
            state.SkipWithError("not every picture was imported");
    }
    state.counters["files"] = count;
    state.counters["readers"] = all;
    state.counters["import_s"] = many.seconds;
    state.counters["peer_s"] = peer.seconds;
    state.counters["import_vs_peer"] = peer.seconds > 0 ? many.seconds / peer.seconds : 0;
    // Processor time, less sensitive to other load than the wall ratio: the whole import's against
    // the peer's, and the main thread's and the readers' own.
    state.counters["cpu_import_vs_peer"] = peer.cpu > 0 ? (many.mainCpu + many.readersCpu) / peer.cpu : 0;
    state.counters["main_cpu_s"] = many.mainCpu;
    state.counters["readers_cpu_s"] = many.readersCpu;
    if (withOne)
        state.counters["one_reader_cpu_s"] = one.readersCpu;
    state.counters["peer_cpu_s"] = peer.cpu;
    state.counters["main_busy_share"] = many.mainBusy;
    state.counters["largest_gap_ms"] = many.largestGap * 1000;
    if (withOne)
        state.counters["speedup_vs_one_reader"] = many.seconds > 0 ? one.seconds / many.seconds : 0;
}

} // namespace

// The draft budget in KiB (the default 2 MiB, and 512 KiB), and 1 for the turned final pictures.
BENCHMARK(ImportFromDisk)
    ->Args({2048, 0})
    ->Args({512, 0})
    ->Args({2048, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
