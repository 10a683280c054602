// The job file store's lifetime costs. Goals: create, save, open and close of an empty job stay
// small beside the compound-file work they do (measured as they are, no peer: an empty job is a few
// hundred bytes); close & compact of a large job costs about what copying its file with cp and
// syncing the copy costs (compact_vs_cp, the compaction's copy, sync and rename included, and the
// release of the replaced file that it leaves to the background).
// Sizes: BENCH_FILESTORE_MB, the bytes of the large job (default 1024, a studio job); files go to a
// temporary folder under TMPDIR and are deleted afterwards.
#include "bench/benchcompact.h"
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "controls/options/options.h"
#include "document/document.h"
#include "filestore/documentgqv.h"
#include "platform/storage/compoundfile.h"
#include "platform/ui/window/winapp.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using bench::Clock;
using bench::Seconds;

// The store needs the widget application of the program (busy box, wait cursor).
void EnsureApplication()
{
    bench::StartJobFileApplication("bench_filestore");
}

void EmptyJobLifetime(benchmark::State &state)
{
    EnsureApplication();
    QTemporaryDir dir;
    const CString file(dir.filePath("empty.gqv"));
    CTheDocument document(2);
    CTheDocumentImpl &store = *document.GetImplementation();
    double create = 0, save = 0, open = 0, close = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        store.CreateJob(file, 0, {}, false);
        create += Seconds(t);
        t = Clock::now();
        store.SaveJob();
        save += Seconds(t);
        store.CloseJob();
        t = Clock::now();
        if (!store.OpenJob(file, 0))
            state.SkipWithError("not opened");
        open += Seconds(t);
        t = Clock::now();
        store.CloseJob();
        close += Seconds(t);
    }
    const double n = double(state.iterations());
    state.counters["create_ms"] = create / n * 1e3;
    state.counters["save_ms"] = save / n * 1e3;
    state.counters["open_ms"] = open / n * 1e3;
    state.counters["close_ms"] = close / n * 1e3;
}
BENCHMARK(EmptyJobLifetime)->Unit(benchmark::kMillisecond);

// A saved job whose file holds `bytes` in a topic storage, written in 1 MB streams.
bool MakeLargeJob(const CString &file, qint64 bytes)
{
    {
        CTheDocument document(2);
        if (!document.CreateJob(file, 0, {}, false) || !document.SaveJob())
            return false;
        document.CloseJob();
    }
    ComPtr<IStorage> root, images;
    if (FAILED(StgOpenStorage(file, nullptr, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE, nullptr, 0,
                              root.put())) ||
        FAILED(root->CreateStorage(u"@Images-Individual", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                   images.put())))
        return false;
    const QByteArray block(1 << 20, 'p');
    for (qint64 i = 0; i * block.size() < bytes; ++i) {
        ComPtr<IStream> stream;
        ULONG written = 0;
        const std::u16string name = QStringLiteral("-%1").arg(i).toStdU16String();
        if (FAILED(images->CreateStream(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                        stream.put())) ||
            FAILED(stream->Write(block.constData(), ULONG(block.size()), &written)))
            return false;
    }
    images.reset();
    return SUCCEEDED(root->Commit(STGC_DEFAULT));
}

void CloseAndCompactLargeJob(benchmark::State &state)
{
    EnsureApplication();
    const char *env = std::getenv("BENCH_FILESTORE_MB");
    const qint64 bytes = (env ? std::atoll(env) : 1024) << 20;
    QTemporaryDir dir;
    const CString file(dir.filePath("large.gqv"));
    if (!MakeLargeJob(file, bytes)) {
        state.SkipWithError("the large job could not be made");
        return;
    }
    CTheDocument document(2);
    bench::CompactAgainstCopy(state, document, file, dir.filePath("copy.gqv"));
    state.counters["file_MB"] = double(QFileInfo(file.qstring()).size()) / (1 << 20);
}
BENCHMARK(CloseAndCompactLargeJob)->Unit(benchmark::kSecond)->Iterations(2);

} // namespace
