// Reading and writing the "@Details" tree of a large job: 20,000 subjects, 2,000 folders and 50,000
// links (memberships, homes and relationships), studio sizes. Goals: opening the job and saving it
// after one folder was renamed each cost a small multiple of writing the tree's bytes to a plain
// file (open_vs_plain, save_vs_plain); that save rewrites no topic but "@Details" beside the small
// file-level streams (saved_vs_details: the bytes the save wrote over the bytes of the tree, read from
// /proc/self/io).
// Sizes: BENCH_DETAILS_SUBJECTS (default 20000); folders are a tenth of that.
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "controls/options/options.h"
#include "document/document.h"
#include "filestore/documentgqv.h"
#include "platform/storage/compoundfile.h"
#include "platform/ui/window/winapp.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

using bench::Clock;
using bench::Seconds;

void EnsureApplication()
{
    bench::StartJobFileApplication("bench_filestore_details");
}

int SubjectCount()
{
    const char *text = std::getenv("BENCH_DETAILS_SUBJECTS");
    return text ? std::atoi(text) : 20000;
}

// The bytes this process has written so far.
long long BytesWritten()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return 0;
}

CString Id(const char *prefix, int n)
{
    return CString((prefix + std::to_string(n)).c_str());
}

// A saved job holding the structure. The subjects and their links are filled into the holdings
// directly (their operations are another topic's); a folder added through the store marks the tree
// for the save.
bool MakeLargeJob(const CString &file, int subjects)
{
    CTheDocument document(2);
    auto &store = static_cast<CTheDocumentGQV &>(*document.GetImplementation());
    if (!store.CreateJob(file, 0, {}, false))
        return false;
    auto &s = const_cast<gqv::StructureHoldings &>(store.Structure());
    const int folders = subjects / 10;
    for (int f = 0; f < folders; ++f) {
        FolderRecord folder;
        folder.id = Id("folder", f);
        folder.name = Id("Class ", f);
        s.folders.Add(folder);
        s.folderTree.Set(folder.id, f < 20 ? CString() : Id("folder", f % 20));
    }
    for (int i = 0; i < subjects; ++i) {
        ItemRecord item;
        item.id = Id("subject", i);
        item.label = Id("Label ", i);
        item.values.Set(CString("last"), Variant(Id("Name", i)));
        item.values.Set(CString("first"), Variant(CString("Ann")));
        s.items.Add(item);
        const CString folder = Id("folder", i % folders);
        s.itemFolders.AddLink(folder, item.id);
        s.itemHomes.Set(item.id, folder);
        if (i % 2 == 0)
            s.relationships.Set(item.id, Id("folder", (i + 1) % folders), CString("pupil"));
    }
    store.AddFolder(CString(), CString("Office"), CDetailsValues());
    return store.SaveJob() && store.CloseJob();
}

// The bytes of the "@Details" tree's streams.
qint64 DetailsBytes(const CString &file)
{
    ComPtr<IStorage> root, details;
    if (FAILED(StgOpenStorage(file, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, root.put())) ||
        FAILED(root->OpenStorage(CString("@Details"), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                 details.put())))
        return 0;
    qint64 total = 0;
    std::function<void(IStorage *)> walk = [&](IStorage *storage) {
        ComPtr<IEnumSTATSTG> entries;
        if (FAILED(storage->EnumElements(0, nullptr, 0, entries.put())))
            return;
        STATSTG stat{};
        while (entries->Next(1, &stat, nullptr) == S_OK) {
            if (stat.type == STGTY_STREAM) {
                total += qint64(stat.cbSize.QuadPart);
            } else if (stat.type == STGTY_STORAGE) {
                ComPtr<IStorage> child;
                if (SUCCEEDED(storage->OpenStorage(CString(stat.pwcsName), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                                   nullptr, 0, child.put())))
                    walk(child.get());
            }
        }
    };
    walk(details.get());
    return total;
}

double PlainWrite(const QString &path, qint64 bytes)
{
    const QByteArray block(1 << 16, 'x');
    const auto t = Clock::now();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    for (qint64 done = 0; done < bytes; done += block.size())
        file.write(block.constData(), qMin<qint64>(block.size(), bytes - done));
    file.flush();
    ::fsync(file.handle());
    file.close();
    return Seconds(t);
}

void DetailsReadAndWrite(benchmark::State &state)
{
    EnsureApplication();
    QTemporaryDir dir;
    const CString file(dir.filePath("large.gqv"));
    const int subjects = SubjectCount();
    if (!MakeLargeJob(file, subjects)) {
        state.SkipWithError("job not made");
        return;
    }
    const qint64 detailsBytes = DetailsBytes(file);
    CTheDocument document(2);
    CTheDocumentImpl &store = *document.GetImplementation();
    double open = 0, save = 0, plain = 0;
    long long written = 0;
    int n = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        if (!store.OpenJob(file, 0) || store.GetFolders().size() != subjects / 10 + 1) {
            state.SkipWithError("not opened whole");
            return;
        }
        open += Seconds(t);
        store.SetFolderName(store.GetFolders().first(), Id("Renamed ", n++));
        const long long before = BytesWritten();
        t = Clock::now();
        store.SaveJob();
        save += Seconds(t);
        written += BytesWritten() - before;
        store.CloseJob();
        plain += PlainWrite(dir.filePath("plain.bin"), detailsBytes);
    }
    const double iterations = double(state.iterations());
    state.counters["open_ms"] = open / iterations * 1e3;
    state.counters["save_ms"] = save / iterations * 1e3;
    state.counters["open_vs_plain"] = open / plain;
    state.counters["save_vs_plain"] = save / plain;
    state.counters["details_bytes"] = double(detailsBytes);
    state.counters["saved_bytes"] = double(written) / iterations;
    state.counters["saved_vs_details"] = double(written) / iterations / double(detailsBytes);
}
BENCHMARK(DetailsReadAndWrite)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
