// The queue statistics of a job file's print queue: n queued pages (500, 2,000 and 5,000, one
// subject each) over 20 pack layouts, each cut in two by a hard mark, counted by unit (each
// layout's output picture made once and cut into cells) against the same count by description, in
// the same run. Reported: the seconds of each way and unit_vs_description (goal at most 1.2 at
// 5,000). Everything written is deleted.
#include "controls/options/options.h"
#include "bench/benchdesignshost.h"
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "packs/queues/queuestatistics.h"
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
constexpr int kLayouts = 20;
constexpr double kCutAt = 5;
const PageSize kLayoutSize{kInches, 10, 7, 0};

// A layout of the size with one hole, cut across by one hard mark.
void WriteLayout(const QString &path)
{
    const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(kLayoutTemplate);
    const ComPtr<IImageItems> items = design->GetImage(false);
    ComPtr<IImage> image;
    items.query(image);
    image->SetSize(&kLayoutSize);
    ComPtr<IUnknown> unknown;
    CoCreateInstance(CLSID_HoleItem, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(unknown.put()));
    OleRun(unknown.get());
    ComPtr<IImage> hole;
    unknown.query(hole);
    const hvzImage::THvzFrame frame{2, 0.5, 0.5, 0.9, 0.9, 0};
    items->Add(Variant(CString(u"hole")), u"hole", &frame, nullptr, hole.get());
    CCutMarks marks;
    marks.Units = kInches;
    marks.Marks = {{kCutAt, true, false}};
    design->SetCutMarks(marks);
    ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(path)));
    design->SaveContents(storage.get());
    CommitDesignStorage(storage.get());
}

struct Job {
    explicit Job(int pages)
    {
        bench::StartJobFileApplication("bench_queuestatistics");
        RegisterImagingClasses();
        for (FolderList &paths : TemplateFilePaths)
            paths.clear();
        for (int i = 0; i < kLayouts; ++i)
            WriteLayout(templates.filePath(QString("L%1.tgt").arg(i)));
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        made = document->CreateJob(CString(dir.filePath("queue.gqv")), 0, {}, false);
        if (!made)
            return;
        queue = document->GetQueueKeys().value(0);
        for (int i = 0; i < pages; ++i) {
            CQueueEntry entry;
            entry.queueKey = queue;
            entry.object = {2, document->AddItem(CString(), CString(QString("S%1").arg(i)), CDetailsValues())};
            entry.layout = CString(QString("L%1").arg(i % kLayouts));
            entry.copies = 1 + i % 3;
            document->AddQueueEntry(entry);
        }
    }

    // The seconds of one count; negative when it found other than the groups it should.
    double count(int groupBy, size_t groups)
    {
        const auto start = Clock::now();
        const QueueStatistics table = CountQueuePages(*document, queue, false, groupBy, true);
        const double seconds = Seconds(start);
        return table.size() == groups ? seconds : -1;
    }

    QTemporaryDir dir;
    QTemporaryDir templates;
    BenchDesignsHost host{templates.path()};
    std::unique_ptr<CTheDocument> document;
    CString queue;
    bool made = false;
};

void CountByUnit(benchmark::State &state)
{
    Job job(int(state.range(0)));
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    double unitSeconds = 0, descriptionSeconds = 0;
    for (auto _ : state) {
        // Every layout is a group of its own by description; all cut into the same two cells by unit.
        const double description = job.count(GroupByDescription, kLayouts);
        const double unit = job.count(GroupByUnit, 1);
        if (description < 0 || unit < 0) {
            state.SkipWithError("wrong groups");
            return;
        }
        descriptionSeconds += description;
        unitSeconds += unit;
    }
    state.counters["unit_s"] = unitSeconds / double(state.iterations());
    state.counters["description_s"] = descriptionSeconds / double(state.iterations());
    state.counters["unit_vs_description"] = unitSeconds / descriptionSeconds;
}
BENCHMARK(CountByUnit)->Arg(500)->Arg(2000)->Arg(5000)->Iterations(3)->Unit(benchmark::kSecond);

} // namespace
