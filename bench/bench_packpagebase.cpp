// The images used by a run of pack pages: n pages (a series of sizes) sharing 20 identities, 100 per
// identity at 2,000, collected into one set with one visited set, against the same collection over
// the 20 distinct pages alone in the same run (`vs_distinct`, goal: at most 1.5 at 2,000), and the
// share of the run that computing the pages' identities alone takes (`digests_share`). The layout,
// a template file of twelve holes in a temporary folder removed afterwards, is filled once per
// identity in the ids-only pass.
#include "controls/options/options.h"
#include "document/document.h"
#include "imaging/include/hvz/imaging.h"
#include "packs/packpages/packpagebase.h"
#include "teststore.h"
#include "templates/designfile.h"
#include "templates/designs.h"
#include "templates/designtemplate.h"

#include "bench/benchsupport.h"
#include "platform/com/comclasses.h"
#include "platform/com/variant.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kIdentities = 20;
constexpr int kInches = 3;
constexpr int kHoles = 12;

CString numbered(const char *prefix, int n)
{
    return CString(QStringLiteral("%1%2").arg(prefix).arg(n));
}

// Queue entries of one layout, and the catalogue of a template holder over the folder.
class PagesStore : public TestStoreBase {
public:
    using TestStoreBase::TestStoreBase;
    bool IsOpen() override { return true; }
    CQueueEntry GetQueueEntry(const CString &pageKey) override
    {
        CQueueEntry entry;
        entry.key = pageKey;
        entry.layout = "Layout";
        return entry;
    }
    CPacks &GetPacks() override { return designs->GetPacks(); }
    CDesigns *GetDesigns() override { return designs; }
    bool ImageExists(const CString &) override { return false; }
    PictureSize GetImagePictureSize(const CString &, bool) override { return {30, 20}; }

    CDesigns *designs = nullptr;
};

// A page whose identity is its entry key and image, noting one further image in the ids-only pass.
class BenchPage : public CPackPage_ {
public:
    BenchPage(CTheDocument *document, const CString &key, int n) : CPackPage_(document, key, 0)
    {
        ImageID = numbered("img", n);
        m_noted = numbered("extra", n);
    }
    void FeedIdentity(DigestFeed &feed) override
    {
        FeedBaseFields(feed);
        feed.Text(ImageID);
    }
    std::set<INT32> GetPageTypes() override { return {1}; }
    bool GetItemValue(const ItemProperties *, const CString *, const CString &, UINT32, VARIANT *, int kind) override
    {
        if (kind == 1 && CurrentImage && CurrentImage->idsOnly)
            RenderObjectImageAt(*CurrentImage, m_noted, CString(), CString());
        return false;
    }

private:
    CString m_noted;
};

void writeLayout(const QString &path)
{
    const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(0);
    const ComPtr<IImageItems> items = design->GetImage(false);
    ComPtr<IImage> page;
    items.query(page);
    const PageSize size{kInches, 10, 8, 0};
    page->SetSize(&size);
    // A pack of a large print, two medium ones and wallets: twelve holes on a 4 x 3 grid.
    for (int i = 0; i < kHoles; ++i) {
        ComPtr<IUnknown> unknown;
        CoCreateInstance(CLSID_HoleItem, nullptr, CLSCTX_ALL, IUnknown::iid(),
                         reinterpret_cast<void **>(unknown.put()));
        OleRun(unknown.get());
        ComPtr<IImage> hole;
        unknown.query(hole);
        const hvzImage::THvzFrame frame{2, (i % 4 + 0.5) / 4, (i / 4 + 0.5) / 3, 0.2, 0.3, 0};
        const CString name = numbered("hole", i);
        items->Add(Variant(name), name.GetString(), &frame, nullptr, hole.get());
    }
    ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(path)));
    design->SaveContents(storage.get());
    CommitDesignStorage(storage.get());
}

void CollectUsedImages(benchmark::State &state)
{
    RegisterImagingClasses();
    const int count = int(state.range(0));
    QTemporaryDir dir;
    writeLayout(dir.filePath("Layout.tgt"));
    FolderList savedFolders[2];
    for (int i = 0; i < 2; ++i) {
        savedFolders[i] = TemplateFilePaths[i];
        TemplateFilePaths[i].clear();
    }
    {
        auto designs = std::make_unique<CDesigns>([](uintptr_t) {});
        designs->MakeWatcher();
        designs->SetSourceFolder(CString(dir.path()));
        const auto previous = CTheDocument::RegisterStoreKind(
            2, {[](CTheDocument *owner) { return std::make_unique<PagesStore>(owner); }, {}});
        {
            CTheDocument document(2);
            static_cast<PagesStore *>(document.GetImplementation().data())->designs = designs.get();
            std::vector<std::unique_ptr<BenchPage>> pages, distinct;
            for (int i = 0; i < count; ++i)
                pages.push_back(
                    std::make_unique<BenchPage>(&document, numbered("k", i % kIdentities), i % kIdentities));
            for (int i = 0; i < kIdentities; ++i)
                distinct.push_back(std::make_unique<BenchPage>(&document, numbered("k", i), i));

            double allTime = 0, distinctTime = 0, digestTime = 0;
            for (auto _ : state) {
                auto start = bench::Clock::now();
                ImageKeySet images;
                CPage::VisitedPages visited;
                for (const auto &page : pages)
                    page->CollectUsedImages(images, visited);
                const double runTime = bench::Seconds(start);
                benchmark::DoNotOptimize(images.size());

                start = bench::Clock::now();
                ImageKeySet peerImages;
                CPage::VisitedPages peerVisited;
                for (const auto &page : distinct)
                    page->CollectUsedImages(peerImages, peerVisited);
                const double peerTime = bench::Seconds(start);
                benchmark::DoNotOptimize(peerImages.size());

                start = bench::Clock::now();
                for (const auto &page : pages)
                    benchmark::DoNotOptimize(page->GetDigest());
                digestTime += bench::Seconds(start);

                if (images != peerImages)
                    state.SkipWithError("the run's images differ from the distinct pages' images");
                state.SetIterationTime(runTime);
                allTime += runTime;
                distinctTime += peerTime;
            }
            state.counters["vs_distinct"] = allTime / distinctTime;
            state.counters["digests_share"] = digestTime / allTime;
        }
        CTheDocument::RegisterStoreKind(2, previous);
    }
    for (int i = 0; i < 2; ++i)
        TemplateFilePaths[i] = savedFolders[i];
}

} // namespace

BENCHMARK(CollectUsedImages)->Arg(200)->Arg(2000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
