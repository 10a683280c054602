// Opening a job through the document's open-by-name (the recent list's and the command line's path)
// and saving it with the Save command after one change, against the job file store doing the same
// directly. Goal: the document adds nothing measurable to the store's own work (open_vs_store and
// save_vs_store near 1). The job holds 5,000 subjects in 500 folders; its images (50,000 small
// pictures kept as files) join when the store keeps image lists.
// Sizes: BENCH_DOCUMENT_SUBJECTS (default 5000).
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "controls/options/options.h"
#include "document/document.h"
#include "filestore/filestore.h"
#include "platform/ui/window/winapp.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using bench::Clock;
using bench::Seconds;

void EnsureApplication()
{
    bench::StartJobFileApplication("bench_document_open");
}

int SubjectCount()
{
    const char *text = std::getenv("BENCH_DOCUMENT_SUBJECTS");
    return text ? std::atoi(text) : 5000;
}

CString Text(const char *prefix, int n)
{
    return CString((prefix + std::to_string(n)).c_str());
}

bool MakeJob(const CString &file, int subjects)
{
    CTheDocument document(2);
    CTheDocumentImpl &store = *document.GetImplementation();
    if (!store.CreateJob(file, 0, {}, false))
        return false;
    IdList folders;
    for (int f = 0; f < subjects / 10; ++f)
        folders.append(store.AddFolder(CString(), Text("Class ", f), CDetailsValues()));
    for (int i = 0; i < subjects; ++i)
        store.AddItem(folders[i % folders.size()], Text("Label ", i), CDetailsValues());
    return store.SaveJob() && store.CloseJob();
}

void OpenAndSaveThroughTheDocument(benchmark::State &state)
{
    EnsureApplication();
    QTemporaryDir dir;
    const CString file(dir.filePath("job.gqv"));
    const int subjects = SubjectCount();
    if (!MakeJob(file, subjects)) {
        state.SkipWithError("job not made");
        return;
    }
    CTheDocument document(2, 1);
    CTheDocument peer(2, 1);
    CTheDocumentImpl &store = *peer.GetImplementation();
    double open = 0, save = 0, storeOpen = 0, storeSave = 0;
    int n = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        if (!document.OpenDocumentFile(file) || document.GetItems().size() != subjects) {
            state.SkipWithError("not opened through the document");
            return;
        }
        open += Seconds(t);
        document.SetJobNotes(Text("change ", n++));
        t = Clock::now();
        document.OnFileSave();
        save += Seconds(t);
        if (document.IsModified()) {
            state.SkipWithError("not saved");
            return;
        }
        document.CloseJob();

        t = Clock::now();
        if (!store.OpenJob(file, kOpenLoadDesigns)) {
            state.SkipWithError("not opened by the store");
            return;
        }
        storeOpen += Seconds(t);
        store.SetJobNotes(Text("change ", n++));
        t = Clock::now();
        store.SaveJob();
        storeSave += Seconds(t);
        store.CloseJob();
    }
    const double iterations = double(state.iterations());
    state.counters["open_ms"] = open / iterations * 1e3;
    state.counters["save_ms"] = save / iterations * 1e3;
    state.counters["open_vs_store"] = open / storeOpen;
    state.counters["save_vs_store"] = save / storeSave;
}
BENCHMARK(OpenAndSaveThroughTheDocument)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
