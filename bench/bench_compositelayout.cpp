// The composite page's layout pass and progressive fill on a job file. PrepareLayout of a page of
// four grouped block areas (its solves answered at once) against SortItemIds of the same subjects;
// goal layout_vs_sort at most 2. Filling every subject with FillStep against loading and reducing
// the same pictures directly; goal fill_vs_reduce at most 1.2, and the pixels the reduced pictures
// hold (pixels_vs_budget) at most 1 of the subjects times the budget. Reported: the time of one
// pass and the ratios. Sizes: 100, 250 and 500 subjects in four folders, each with a 320 x 240 picture
// (reduced at 250 and 500 subjects).
#include "bench/benchdesignshost.h"
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "composite/compositepage.h"
#include "document/document.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "templates/designfile.h"
#include "templates/designtemplate.h"
#include "tests/filestore/noisepicture.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kGroups = 4;
constexpr int kPageTemplate = 5;
constexpr int kBlockTemplate = 6;
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;
constexpr int kReducedPicture = 4;
constexpr LONG kReducedBits = 24;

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

// A design of the kind whose items are made by `item` (index -> object) at their frames.
template <class MakeItem>
void WriteDesign(const QString &path, int type, const PageSize &size, const std::vector<hvzImage::THvzFrame> &frames,
                 MakeItem item)
{
    const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(type);
    const ComPtr<IImageItems> items = design->GetImage(false);
    ComPtr<IImage> image;
    items.query(image);
    image->SetSize(&size);
    for (size_t i = 0; i < frames.size(); ++i) {
        const CString name = Text("item", int(i));
        items->Add(Variant(name), name.GetString(), &frames[i], nullptr, item(int(i)).get());
    }
    ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(path)));
    design->SaveContents(storage.get());
    CommitDesignStorage(storage.get());
}

struct Job {
    explicit Job(int count)
    {
        bench::StartJobFileApplication("bench_compositelayout");
        RegisterImagingClasses();
        for (FolderList &paths : TemplateFilePaths)
            paths.clear();
        // Four block areas side by side, each for the subjects of one folder.
        std::vector<hvzImage::THvzFrame> areas;
        for (int g = 0; g < kGroups; ++g)
            areas.push_back({4, 50 + 100.0 * g, 150, 90, 280, 0});
        WriteDesign(templates.filePath("page.tgt"), kPageTemplate, {4, 400, 300, 0}, areas, [](int g) {
            const auto area = Make<IImage>(CLSID_CompositeArea);
            const Variant kind{CString("block")}, grouping{Text("G", g)};
            area->SetProperty(u"area-kind", &kind);
            area->SetProperty(u"Grouping", &grouping);
            return area;
        });
        WriteDesign(templates.filePath("block.tgt"), kBlockTemplate, {4, 20, 30, 0}, {{4, 10, 12, 18, 22, 0}},
                    [](int) { return Make<IImage>(CLSID_HoleItem); });
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        made = document->CreateJob(CString(dir.filePath("composite.gqv")), 0, {}, false);
        if (!made)
            return;
        CItemsSet objects;
        std::vector<CString> folders;
        for (int g = 0; g < kGroups; ++g) {
            folders.push_back(document->AddFolder(CString(), Text("G", g), CDetailsValues()));
            objects.includedFolders.push_back(folders.back());
        }
        for (int i = 0; i < count; ++i) {
            const CString subject = document->AddItem(folders[size_t(i % kGroups)], Text("S", i), CDetailsValues());
            ImageSource source;
            source.picture = gqvtest::MakeNoisePicture(kPictureWidth, kPictureHeight);
            images.push_back(document->GetImplementation()->StoreImageAt(-2, i + 1, source, 0, {}));
            document->MatchImageToItem(i + 1, subject);
            subjects.insert(subject);
        }
        CCompositeVersions versions;
        versions.First.Designs.PageLayout = CString("page");
        versions.First.Designs.BlockLayout = CString("block");
        key = document->CreateCompositePage({CString("Class"), CString()}, objects, versions);
    }

    // A new page whose arrangements answer at once: the pass is measured, not the solver.
    std::unique_ptr<CCompositePage> NewPage()
    {
        return std::make_unique<CCompositePage>(
            document.get(), std::make_pair(key, CString()), CString(),
            [](const CArrangement::REQUEST &, std::vector<CArrangement::PLACEMENT> &, const std::function<bool()> &) {
                return std::make_pair(false, CString());
            });
    }

    QTemporaryDir dir;
    QTemporaryDir templates;
    BenchDesignsHost host{templates.path()};
    std::unique_ptr<CTheDocument> document;
    bool made = false;
    CString key;
    CIdSet subjects;
    std::vector<CString> images;
};

void PrepareLayout(benchmark::State &state)
{
    Job job(int(state.range(0)));
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    const std::unique_ptr<CCompositePage> page = job.NewPage();
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        const bool laidOut = page->PrepareLayout(false);
        ours += Seconds(t);
        // The next pass would first wait for this one's workers to be scheduled at all, which on a
        // busy machine takes longer than the pass: that wait is left out.
        page->WaitForArrangements();
        t = Clock::now();
        const IdList sorted = job.document->SortItemIds(job.subjects, CItemsSort());
        peer += Seconds(t);
        if (!laidOut || page->GetBlockSubjects(false).size() != sorted.size()) {
            state.SkipWithError("the page was not laid out");
            return;
        }
    }
    state.counters["pass_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["layout_vs_sort"] = ours / peer;
}
BENCHMARK(PrepareLayout)->Arg(100)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

LONG HeldPixels(const CCompositePage::SubjectHolders &holders)
{
    LONG pixels = 0;
    for (const auto &[pair, holder] : holders.area) {
        ComPtr<IImage> shown;
        holder->GetPicture(shown.put());
        ComPtr<IImageHolder> imageHolder;
        ComPtr<IBitmap> picture;
        if (!shown || FAILED(shown.query(imageHolder)) || FAILED(imageHolder->GetImage(picture.put())) || !picture)
            continue;
        LONG width = 0, height = 0;
        picture->GetWidth(&width);
        picture->GetHeight(&height);
        pixels += width * height;
    }
    return pixels;
}

void FillSteps(benchmark::State &state)
{
    Job job(int(state.range(0)));
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    double ours = 0, peer = 0, pixelsVsBudget = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::unique_ptr<CCompositePage> page = job.NewPage();
        page->PrepareLayout(false);
        const INT32 budget = page->GetPictureBudget();
        state.ResumeTiming();
        auto t = Clock::now();
        while (page->FillStep(nullptr)) {
        }
        ours += Seconds(t);
        t = Clock::now();
        for (const CString &image : job.images) {
            const IBitmapPtr picture = job.document->GetImagePicture(image, kReducedPicture);
            const auto copy = Make<IBitmap>(CLSID_Bitmap);
            copy->CopyFrom(picture.get());
            copy->ReduceToPixels(budget, kReducedBits);
        }
        peer += Seconds(t);
        state.PauseTiming();
        LONG pixels = 0;
        for (const auto &[subject, holders] : page->GetModeState(0).subjectHolders)
            pixels += HeldPixels(holders);
        pixelsVsBudget = double(pixels) / (double(job.images.size()) * budget);
        state.ResumeTiming();
    }
    state.counters["pass_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["fill_vs_reduce"] = ours / peer;
    state.counters["pixels_vs_budget"] = pixelsVsBudget;
}
BENCHMARK(FillSteps)->Arg(100)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
