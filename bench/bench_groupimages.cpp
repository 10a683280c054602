// The images mode's group lists. Listing the images in no group of a job with 300 groups, against
// listing all its images (unallocated_vs_all, goal: at most 2); dropping images onto a group that
// holds as many, against storing the same resulting list directly (drop_vs_store, goal: at most
// 1.5). The images are group images, the kind the mode lists. Sizes in a series; the job is made in a temporary folder and deleted afterwards.
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "bench/jobgenerator.h"
#include "document/document.h"
#include "groups/images/groupimagedrop.h"
#include "groups/images/groupimagesfoldersview.h"
#include "groups/images/groupimagesview.h"
#include "imaging/include/hvz/imaging.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kGroups = 300;
// Every other image is in a group; the groups share them out in turn.
constexpr int kGroupedEvery = 2;
constexpr UINT32 kThumbnailBytes = 1024;

// `folders` folders and `images` group images (the kind the images mode lists), each kept as a file
// with a small thumbnail as its draft.
jobgen::Job makeJob(CTheDocument &document, int folders, int images)
{
    jobgen::Job job;
    for (int i = 0; i < folders; ++i)
        job.folders.push_back(
            document.AddFolder(CString(), CString(QStringLiteral("Folder %1").arg(i + 1)), CDetailsValues()));
    const IBitmapPtr thumbnail = jobgen::MakeThumbnail(kThumbnailBytes);
    for (int i = 0; i < images; ++i) {
        ImageSource source(thumbnail.get());
        source.imageFile = CString(QStringLiteral("GROUP_%1.JPG").arg(i + 1, 5, 10, QLatin1Char('0')));
        job.images.push_back(document.InsertImage(-1, -1, source, 1 | 2));
    }
    return job;
}

CGroupImages listOf(const std::vector<CString> &ids, size_t first, size_t count)
{
    CGroupImages images;
    for (size_t i = first; i < first + count && i < ids.size(); ++i)
        images.Insert(images.GetCount(), {ids[i], CString(), CString()});
    return images;
}

void ListUnallocatedImages(benchmark::State &state)
{
    bench::StartJobFileApplication("bench_groupimages");
    RegisterImagingClasses();
    QTemporaryDir dir;
    CTheDocument document(2);
    if (!document.CreateJob(CString(dir.filePath(QStringLiteral("list.gqv"))), 0, {}, false)) {
        state.SkipWithError("no job");
        return;
    }
    const int count = int(state.range(0));
    const jobgen::Job job = makeJob(document, kGroups, count);
    std::vector<CGroupImages> lists(kGroups);
    for (int i = 0; i < count; i += kGroupedEvery)
        lists[size_t(i / kGroupedEvery % kGroups)].Insert(0, {job.images[size_t(i)], CString(), CString()});
    for (int g = 0; g < kGroups; ++g)
        document.CreateGroupPage(job.folders[size_t(g)], DescriptionPair(), CGroupVersions(), CGroupCopies(),
                                 lists[size_t(g)]);
    CGroupImagesView view(&document);
    double unallocated = 0, all = 0;
    for (auto _ : state) {
        view.SetMode(CGroupImagesView::ModeUnallocated);
        auto t = Clock::now();
        const IdList loose = view.GetImageIds();
        unallocated += Seconds(t);
        view.SetMode(CGroupImagesView::ModeAll);
        t = Clock::now();
        const IdList every = view.GetImageIds();
        all += Seconds(t);
        if (loose.size() != count - (count + kGroupedEvery - 1) / kGroupedEvery || every.size() != count) {
            state.SkipWithError(QStringLiteral("wrong lists: %1 of %2").arg(loose.size()).arg(every.size()).toUtf8().constData());
            break;
        }
    }
    const double n = double(state.iterations());
    state.counters["unallocated_s"] = unallocated / n;
    state.counters["all_s"] = all / n;
    state.counters["unallocated_vs_all"] = all > 0 ? unallocated / all : 0;
}
BENCHMARK(ListUnallocatedImages)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);

void DropImagesOntoAGroup(benchmark::State &state)
{
    bench::StartJobFileApplication("bench_groupimages");
    RegisterImagingClasses();
    QTemporaryDir dir;
    CTheDocument document(2);
    if (!document.CreateJob(CString(dir.filePath(QStringLiteral("drop.gqv"))), 0, {}, false)) {
        state.SkipWithError("no job");
        return;
    }
    const size_t count = size_t(state.range(0));
    const jobgen::Job job = makeJob(document, 1, int(2 * count));
    const CGroupImages held = listOf(job.images, count, count);
    const CString group =
        document.CreateGroupPage(job.folders[0], DescriptionPair(), CGroupVersions(), CGroupCopies(), held);
    ImageIdsDrop drop;
    for (size_t i = 0; i < count; ++i)
        drop.imageIds.push_back(job.images[i]);
    const CGroupImages result = listOf(job.images, 0, 2 * count);
    CGroupImagesFoldersView tree(&document, nullptr);
    double dropped = 0, stored = 0;
    for (auto _ : state) {
        document.SetGroupPageImage(group, held);
        auto t = Clock::now();
        tree.DropImages(drop, &job.folders[0]);
        dropped += Seconds(t);
        if (document.GetGroupPageImages(group).GetCount() != int(2 * count))
            state.SkipWithError("wrong list");
        document.SetGroupPageImage(group, held);
        t = Clock::now();
        document.SetGroupPageImage(group, result);
        stored += Seconds(t);
    }
    const double n = double(state.iterations());
    state.counters["drop_s"] = dropped / n;
    state.counters["store_s"] = stored / n;
    state.counters["drop_vs_store"] = stored > 0 ? dropped / stored : 0;
}
BENCHMARK(DropImagesOntoAGroup)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
