// The group page and the group names export on a job file.
// GroupComposition: building the final (mode 2) composition of a group page (a photograph and a
// names item of rows × names, each name a subject's) against drawing that composition at 300 dpi
// (RenderPageToDevice); goal build_vs_draw at most 0.1. Sizes: 2 × 5, 4 × 10 and 8 × 15 names.
// GroupNamesExport: exporting that many groups of 4 × 10 names into a text file against writing
// the same text with QTextStream alone, each replacing its file through a synced save file; goal
// export_vs_stream at most 2. Sizes: 100, 250 and 500 groups. Reported: the time of one pass and
// the ratio, and lookups_vs_stream: fetching each named subject's values alone (one call of the
// store's one-subject operation per place, the least the export must ask of the store) against the
// same peer. Everything written is deleted.
#include "bench/benchdesignshost.h"
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "groups/names/groupnamesexport.h"
#include "groups/page/grouppage.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/names.h"
#include "platform/com/comclasses.h"
#include "render/devices/renderbitmap.h"
#include "templates/designfile.h"
#include "templates/designs.h"
#include "templates/designtemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kGroupTemplate = 4;
constexpr int kDotsPerInch = 300;
constexpr double kMillimetresPerInch = 25.4;
const PageSize kDesignSize{4, 250, 200, 0};

CString Text(const char *prefix, int n)
{
    return CString((prefix + std::to_string(n)).c_str());
}

template <class I> ComPtr<I> Make(REFCLSID clsid)
{
    ComPtr<IUnknown> unknown;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(unknown.put()));
    OleRun(unknown.get());
    ComPtr<I> result;
    unknown.query(result);
    return result;
}

// A group design: the photograph above, the names item below.
void WriteGroupDesign(const QString &path)
{
    const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(kGroupTemplate);
    const ComPtr<IImageItems> items = design->GetImage(false);
    ComPtr<IImage> image;
    items.query(image);
    image->SetSize(&kDesignSize);
    const hvzImage::THvzFrame photo{2, 0.5, 0.35, 0.9, 0.6, 0};
    items->Add(Variant(u"photo"), u"photo", &photo, nullptr, Make<IImage>(CLSID_HoleItem).get());
    const hvzImage::THvzFrame names{2, 0.5, 0.83, 0.9, 0.3, 0};
    items->Add(Variant(u"names"), u"names", &names, nullptr, Make<IImage>(CLSID_NamesItem).get());
    ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(path)));
    design->SaveContents(storage.get());
    CommitDesignStorage(storage.get());
}

struct Job {
    Job()
    {
        bench::StartJobFileApplication("bench_grouppage");
        RegisterImagingClasses();
        for (FolderList &paths : TemplateFilePaths)
            paths.clear();
        WriteGroupDesign(templates.filePath("class.tgt"));
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        made = document->CreateJob(CString(dir.filePath("groups.gqv")), 0, {}, false);
        if (!made)
            return;
        CDetailsFields fields;
        for (const char *name : {"First", "Last"}) {
            CDetailsField field;
            field.id = CString("id-") + CString(name);
            field.name = CString(name);
            field.special = name[0] == 'F' ? SpecialFirstName : SpecialLastName;
            fields.Add(field);
        }
        document->SetItemDetailFields(fields);
        const ComPtr<IBitmap> picture = Make<IBitmap>(CLSID_Bitmap);
        picture->Create(1800, 1200, 24, 0);
        photo = document->InsertImage(-2, -1, ImageSource(picture.get()));
    }

    // A folder with a group of rows × names of its own subjects.
    CString addGroup(int number, int rows, int names)
    {
        const CString folder = document->AddFolder(CString(), Text("Class ", number), CDetailsValues());
        CGroupNames list;
        list.Clear();
        for (int r = 0; r < rows; ++r) {
            const UINT row = list.AddRow(Text("Row ", r), 0);
            for (int n = 0; n < names; ++n) {
                CGroupNames::POSITION place;
                place.Type = CGroupNames::POSITION::TypeSubject;
                place.SubjectKey = document->AddItem(folder, Text("S", n),
                                                     CDetailsValues()
                                                         .With(CString("id-First"), Variant(Text("First", n)))
                                                         .With(CString("id-Last"), Variant(Text("Last", r))));
                list.AddPosition(row, place);
            }
        }
        CGroupVersions versions;
        versions.base.PageLayout = CString("class");
        CGroupImages images;
        images.Insert(0, {photo, CString(), CString()});
        const CString key =
            document->CreateGroupPage(folder, {Text("Group ", number), CString()}, versions, CGroupCopies(), images);
        document->SetGroupPageRow(key, list);
        folders.push_back(folder);
        return key;
    }

    QTemporaryDir dir;
    QTemporaryDir templates;
    BenchDesignsHost host{templates.path()};
    std::unique_ptr<CTheDocument> document;
    bool made = false;
    CString photo;
    IdList folders;
};

void GroupComposition(benchmark::State &state)
{
    Job job;
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    const CString key = job.addGroup(0, int(state.range(0)), int(state.range(1)));
    const int width = int(kDesignSize.width / kMillimetresPerInch * kDotsPerInch);
    const int height = int(kDesignSize.height / kMillimetresPerInch * kDotsPerInch);
    double build = 0, draw = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        CGroupPage page(job.document.get(), {key, 0}, CString());
        const ComPtr<IImage> composition = page.GetComposition(2);
        build += Seconds(t);
        if (!composition) {
            state.SkipWithError("no composition");
            return;
        }
        t = Clock::now();
        const ComPtr<IBitmap> drawn = RenderPageToDevice(job.document.get(), composition.get(), width, height);
        draw += Seconds(t);
        benchmark::DoNotOptimize(drawn.get());
    }
    state.counters["build_ms"] = build / double(state.iterations()) * 1e3;
    state.counters["build_vs_draw"] = build / draw;
}
BENCHMARK(GroupComposition)->Args({2, 5})->Args({4, 10})->Args({8, 15})->Unit(benchmark::kMillisecond);

// Fetches the values of every subject the folders' groups name, as the export must.
void FetchNamedSubjects(CTheDocument &document, const IdList &folders)
{
    for (const CString &folder : folders) {
        const CGroupNames rows = document.GetGroupPageNames(document.GetFolderGroupPage(folder));
        for (UINT row = 0; row < rows.GetRowCount(); ++row)
            for (const CGroupNames::POSITION &place : rows.GetRow(row).Positions) {
                const CDetailsValues values = document.GetItemDetails(place.SubjectKey);
                benchmark::DoNotOptimize(values);
            }
    }
}

void GroupNamesExport(benchmark::State &state)
{
    Job job;
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    for (int i = 0; i < state.range(0); ++i)
        job.addGroup(i, 4, 10);
    const QString path = job.dir.filePath("names.txt");
    const QString peerPath = job.dir.filePath("peer.txt");
    double ours = 0, peer = 0, fetch = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        ExportGroupNamesFile(*job.document, path, job.folders, CString());
        ours += Seconds(t);
        t = Clock::now();
        FetchNamedSubjects(*job.document, job.folders);
        fetch += Seconds(t);
        QFile written(path);
        written.open(QIODevice::ReadOnly);
        QString text = QString::fromUtf8(written.readAll());
        // The stream writes its own byte order mark, as the export's does.
        if (text.startsWith(QChar::ByteOrderMark))
            text.remove(0, 1);
        // The peer replaces its file as the export does: a save file, synced and renamed.
        t = Clock::now();
        QSaveFile file(peerPath);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream stream(&file);
        stream.setCodec(QTextCodec::codecForName("UTF-8"));
        stream.setGenerateByteOrderMark(true);
        stream << text;
        stream.flush();
        if (!file.commit()) {
            state.SkipWithError("peer not written");
            return;
        }
        peer += Seconds(t);
        if (QFileInfo(peerPath).size() != QFileInfo(path).size()) {
            state.SkipWithError("the peer wrote other bytes than the export");
            return;
        }
    }
    QFile::remove(path);
    QFile::remove(peerPath);
    state.counters["export_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["export_vs_stream"] = ours / peer;
    state.counters["lookups_vs_stream"] = fetch / peer;
}
BENCHMARK(GroupNamesExport)->Arg(100)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
