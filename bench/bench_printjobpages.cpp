// Writing print-job pages: IPrintScript::AddPage of a page of n items (every twelfth a hole showing an
// image holder of page mode 2, its picture set and named by "id", so 50 pictures on 600 items; the
// others labeled images, page areas and texts) with a 512 x 341 preview, into a compound file on
// disk, against writing the same stored design and persisted preview to a stream of that file
// directly. Goal: AddPage within 1.2 times the direct writes (counter addpage_vs_direct) for n = 150,
// 300 and 600.
#include "bench/benchpictures.h"
#include "bench/benchprintjob.h"
#include "bench/benchsupport.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/printscript.h"
#include "imaging/include/hvz/textitem.h"
#include "imaging/src/designs/hvzd.h"
#include "platform/storage/compoundfile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

namespace {

using bench::Clock;
constexpr int kHolderEvery = 12;
constexpr int kPreviewWidth = 512;
constexpr int kPreviewHeight = 341;
constexpr int kPictureSide = 64;
// Storages opened inside a compound file must be opened with exclusive sharing, so the same mode
// serves the root and both storages below it.
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// The HRESULT is dropped: a class that can't be created shows only as a null pointer, which
// callers have to test before use.
template <class I> ComPtr<I> make(REFCLSID clsid)
{
    ComPtr<I> object;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, I::iid(), reinterpret_cast<void **>(object.put()));
    return object;
}

// Since 12 is a multiple of 3, the holes take their places from the labeled images: 600 items give
// 50 holes, 150 labeled images, 200 page areas and 200 texts. Returns null if an item could not be
// made.
ComPtr<IImage> page(int items)
{
    ComPtr<IImageItems> document = make<IImageItems>(CLSID_ImageDocument);
    for (int i = 0; i < items; ++i) {
        ComPtr<IImage> item;
        if (i % kHolderEvery == 0) {
            ComPtr<IImageHolder> holder = make<IImageHolder>(CLSID_ImageHolder);
            ComPtr<IBitmap> picture = benchpictures::newPicture();
            picture->Create(kPictureSide, kPictureSide, 24, 0);
            holder->SetPicture(picture.get());
            // The properties are set through the holder's IImage interface, and that same object
            // then becomes the hole's picture.
            ComPtr<IImage> shown;
            holder.query(shown);
            // The number is padded to four digits, so item 12 is named IMG_0012 and each hole on
            // the page has a different id.
            const Variant id{QStringLiteral("IMG_%1").arg(i, 4, 10, QLatin1Char('0')).toStdU16String().c_str()};
            const Variant reference{u"/studio/2026/originals"};
            shown->SetProperty(u"id", &id);
            shown->SetProperty(u"reference", &reference);
            ComPtr<IHoleItem> hole = make<IHoleItem>(CLSID_HoleItem);
            hole->SetPicture(shown.get());
            hole.query(item);
        } else if (i % 3 == 0) {
            item = make<IImage>(CLSID_LabeledImageItem);
        } else if (i % 3 == 1) {
            item = make<IImage>(CLSID_PageAreaItem);
        } else {
            ComPtr<ITextItem> text = make<ITextItem>(CLSID_TextItem);
            text->SetText(u"Class of 2026, row 3", 20);
            text.query(item);
        }
        if (!item)
            return nullptr;
        const Variant index{int32_t(i)};
        item->SetProperty(u"index", &index);
        hvzImage::THvzFrame frame;
        frame.units = 2;
        // Items sit on a grid of 20 columns and 30 rows; i / 20 must stay an integer division to
        // give the row. Item 45 lands in column 5, row 2, at 0.25 and 0.067. The 600 items of the
        // largest run fill the grid exactly.
        frame.cx = (i % 20) / 20.0;
        frame.cy = (i / 20) / 30.0;
        frame.w = frame.h = 0.04;
        document->Add(Variant(int32_t(i)), u"item", &frame, nullptr, item.get());
    }
    ComPtr<IImage> image;
    document.query(image);
    return image;
}

// A rendered preview: photograph-like pixels of its own (no file bytes kept), prepared as the output
// prepares it.
ComPtr<IBitmap> preview()
{
    QImage image(kPreviewWidth, kPreviewHeight, QImage::Format_RGB888);
    // The fixed seed makes the noise, and so the preview, the same in every run.
    uint32_t seed = 1;
    for (int y = 0; y < kPreviewHeight; ++y) {
        uchar *p = image.scanLine(y);
        for (int x = 0; x < kPreviewWidth; ++x, p += 3) {
            seed = seed * 1664525 + 1013904223;
            // The top three bits give 0 to 7, shifted to -4 to 3; the bounds below keep the sum
            // within a byte, as at x = 0, where -4 becomes 0.
            const int noise = int(seed >> 29) - 4;
            p[0] = uchar(qBound(0, x * 255 / kPreviewWidth + noise, 255));
            p[1] = uchar(qBound(0, y * 255 / kPreviewHeight + noise, 255));
            p[2] = uchar(qBound(0, ((x / 8) ^ (y / 8)) % 256 + noise, 255));
        }
    }
    ComPtr<IBitmap> picture = benchpictures::newPicture();
    // The calls depend on this order, and the first failure ends the chain with a null result.
    // Inverting changes the pixels, so the PNG bytes just loaded no longer describe the picture.
    if (!benchpictures::loadFromBytes(picture.get(), benchpictures::qtPng(image)) || FAILED(picture->Invert()) ||
        FAILED(picture->PrepareLoad(1, 2)))
        return nullptr;
    return picture;
}

// The page and preview are built once, outside the loop, and every iteration writes them twice,
// through AddPage and directly. The time the library reports covers both writes; the comparison is
// in the counter only.
void AddPageAgainstDirectWrites(benchmark::State &state)
{
    RegisterImagingClasses();
    const int items = int(state.range(0));
    const ComPtr<IImage> item = page(items);
    const ComPtr<IBitmap> picture = preview();
    QTemporaryDir folder;
    ComPtr<IStorage> root, images, direct;
    const std::u16string file = QDir(folder.path()).filePath("job.bzx").toStdU16String();
    ComPtr<IPrintScript> writer = make<IPrintScript>(CLSID_PrintScript);
    // The order of the tests matters: the root must exist before its two storages, and a null
    // writer is ruled out before Attach is called on it.
    if (!item || !picture || !writer || FAILED(StgCreateDocfile(file.c_str(), kCreate, 0, root.put())) ||
        FAILED(root->CreateStorage(u"@Images", kCreate, 0, 0, images.put())) ||
        FAILED(root->CreateStorage(u"Direct", kCreate, 0, 0, direct.put())) || FAILED(writer->Attach(images.get()))) {
        state.SkipWithError("no page or file");
        return;
    }
    double addPage = 0, directly = 0;
    int number = 0;
    for (auto _ : state) {
        // A new name for each iteration makes every write add a page instead of meeting an earlier
        // one. Both sides can use the same name because they write to separate storages.
        const std::u16string name = u"Page" + QString::number(number++).toStdU16String();
        auto start = Clock::now();
        const HRESULT added = writer->AddPage(Variant(name.c_str()), item.get(), picture.get());
        addPage += bench::Seconds(start);
        start = Clock::now();
        const HRESULT wrote = benchprintjob::WritePageStream(direct.get(), name.c_str(), item.get(), picture.get());
        directly += bench::Seconds(start);
        // Results are checked after both clocks have stopped, so neither side pays for the checks.
        if (FAILED(added) || FAILED(wrote)) {
            state.SkipWithError("a page was not written");
            return;
        }
    }
    state.counters["addpage_vs_direct"] = addPage / directly;
    // Let go from the inside out: the writer first, then the two storages, then the root. The
    // temporary folder is declared before them all and so is destroyed last, after these pointers
    // have been released.
    writer->Attach(nullptr);
    images = nullptr;
    direct = nullptr;
    root = nullptr;
}
BENCHMARK(AddPageAgainstDirectWrites)->Arg(150)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

} // namespace
