// The sheet page of images over a job of n images (a series of sizes) on a form of 120 blocks:
//  - DraftCells: preparing the draft cells of the first sheet (120 cells) against reducing the same
//    120 pictures to the draft budget alone, in the same run (`vs_reduce`, goal: at most 1.3);
//  - Distribute: making the page (ordering the images by number and spreading them over the
//    sheets) against asking the job for the n image numbers alone (`vs_numbers`, goal: at most 1.5
//    at 2,000).
// The item design is a template file in a temporary folder removed afterwards.
#include "controls/options/options.h"
#include "document/document.h"
#include "imaging/include/hvz/imaging.h"
#include "packs/sheets/sheetpageimages.h"
#include "teststore.h"
#include "templates/designfile.h"
#include "templates/designs.h"
#include "templates/designtemplate.h"

#include "bench/benchsupport.h"
#include "platform/com/comclasses.h"
#include "platform/com/variant.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kInches = 3;
constexpr SHORT kAcross = 12;
constexpr SHORT kDown = 10;
// Distinct pictures the images share, and their size in pixels.
constexpr int kPictures = 8;
constexpr int kPictureWidth = 600;
constexpr int kPictureHeight = 400;

// Images numbered from 1 (in reverse list order), each with one of the shared pictures.
class SheetStore : public TestStoreBase {
public:
    using TestStoreBase::TestStoreBase;
    bool IsOpen() override { return true; }
    CDesigns *GetDesigns() override { return designs; }
    int GetImageNumber(const CString &imageId) override { return numbers.at(imageId); }
    bool ImageExists(const CString &imageId) override { return numbers.count(imageId) != 0; }
    PictureSize GetImagePictureSize(const CString &, bool) override { return {kPictureWidth, kPictureHeight}; }
    IBitmapPtr GetImagePicture(const CString &imageId, int) override
    {
        return pictures[size_t(numbers.at(imageId) % kPictures)];
    }
    IBitmapPtr GetImageMaskPicture(const CString &, int) override { return {}; }
    bool IsImageBackgroundOn(const CString &) override { return false; }
    int GetImageType(const CString &) override { return 0; }
    CImageCropScale GetImageCropScale(const CString &, const CString &) override { return {}; }
    // The cells' field lookups: no folders and no details.
    CString GetImageFolder(const CString &) override { return {}; }
    CDetailsValues GetImageDetails(const CString &) override { return {}; }
    DetailLevels &GetDetailFieldSet() override { return detailLevels; }
    CDetailsValues GetJobDetails() override { return {}; }

    CDesigns *designs = nullptr;
    std::map<CString, int, IdLess> numbers;
    std::vector<IBitmapPtr> pictures;
    DetailLevels detailLevels;
};

void writeItemDesign(const QString &path)
{
    const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(1);
    const ComPtr<IImageItems> items = design->GetImage(false);
    ComPtr<IImage> page;
    items.query(page);
    const PageSize size{kInches, 1.5, 1, 0};
    page->SetSize(&size);
    ComPtr<IUnknown> unknown;
    CoCreateInstance(CLSID_HoleItem, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(unknown.put()));
    OleRun(unknown.get());
    ComPtr<IImage> hole;
    unknown.query(hole);
    const hvzImage::THvzFrame frame{2, 0.5, 0.5, 0.9, 0.9, 0};
    items->Add(Variant(CString("hole")), u"hole", &frame, nullptr, hole.get());
    ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(path)));
    design->SaveContents(storage.get());
    CommitDesignStorage(storage.get());
}

// A job of `count` images over the item design, for the body.
template <class Body> void withJob(int count, Body body)
{
    RegisterImagingClasses();
    QTemporaryDir dir;
    writeItemDesign(dir.filePath("Item.tgt"));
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
            2, {[](CTheDocument *owner) { return std::make_unique<SheetStore>(owner); }, {}});
        {
            CTheDocument document(2);
            auto *store = static_cast<SheetStore *>(document.GetImplementation().data());
            store->designs = designs.get();
            auto ids = std::make_shared<IdList>();
            for (int i = 0; i < count; ++i) {
                const CString id(QStringLiteral("img%1").arg(i));
                ids->push_back(id);
                store->numbers[id] = count - i;
            }
            for (int i = 0; i < kPictures; ++i) {
                ComPtr<IBitmap> picture;
                CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                 reinterpret_cast<void **>(picture.put()));
                picture->Create(kPictureWidth, kPictureHeight, 24, 0);
                store->pictures.push_back(picture);
            }
            CSheetDesigns designsRecord;
            designsRecord.Item = "item";
            designsRecord.Design.FormUnits = kInches;
            designsRecord.Design.FormNoAcross = kAcross;
            designsRecord.Design.FormNoDown = kDown;
            body(document, *store, std::shared_ptr<const IdList>(ids), designsRecord);
        }
        CTheDocument::RegisterStoreKind(2, previous);
    }
    for (int i = 0; i < 2; ++i)
        TemplateFilePaths[i] = savedFolders[i];
}

// The peer: the same pictures reduced to the same budget. The reduced pictures are kept until the
// clock stops, as the page keeps its cells.
double reduceAlone(SheetStore &store, const IdList &part, LONG budget)
{
    std::vector<ComPtr<IBitmap>> kept;
    kept.reserve(size_t(part.size()));
    const auto start = bench::Clock::now();
    for (const CString &id : part) {
        ComPtr<IBitmap> reduced;
        CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(), reinterpret_cast<void **>(reduced.put()));
        reduced->CopyFrom(store.GetImagePicture(id, 4).get());
        reduced->ReduceToPixels(budget, 24);
        kept.push_back(std::move(reduced));
    }
    return bench::Seconds(start);
}

void DraftCells(benchmark::State &state)
{
    withJob(int(state.range(0)), [&](CTheDocument &document, SheetStore &store, std::shared_ptr<const IdList> ids,
                                     const CSheetDesigns &designs) {
        const auto preparedPage = [&] {
            auto page = std::make_unique<CSheetPageImages>(&document, CString(), ids, designs);
            page->SelectVariant(0);
            page->GetComposition(0);
            return page;
        };
        // One untimed round of both first: the reductions the component keeps for a picture are made
        // once per run, and the clock should find them made for either side.
        {
            const auto page = preparedPage();
            reduceAlone(store, page->GetParts().front(), page->GetDraftBudget());
            page->FinishPreparation();
        }
        double cellsTime = 0, reduceTime = 0;
        bool peerFirst = false;
        for (auto _ : state) {
            const auto prepared = preparedPage();
            CSheetPageImages &page = *prepared;
            // Whichever runs second finds the pictures warm: the two take turns.
            if (peerFirst)
                reduceTime += reduceAlone(store, page.GetParts().front(), page.GetDraftBudget());
            const auto start = bench::Clock::now();
            page.FinishPreparation();
            const double runTime = bench::Seconds(start);
            if (!peerFirst)
                reduceTime += reduceAlone(store, page.GetParts().front(), page.GetDraftBudget());
            peerFirst = !peerFirst;
            state.SetIterationTime(runTime);
            cellsTime += runTime;
        }
        state.counters["vs_reduce"] = cellsTime / reduceTime;
    });
}

void Distribute(benchmark::State &state)
{
    withJob(int(state.range(0)),
            [&](CTheDocument &document, SheetStore &, std::shared_ptr<const IdList> ids, const CSheetDesigns &designs) {
                double pageTime = 0, numbersTime = 0;
                for (auto _ : state) {
                    auto start = bench::Clock::now();
                    CSheetPageImages page(&document, CString(), ids, designs);
                    const double runTime = bench::Seconds(start);
                    benchmark::DoNotOptimize(page.GetParts().size());

                    start = bench::Clock::now();
                    int sum = 0;
                    for (const CString &id : *ids)
                        sum += document.GetImageNumber(id);
                    numbersTime += bench::Seconds(start);
                    benchmark::DoNotOptimize(sum);
                    state.SetIterationTime(runTime);
                    pageTime += runTime;
                }
                state.counters["vs_numbers"] = pageTime / numbersTime;
            });
}

} // namespace

BENCHMARK(DraftCells)->Arg(200)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Distribute)->Arg(200)->Arg(2000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
