// Laying out a job's print queue: every queued pack page built, its display picture made and its
// images collected through GetQueuedImages, against the same compositions made directly (fresh
// layout copies filled by RenderComposition from a source that hands out each subject's holder,
// made from its picture on the clock as the queued pages make it), in the same run. Sizes: 500, 2,000 and 5,000 subjects, one page each, over 20 layouts with 20
// plates and small pictures. Reported: the seconds of each way, queued_vs_direct (goal at most 2),
// and each way's peak resident memory, measured in a child process (it should grow only with the
// image-id cache, not with the pages). Everything written is deleted.
#include "bench/benchdesignshost.h"
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "packs/packpages/imagepage.h"
#include "packs/layout/packslayout.h"
#include "packs/queues/queuedpages.h"
#include "platform/com/comclasses.h"
#include "render/composition/compositionfill.h"
#include "templates/designfile.h"
#include "templates/designtemplate.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kLayoutTemplate = 0;
constexpr int kPlateTemplate = 1;
constexpr int kInches = 3;
constexpr int kLayouts = 20;
constexpr int kPictureWidth = 24;
constexpr int kPictureHeight = 32;
const PageSize kLayoutSize{kInches, 6, 4, 0};
const PageSize kPlateSize{kInches, 3, 4, 0};

template <class I> ComPtr<I> Make(REFCLSID clsid)
{
    ComPtr<IUnknown> unknown;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(unknown.put()));
    OleRun(unknown.get());
    ComPtr<I> result;
    unknown.query(result);
    return result;
}

// A template of the size with `holes` unnamed holes of fill 1 side by side.
void WriteTemplate(const QString &path, int type, const PageSize &size, int holes)
{
    const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(type);
    const ComPtr<IImageItems> items = design->GetImage(false);
    ComPtr<IImage> image;
    items.query(image);
    image->SetSize(&size);
    for (int i = 0; i < holes; ++i) {
        const ComPtr<IImage> hole = Make<IImage>(CLSID_HoleItem);
        Variant fill;
        fill.vt = VT_I2;
        fill.iVal = 1;
        hole->SetProperty(u"fill", &fill);
        const hvzImage::THvzFrame frame{2, (i + 0.5) / holes, 0.5, 0.9 / holes, 0.9, 0};
        const CString name = CString(u"hole") + CString(QString::number(i));
        items->Add(Variant(name), name.GetString(), &frame, nullptr, hole.get());
    }
    ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(path)));
    design->SaveContents(storage.get());
    CommitDesignStorage(storage.get());
}

// Answers every holder with the ready holder of the current subject.
class ReadyHolders : public CInfoSource {
public:
    ReadyHolders() : CInfoSource(nullptr) {}
    bool GetValue(const CString *, const CString &, UINT32, VARIANT *value, int kind) override
    {
        if (kind != 1 || !current)
            return false;
        *value = Variant(static_cast<IUnknown *>(current.get())).detach();
        return true;
    }
    ComPtr<IImage> current;
};

struct Job {
    explicit Job(int subjects)
    {
        bench::StartJobFileApplication("bench_queuedpages");
        RegisterImagingClasses();
        for (FolderList &paths : TemplateFilePaths)
            paths.clear();
        for (int i = 0; i < kLayouts; ++i) {
            WriteTemplate(templates.filePath(QString("L%1.tgt").arg(i)), kLayoutTemplate, kLayoutSize, 2);
            WriteTemplate(templates.filePath(QString("P%1.tgt").arg(i)), kPlateTemplate, kPlateSize, 1);
        }
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        made = document->CreateJob(CString(dir.filePath("queue.gqv")), 0, {}, false);
        if (!made)
            return;
        const ComPtr<IBitmap> picture = Make<IBitmap>(CLSID_Bitmap);
        picture->Create(kPictureWidth, kPictureHeight, 24, 0);
        const CString queue = document->GetQueueKeys().value(0);
        for (int i = 0; i < subjects; ++i) {
            const CString subject = document->AddItem(CString(), CString(QString("S%1").arg(i)), CDetailsValues());
            const CString image = document->InsertImage(-2, -1, ImageSource(picture.get()));
            document->MatchImageToItem(document->GetImageNumber(image), subject);
            images.push_back(image);
            CQueueEntry entry;
            entry.queueKey = queue;
            entry.object = {2, subject};
            entry.layout = CString(QString("L%1").arg(i % kLayouts));
            entry.item = CString(QString("P%1").arg(i % kLayouts));
            entry.copies = 1;
            document->AddQueueEntry(entry);
        }
    }

    bool queued() { return !GetQueuedImages(*document, true).empty(); }

    // The same compositions made directly. Each subject's holder is made on the clock, as the
    // queued pages make theirs: both ways read and decode every subject's picture once.
    bench::ChildRun direct()
    {
        return bench::inChild([&] {
            CImagePage maker(document.get(), CString(), CString(), {}, CString(), 0);
            ReadyHolders source;
            CPacks &packs = document->GetPacks();
            for (size_t i = 0; i < images.size(); ++i) {
                const ComPtr<IImage> layout =
                    GetLayoutImage(packs, CString(QString("L%1").arg(int(i) % kLayouts)), false, false);
                if (!layout)
                    return false;
                source.current = maker.RenderImage({images[i], CString()}, CString(), 0, true);
                if (!source.current)
                    return false;
                RenderComposition(layout.get(), &source, false, 0);
            }
            return true;
        });
    }

    QTemporaryDir dir;
    QTemporaryDir templates;
    BenchDesignsHost host{templates.path()};
    std::unique_ptr<CTheDocument> document;
    std::vector<CString> images;
    bool made = false;
};

void QueuedLayout(benchmark::State &state)
{
    Job job(int(state.range(0)));
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    double queuedSeconds = 0, directSeconds = 0, queuedPeak = 0, directPeak = 0;
    for (auto _ : state) {
        const bench::ChildRun queued = bench::inChild([&] { return job.queued(); });
        const bench::ChildRun direct = job.direct();
        if (!queued.ok || !direct.ok) {
            state.SkipWithError("a run failed");
            return;
        }
        queuedSeconds += queued.seconds;
        directSeconds += direct.seconds;
        queuedPeak = queued.peakMegabytes;
        directPeak = direct.peakMegabytes;
    }
    state.counters["queued_s"] = queuedSeconds / double(state.iterations());
    state.counters["direct_s"] = directSeconds / double(state.iterations());
    state.counters["queued_vs_direct"] = queuedSeconds / directSeconds;
    state.counters["queued_peak_mb"] = queuedPeak;
    state.counters["direct_peak_mb"] = directPeak;
}
BENCHMARK(QueuedLayout)->Arg(500)->Arg(2000)->Arg(5000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
