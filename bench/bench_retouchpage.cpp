// The "Retouch images" page listing 2,000 retouch requests in 500 orders.
// Goal: a refresh from an empty page and a refresh that finds the same requests each cost a modest
// multiple of the document calls any refresh makes: the retouch list, the allowed orders and
// GetOrder of every order (counters first_refresh_vs_floor and same_refresh_vs_floor). Sizes: 125
// and 500 orders of four requests each. The job file is made in a temporary folder, deleted at the
// end.
// And drawing 100 strip cells whose pictures the job's cache holds (background, frame, hatch,
// picture, flags, lightened caption, labels; 25 cells of a strip, each drawn four times, as the cache
// keeps 32 pictures) against drawing the same pictures alone through the screen device into the same
// rectangles (counter cells_vs_pictures). Sizes: the pictures' bytes (50 KB and 200 KB of 24-bit
// pixels).
#include "controls/options/options.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "filestore/documentgqv.h"
#include "filestore/filestore.h"
#include "foundation/events/events.h"
#include "model/details/detailsvalues.h"
#include "model/orders/order.h"
#include "orders/ordersview.h"
#include "orders/retouch/retouchpage.h"
#include "orders/layoutunits.h"
#include "bench/jobgenerator.h"
#include "foundation/graphics/fitsize.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/graphics/dc.h"
#include "render/colour/icm.h"
#include "render/devices/renderdevice.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>

namespace {

constexpr int kRequestsPerOrder = 4;
constexpr int kSubjects = 200;
constexpr int kRetouchTab = 2;
constexpr int kFileStoreKind = 2;
constexpr int kOpenRequests = 1;
constexpr int kStripCells = 25;
constexpr int kCellDraws = 100;
constexpr int kIndividualImages = -2;
constexpr int kPicturesClass = 4;
const QSize kCell(180, 250);

CString text(const std::string &s)
{
    return CString(s.c_str());
}

// A job file store that answers a fixed retouch list, made anew on every call.
class ListedRetouchStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    // A store builds the list on every call.
    RetouchList GetRetouchList(int) override
    {
        RetouchList fresh;
        fresh.reserve(list.size());
        for (const auto &entry : list)
            fresh.append(entry);
        return fresh;
    }
    static inline RetouchList list;
};

// Subjects, and orders of every source with two items each, each order with its requests.
void fillJob(CTheDocument &document, int orders)
{
    std::vector<CString> subjects;
    const CString folder = document.AddFolder(CString(), CString("Class"), CDetailsValues());
    for (int s = 0; s < kSubjects; ++s)
        subjects.push_back(document.AddItem(folder, text("Subject " + std::to_string(s)), CDetailsValues()));
    ListedRetouchStore::list.clear();
    for (int n = 0; n < orders; ++n) {
        const std::string key = "O" + std::to_string(n);
        COrder order(n % 3, 1, 45000 + n % 365, text(key), CString(), CObjectID());
        for (int i = 0; i < 2; ++i) {
            COrderItem item;
            item.Init(text(key + "-" + std::to_string(i)), order.key, 0, CString(), CString(), CString("P"),
                      CString("P"), CString("Pack"), CString(), CString(), 1);
            order.items.append(item);
        }
        document.ImportOrder(order);
        for (int r = 0; r < kRequestsPerOrder; ++r) {
            CRetouchRequest request;
            request.key = text(std::to_string(n * kRequestsPerOrder + r + 1));
            request.orderKey = order.key;
            request.target = CObjectID(2, subjects[size_t(n * kRequestsPerOrder + r) % subjects.size()]);
            ListedRetouchStore::list.append({CString("job"), request});
        }
    }
}

void BM_RetouchPageRefresh(benchmark::State &state)
{
    bench::app();
    StartFileStore();
    const CTheDocument::StoreKind fileStore = CTheDocument::RegisterStoreKind(
        kFileStoreKind, {[](CTheDocument *owner) { return std::make_unique<ListedRetouchStore>(owner); }, {}});
    QTemporaryDir dir;
    const CString savedPath = GetOptions().FilesPath;
    const int savedFilter = GetOptions().OrdersFilter;
    GetOptions().FilesPath = CString(dir.path() + '/');
    GetOptions().OrdersFilter = 0;
    {
        CTheDocument document(kFileStoreKind);
        if (!document.CreateJob(CString(dir.filePath(QStringLiteral("bench.gqv"))), 0, {}, false)) {
            state.SkipWithError("no job");
            return;
        }
        fillJob(document, int(state.range(0)));
        QWidget window;
        auto *view = new COrdersView(&document);
        view->Create(&window, CRect(0, 0, 800, 600), 0xE900);
        auto *page = static_cast<CRetouchPage *>(view->GetPage(kRetouchTab));

        double first = 0, same = 0, floor = 0;
        for (auto _ : state) {
            document.RaiseEvent(FileCloseEvent());
            auto start = bench::Clock::now();
            document.RaiseEvent(FileOpenEvent());
            first += bench::Seconds(start);

            start = bench::Clock::now();
            page->Refresh();
            same += bench::Seconds(start);

            start = bench::Clock::now();
            int items = document.GetRetouchList(kOpenRequests).size();
            for (const CString &key : document.FindPreOrderOrders())
                items += document.GetOrder(key).items.size();
            floor += bench::Seconds(start);
            benchmark::DoNotOptimize(items);
        }
        if (page->GetGrid()->GetRowCount(false) != 1 + int(state.range(0)) * (1 + kRequestsPerOrder))
            state.SkipWithError("the page shows another number of rows");
        state.counters["first_refresh_vs_floor"] = floor > 0 ? first / floor : 0;
        state.counters["same_refresh_vs_floor"] = floor > 0 ? same / floor : 0;
        view->DestroyWindow();
        document.CloseJob();
    }
    CTheDocument::RegisterStoreKind(kFileStoreKind, fileStore);
    GetOptions().FilesPath = savedPath;
    GetOptions().OrdersFilter = savedFilter;
}
BENCHMARK(BM_RetouchPageRefresh)->Arg(125)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

// A cell's context: a screen-compatible memory context over a bitmap of the cell's size.
struct CellBitmap {
    CellBitmap()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(nullptr, kCell.width(), kCell.height());
        dc.SelectObject(&bitmap);
    }
    CDC dc;
    CBitmap bitmap;
};

void BM_RetouchStripCells(benchmark::State &state)
{
    bench::app();
    StartFileStore();
    RegisterImagingClasses();
    QTemporaryDir dir;
    const CString savedPath = GetOptions().FilesPath;
    const int savedFilter = GetOptions().OrdersFilter;
    GetOptions().FilesPath = CString(dir.path() + '/');
    GetOptions().OrdersFilter = 0;
    const CTheDocument::StoreKind fileStore = CTheDocument::RegisterStoreKind(
        kFileStoreKind, {[](CTheDocument *owner) { return std::make_unique<ListedRetouchStore>(owner); }, {}});
    {
        CTheDocument document(kFileStoreKind);
        if (!document.CreateJob(CString(dir.filePath(QStringLiteral("cells.gqv"))), 0, {}, false)) {
            state.SkipWithError("no job");
            return;
        }
        // One request per image, all without an order, the images matched in pairs to subjects.
        const CString folder = document.AddFolder(CString(), CString("Class"), CDetailsValues());
        ListedRetouchStore::list.clear();
        std::vector<CString> images;
        CString subject;
        for (int i = 0; i < kStripCells; ++i) {
            ImageSource source(jobgen::MakeThumbnail(UINT32(state.range(0))).get());
            source.imageFile = text("IMG_" + std::to_string(i + 1) + ".JPG");
            images.push_back(document.InsertImage(kIndividualImages, -1, source, 1 | 2));
            if (i % 2 == 0)
                subject = document.AddItem(folder, text("Subject " + std::to_string(i)), CDetailsValues());
            document.MatchImageToItem(document.GetImageNumber(images.back()), subject);
            document.SetImagePose(images.back(), CString("Smile"));
            CRetouchRequest request;
            request.key = text(std::to_string(i + 1));
            request.target = CObjectID(6, images.back());
            ListedRetouchStore::list.append({CString("job"), request});
        }
        QWidget window;
        auto *view = new COrdersView(&document);
        view->Create(&window, CRect(0, 0, 800, 600), 0xE900);
        auto *page = static_cast<CRetouchPage *>(view->GetPage(kRetouchTab));
        document.RaiseEvent(FileOpenEvent());
        view->SelectPage(kRetouchTab);
        view->SetActive(true);
        page->OnSelectAll();
        COwnerCellCtl &strip = *page->GetStrip();
        if (strip.GetCellCount() != kStripCells)
            state.SkipWithError("the strip shows another number of cells");
        // The pictures cached, and where the page puts them in a cell.
        const CRect cell(0, 0, kCell.width(), kCell.height());
        const QRect area(orders::Duy(4), orders::Dux(4), kCell.width() - 2 * orders::Duy(4),
                         kCell.height() - orders::Duy(9.5) - orders::Duy(2) - 2 * orders::Dux(4));
        std::vector<IBitmapPtr> pictures;
        std::vector<CRect> targets;
        for (int i = 0; i < strip.GetCellCount(); ++i) {
            pictures.push_back(document.GetImagePicture(strip.GetCellValue(i).toText(), kPicturesClass));
            LONG w = 0, h = 0;
            pictures.back()->GetWidth(&w);
            pictures.back()->GetHeight(&h);
            const QRect f = FitSizeInside(area, int(w), int(h));
            targets.emplace_back(f.left(), f.top(), f.left() + f.width(), f.top() + f.height());
        }
        CellBitmap ours, peer;
        double cells = 0, alone = 0;
        for (auto _ : state) {
            if (strip.GetCellCount() != kStripCells)
                break;
            auto start = bench::Clock::now();
            for (int i = 0; i < kCellDraws; ++i)
                if (!page->OwnerDrawCell(&strip, &ours.dc, i % kStripCells, cell, cell, CELLPASS_FIRST))
                    state.SkipWithError("a cached picture was missing");
            cells += bench::Seconds(start);

            start = bench::Clock::now();
            {
                DisplayDevice device(peer.dc.GetSafeHdc());
                DocSourceSpace source(document);
                for (int i = 0; i < kCellDraws; ++i) {
                    const size_t n = size_t(i % kStripCells);
                    LONG w = 0, h = 0;
                    pictures[n]->GetWidth(&w);
                    pictures[n]->GetHeight(&h);
                    const CRect whole(0, 0, int(w), int(h));
                    if (FAILED(device.DrawImage(source, pictures[n].get(), &targets[n], &whole, SRCCOPY)))
                        state.SkipWithError("a draw failed");
                }
            }
            alone += bench::Seconds(start);
        }
        state.counters["cells_ms"] = cells * 1e3 / double(state.iterations());
        state.counters["cells_vs_pictures"] = alone > 0 ? cells / alone : 0;
        view->DestroyWindow();
        document.CloseJob();
    }
    CTheDocument::RegisterStoreKind(kFileStoreKind, fileStore);
    GetOptions().FilesPath = savedPath;
    GetOptions().OrdersFilter = savedFilter;
}
BENCHMARK(BM_RetouchStripCells)->Arg(50 * 1024)->Arg(200 * 1024)->Unit(benchmark::kMillisecond);

} // namespace
