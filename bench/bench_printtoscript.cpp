// The print-job file output: a run of n pages (an 8 x 10 design of fills and a text) through
// CPrintToScript, against writing the same page streams into a plain compound file of the same kind:
// for each page the design item taken from the page, its 373 x 467 preview drawn and prepared the same
// way, and the stored design, the preview chunk's head and the persisted preview written by hand.
// What the output adds (header and page records, the writer, "@Bitmaps", the name) is the difference.
// Goal: printjob_vs_plain at most 1.2 for n = 250, 500 and 1000. Every file is deleted.
#include "bench/benchprintjob.h"
#include "bench/benchsupport.h"
#include "imaging/include/hvz/fillgrid.h"
#include "imaging/include/hvz/identifiers.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/textitem.h"
#include "imaging/src/designs/hvzd.h"
#include "platform/com/comclasses.h"
#include "platform/storage/compoundfile.h"
#include "platform/com/variant.h"
#include "print/print.h"
#include "print/outputs/printtoscript.h"
#include "render/pages/page.h"
#include "render/devices/renderbitmap.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

namespace {

using bench::Clock;
constexpr double kWidth = 8;
constexpr double kHeight = 10;
constexpr int32_t kInches = 3;
constexpr int kFills = 12;
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

template <class I> ComPtr<I> make(REFCLSID clsid)
{
    ComPtr<I> object;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, I::iid(), reinterpret_cast<void **>(object.put()));
    return object;
}

// An 8 x 10 page: a row of coloured fills and a caption.
class FillPage : public CPage {
public:
    FillPage() : CPage(nullptr)
    {
        const ComPtr<IImageItems> items = make<IImageItems>(CLSID_ImageDocument);
        if (!items || FAILED(items.query(m_design)))
            return;
        const PageSize size{kInches, kWidth, kHeight, 0};
        m_design->SetSize(&size);
        for (int i = 0; i < kFills; ++i) {
            const ComPtr<IFillItem> fill = make<IFillItem>(CLSID_FillItem);
            ComPtr<IImage> item;
            fill->SetColors(RGB(20 * i, 255 - 20 * i, 90), RGB(255, 255, 255));
            fill.query(item);
            const hvzImage::THvzFrame frame{kInches, 0.5 + (i % 4) * 2, 1.0 + (i / 4) * 3, 1.8, 2.8, 0};
            items->Add(Variant(int32_t(i)), u"fill", &frame, nullptr, item.get());
        }
        const ComPtr<ITextItem> text = make<ITextItem>(CLSID_TextItem);
        ComPtr<IImage> caption;
        text->SetText(u"Class of 2026, row 3", 20);
        text.query(caption);
        const hvzImage::THvzFrame frame{kInches, 4, 9.5, 7, 0.6, 0};
        items->Add(Variant(int32_t(kFills)), u"caption", &frame, nullptr, caption.get());
    }
    bool ready() const { return bool(m_design); }
    hvzImage::THvzSize GetPageSize() override { return {kInches, kWidth, kHeight, 0}; }
    ComPtr<IImage> GetComposition(INT32) override { return m_design; }

private:
    ComPtr<IImage> m_design;
};

// The same pages into a plain version-4 compound file.
bool writePlain(const QString &path, FillPage &page, int pages)
{
    STGOPTIONS options;
    options.ulSectorSize = 4096;
    ComPtr<IStorage> root, images;
    if (FAILED(StgCreateStorageEx(path.toStdU16String().c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, STGFMT_DOCFILE,
                                  0, &options, nullptr, IStorage::iid(), reinterpret_cast<void **>(root.put()))) ||
        FAILED(root->CreateStorage(u"@Images", kCreate, 0, 0, images.put())))
        return false;
    const QSize size = PrintJobPreviewSize(float(kWidth), float(kHeight));
    for (int i = 0; i < pages; ++i) {
        const ComPtr<IImage> item = page.GetComposition(2);
        const ComPtr<IImage> shown = page.GetComposition(1);
        const ComPtr<IBitmap> preview = RenderItemToBitmap(nullptr, shown.get(), size.width(), size.height());
        const std::u16string name = QString::asprintf("Page%d", i).toStdU16String();
        if (!preview || FAILED(preview->PrepareLoad(1, 2)) ||
            FAILED(benchprintjob::WritePageStream(images.get(), name.c_str(), item.get(), preview.get())))
            return false;
    }
    images = nullptr;
    return SUCCEEDED(root->Commit(STGC_DEFAULT));
}

bool writePrintJob(FillPage &page, int pages)
{
    CPrintToScript output(nullptr);
    if (!output.BeginJob(nullptr, pages))
        return false;
    bool ok = true;
    for (int i = 0; i < pages && ok; ++i)
        ok = output.Print(page, 1, -1);
    return output.EndJob(ok) && ok;
}

void PrintJobFileAgainstPlainCompoundFile(benchmark::State &state)
{
    bench::app();
    RegisterImagingClasses();
    const int pages = int(state.range(0));
    FillPage page;
    QTemporaryDir folder;
    CPrint &print = CPrint::GetInstance();
    print.ToScript = 1;
    print.PrintCutter = false;
    print.FilenamePathBZX = CString(folder.filePath("jobs"));
    if (!page.ready() || !folder.isValid()) {
        state.SkipWithError("no page or folder");
        return;
    }
    double ours = 0, plain = 0;
    qint64 ourBytes = 0, plainBytes = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const bool printed = writePrintJob(page, pages);
        ours += bench::Seconds(start);
        const QString plainPath = folder.filePath("plain.bzx");
        start = Clock::now();
        const bool written = writePlain(plainPath, page, pages);
        plain += bench::Seconds(start);
        const QFileInfoList jobs = QDir(folder.filePath("jobs")).entryInfoList(QDir::Files);
        if (!printed || !written || jobs.size() != 1) {
            state.SkipWithError("a file was not written");
            return;
        }
        ourBytes = jobs[0].size();
        plainBytes = QFileInfo(plainPath).size();
        QFile::remove(jobs[0].filePath());
        QFile::remove(plainPath);
    }
    state.counters["printjob_vs_plain"] = ours / plain;
    state.counters["printjob_MB"] = double(ourBytes) / 1e6;
    state.counters["plain_MB"] = double(plainBytes) / 1e6;
}
BENCHMARK(PrintJobFileAgainstPlainCompoundFile)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
