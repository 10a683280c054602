// The pack page of a subject on a job file.
// SharedHolders: building the final picture of a page whose layout has 12 holes over 2 holder
// keys (pose "B" with and without the background, 6 holes each) against a page whose layout has
// those 2 holes alone, in the same run; goal shared_vs_two at most 1.3 (holders are made once per
// key, so the 10 further holes add only their filling). Sizes: the subject's picture 400, 1200
// and 2400 pixels wide. Reported: the time of one 12-hole page and the ratio. Everything written
// is deleted.
#include "bench/benchdesignshost.h"
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "packs/packpages/packpageitem.h"
#include "render/pages/finalimages.h"
#include "platform/com/comclasses.h"
#include "templates/designfile.h"
#include "templates/designtemplate.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kLayoutTemplate = 0;
constexpr int kInches = 3;
constexpr int kSharedHoles = 12;
const PageSize kLayoutSize{kInches, 12, 8, 0};
// The final picture: its holders hold the full pictures of the job's images.
constexpr INT32 kFinalMode = 2;

template <class I> ComPtr<I> Make(REFCLSID clsid)
{
    ComPtr<IUnknown> unknown;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(unknown.put()));
    OleRun(unknown.get());
    ComPtr<I> result;
    unknown.query(result);
    return result;
}

// A layout of `count` holes in a row of 6 per line, alternating between pose "B" with the
// background and pose "B" without it.
void WriteLayout(const QString &path, int count)
{
    const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(kLayoutTemplate);
    const ComPtr<IImageItems> items = design->GetImage(false);
    ComPtr<IImage> image;
    items.query(image);
    image->SetSize(&kLayoutSize);
    for (int i = 0; i < count; ++i) {
        const ComPtr<IImage> hole = Make<IImage>(CLSID_HoleItem);
        Variant fill;
        fill.vt = VT_I2;
        fill.iVal = 1;
        hole->SetProperty(u"fill", &fill);
        const Variant poses(CString(u"B"));
        hole->SetProperty(u"poses", &poses);
        if (i % 2) {
            Variant none;
            none.vt = VT_I2;
            none.iVal = 1;
            hole->SetProperty(u"no-background", &none);
        }
        const hvzImage::THvzFrame frame{2, (i % 6 + 0.5) / 6, (i / 6 + 0.5) / 2, 0.15, 0.4, 0};
        const CString name = CString(u"hole") + CString(QString::number(i));
        items->Add(Variant(name), name.GetString(), &frame, nullptr, hole.get());
    }
    ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(path)));
    design->SaveContents(storage.get());
    CommitDesignStorage(storage.get());
}

struct Job {
    explicit Job(int pictureWidth)
    {
        bench::StartJobFileApplication("bench_packpageitem");
        RegisterImagingClasses();
        for (FolderList &paths : TemplateFilePaths)
            paths.clear();
        WriteLayout(templates.filePath("shared.tgt"), kSharedHoles);
        WriteLayout(templates.filePath("two.tgt"), 2);
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        made = document->CreateJob(CString(dir.filePath("packs.gqv")), 0, {}, false);
        if (!made)
            return;
        const CString subject = document->AddItem(CString(), CString(u"Ann"), CDetailsValues());
        const ComPtr<IBitmap> picture = Make<IBitmap>(CLSID_Bitmap);
        picture->Create(pictureWidth, pictureWidth * 4 / 3, 24, 0);
        const CString image = document->InsertImage(-2, -1, ImageSource(picture.get()));
        document->MatchImageToItem(document->GetImageNumber(image), subject);
        document->SetImagePose(image, CString(u"B"));
        shared = entry(subject, "shared");
        two = entry(subject, "two");
    }

    CString entry(const CString &subject, const char *layout)
    {
        CQueueEntry page;
        page.queueKey = document->GetQueueKeys().value(0);
        page.object = {2, subject};
        page.layout = CString(layout);
        page.copies = 1;
        return document->AddQueueEntry(page);
    }

    // The seconds of building one page's final picture, its holders made afresh; negative when it
    // has none.
    double build(const CString &key)
    {
        CPage::GetFinalImages(document.get())->ClearFinalCache();
        const auto t = Clock::now();
        CPackPageItem page(document.get(), key, 0);
        const ComPtr<IImage> picture = page.GetComposition(kFinalMode);
        const double seconds = Seconds(t);
        return picture ? seconds : -1;
    }

    QTemporaryDir dir;
    QTemporaryDir templates;
    BenchDesignsHost host{templates.path()};
    std::unique_ptr<CTheDocument> document;
    bool made = false;
    CString shared, two;
};

void SharedHolders(benchmark::State &state)
{
    Job job(int(state.range(0)));
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    double shared = 0, two = 0;
    for (auto _ : state) {
        const double sharedPage = job.build(job.shared), twoPage = job.build(job.two);
        if (sharedPage < 0 || twoPage < 0) {
            state.SkipWithError("no page picture");
            return;
        }
        shared += sharedPage;
        two += twoPage;
    }
    state.counters["shared_ms"] = shared / double(state.iterations()) * 1e3;
    state.counters["shared_vs_two"] = shared / two;
}
BENCHMARK(SharedHolders)->Arg(400)->Arg(1200)->Arg(2400)->Unit(benchmark::kMillisecond);

} // namespace
