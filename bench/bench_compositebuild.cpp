// Building a composite page's composition on a job file. The mode-0 composition of a page whose
// arrangements are done, against cloning the block design once per subject plus one parse of the
// page design (the copies and the walk the build cannot do without); goal build_vs_clones at most 2.
// A request that does not wait while the solve is held, against PrepareComposition alone; goal
// request_vs_prepare at most 1.1 (it never waits). Reported: the time of one pass and the ratios.
// Sizes: 100, 250 and 500 subjects in one folder, each with a small picture.
#include "bench/benchdesignshost.h"
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "composite/compositepage.h"
#include "document/document.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/comclasses.h"
#include "render/renderitems.h"
#include "templates/designfile.h"
#include "templates/designtemplate.h"
#include "tests/filestore/noisepicture.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kPageTemplate = 5;
constexpr int kBlockTemplate = 6;
constexpr int kPictureSide = 32;
constexpr RECT kWholeDesign{0, 0, 1, 1};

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

void WriteDesign(const QString &path, int type, const PageSize &size, const hvzImage::THvzFrame &frame,
                 const ComPtr<IImage> &item)
{
    const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(type);
    const ComPtr<IImageItems> items = design->GetImage(false);
    ComPtr<IImage> image;
    items.query(image);
    image->SetSize(&size);
    items->Add(Variant(CString("item")), u"item", &frame, nullptr, item.get());
    ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(path)));
    design->SaveContents(storage.get());
    CommitDesignStorage(storage.get());
}

// A solve held until the benchmark lets it go (or the page cancels it).
struct HeldSolve {
    std::atomic<bool> open{false};
    CArrangement::SolveFunction function()
    {
        return [this](const CArrangement::REQUEST &request, std::vector<CArrangement::PLACEMENT> &placements,
                      const std::function<bool()> &cancelled) -> std::pair<bool, CString> {
            while (!open.load()) {
                if (cancelled())
                    return {false, CString()};
                std::this_thread::yield();
            }
            return CArrangement::Solve(request, placements, [] { return false; });
        };
    }
};

struct Job {
    explicit Job(int count)
    {
        bench::StartJobFileApplication("bench_compositebuild");
        RegisterImagingClasses();
        for (FolderList &paths : TemplateFilePaths)
            paths.clear();
        const auto area = Make<IImage>(CLSID_CompositeArea);
        const Variant kind{CString("block")};
        area->SetProperty(u"area-kind", &kind);
        WriteDesign(templates.filePath("page.tgt"), kPageTemplate, {4, 400, 300, 0}, {4, 200, 150, 380, 280, 0}, area);
        WriteDesign(templates.filePath("block.tgt"), kBlockTemplate, {4, 20, 30, 0}, {4, 10, 12, 18, 22, 0},
                    Make<IImage>(CLSID_HoleItem));
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        made = document->CreateJob(CString(dir.filePath("composite.gqv")), 0, {}, false);
        if (!made)
            return;
        const CString room = document->AddFolder(CString(), CString("Room"), CDetailsValues());
        for (int i = 0; i < count; ++i) {
            const CString subject = document->AddItem(room, Text("S", i), CDetailsValues());
            ImageSource source;
            source.picture = gqvtest::MakeNoisePicture(kPictureSide, kPictureSide);
            document->GetImplementation()->StoreImageAt(-2, i + 1, source, 0, {});
            document->MatchImageToItem(i + 1, subject);
        }
        CItemsSet objects;
        objects.includedFolders.push_back(room);
        CCompositeVersions versions;
        versions.First.Designs.PageLayout = CString("page");
        versions.First.Designs.BlockLayout = CString("block");
        key = (*document)->CreateCompositePage({CString("Class"), CString()}, objects, versions);
    }

    std::unique_ptr<CCompositePage> NewPage(CArrangement::SolveFunction solve = nullptr)
    {
        return std::make_unique<CCompositePage>(document.get(), std::make_pair(key, CString()), CString(),
                                                std::move(solve));
    }

    QTemporaryDir dir;
    QTemporaryDir templates;
    BenchDesignsHost host{templates.path()};
    std::unique_ptr<CTheDocument> document;
    bool made = false;
    CString key;
};

void BuildComposition(benchmark::State &state)
{
    const int count = int(state.range(0));
    Job job(count);
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    double ours = 0, peer = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::unique_ptr<CCompositePage> page = job.NewPage();
        page->PrepareLayout(true);
        page->WaitForArrangements();
        const ComPtr<IImage> block = page->GetBlockDesign(false);
        const ComPtr<IImage> design = page->GetPageDesign(true, 0, false);
        state.ResumeTiming();
        auto t = Clock::now();
        const ComPtr<IImage> built = page->GetComposition(0);
        ours += Seconds(t);
        t = Clock::now();
        for (int i = 0; i < count; ++i) {
            ComPtr<IImage> copy;
            block->Clone(copy.put());
        }
        const ComPtr<IImageRender> parts = CreateImageRenderItem(design.get(), kWholeDesign);
        peer += Seconds(t);
        if (!built || page->GetModeState(0).placedSubjects.size() != size_t(count)) {
            state.SkipWithError("the composition was not built");
            return;
        }
    }
    state.counters["pass_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["build_vs_clones"] = ours / peer;
}
BENCHMARK(BuildComposition)->Arg(100)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

void RequestWithoutWaiting(benchmark::State &state)
{
    Job job(int(state.range(0)));
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    double ours = 0, peer = 0;
    for (auto _ : state) {
        state.PauseTiming();
        HeldSolve held;
        const std::unique_ptr<CCompositePage> page = job.NewPage(held.function());
        page->PrepareLayout(true);
        // Both sides find the designs loaded: the first preparation reads them from the templates.
        CompositionState warm, alone;
        page->PrepareComposition(warm, page.get(), CCompositePage::PlainBuild);
        state.ResumeTiming();
        auto t = Clock::now();
        const ComPtr<IImage> prepared = page->RequestComposition(page->GetModeState(0), false);
        ours += Seconds(t);
        t = Clock::now();
        page->PrepareComposition(alone, page.get(), CCompositePage::PlainBuild);
        peer += Seconds(t);
        if (!prepared || page->GetModeState(0).buildState != CompositionState::Prepared) {
            state.SkipWithError("the request waited or failed");
            return;
        }
    }
    state.counters["pass_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["request_vs_prepare"] = ours / peer;
}
BENCHMARK(RequestWithoutWaiting)->Arg(100)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
