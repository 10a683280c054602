// The composite page's per-subject lookups on a job file. CollectUsedImages for every subject of a
// composite and the three pose-view pairs its page design's holders ask for, against the
// GetItemImageForPose calls it makes (one per subject and pair); goal used_vs_poses at most 1.3.
// A label field ("@L<n>:First") for every labelled subject of the composite, against as many
// CItemsSet::FindByLabel calls; goal label_vs_find at most 3. Reported: the time of one pass and
// the ratio. Sizes: 100, 250 and 500 subjects in one folder, each with a picture for each pose.
#include "bench/benchdesignshost.h"
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "composite/compositepage.h"
#include "document/document.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "templates/designfile.h"
#include "templates/designs.h"
#include "templates/designtemplate.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;

// The design's holders, the stored pictures and the direct lookups all draw their poses from this
// array, so CollectUsedImages can expect both sides to yield the same image set.
const char16_t *const kPoses[] = {u"P1", u"P2", u"P3"};

CString Text(const char *prefix, int n)
{
    return CString((prefix + std::to_string(n)).c_str());
}

// A composite page design with one holder per pose.
void WritePageDesign(const QString &path)
{
    const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(5);
    const ComPtr<IImageItems> items = design->GetImage(false);
    for (size_t i = 0; i < std::size(kPoses); ++i) {
        ComPtr<IUnknown> unknown;
        CoCreateInstance(CLSID_HoleItem, nullptr, CLSCTX_ALL, IUnknown::iid(),
                         reinterpret_cast<void **>(unknown.put()));
        OleRun(unknown.get());
        ComPtr<IImage> hole;
        unknown.query(hole);
        const Variant pose{CString(kPoses[i])};
        hole->SetProperty(u"poses", &pose);
        // The first coordinate runs 0.2, 0.5, 0.8; the step of 0.3 exceeds the holder's size of
        // 0.2, so neighbours don't overlap.
        const hvzImage::THvzFrame frame{2, 0.2 + 0.3 * double(i), 0.5, 0.2, 0.2, 0};
        const CString name = Text("hole", int(i));
        items->Add(Variant(name), name.GetString(), &frame, nullptr, hole.get());
    }
    ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(path)));
    design->SaveContents(storage.get());
    CommitDesignStorage(storage.get());
}

// Member order matters: host is built from templates.path(), so templates has to come first, and
// page keeps a raw pointer to document, so it is declared last and destroyed before it.
struct Job {
    // If CreateJob fails, the constructor returns early with made false, key empty and page null,
    // so callers must check made before using the rest.
    explicit Job(int count)
    {
        bench::StartJobFileApplication("bench_compositepage");
        RegisterImagingClasses();
        // These lists outlive a Job and every benchmark size builds a new one, so they are emptied
        // before this job's design is written.
        for (FolderList &paths : TemplateFilePaths)
            paths.clear();
        WritePageDesign(templates.filePath("page.tgt"));
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        made = document->CreateJob(CString(dir.filePath("composite.gqv")), 0, {}, false);
        if (!made)
            return;
        CDetailsFields fields;
        CDetailsField first;
        // The id is the key AddItem stores the value under; the name is what LabelFields asks the
        // page for. Both have to match their uses below.
        first.id = CString("id-First");
        first.name = CString("First");
        fields.Add(first);
        document->SetItemDetailFields(fields);
        const CString room = document->AddFolder(CString(), CString("Room"), CDetailsValues());
        CItemsSet objects;
        objects.includedFolders.push_back(room);
        for (int i = 0; i < count; ++i) {
            const CString subject = document->AddItem(
                room, Text("S", i), CDetailsValues().With(CString("id-First"), Variant(Text("First", i))));
            for (size_t p = 0; p < std::size(kPoses); ++p) {
                // Numbers start at 1 and don't repeat: subject 0 gets 1 to 3, subject 1 gets 4 to
                // 6, and 500 subjects end at 1500. The same number then ties the stored image to
                // its subject.
                const int number = int(std::size(kPoses) * size_t(i) + p) + 1;
                const CString image = document->GetImplementation()->StoreImageAt(-2, number, ImageSource(), 0, {});
                document->MatchImageToItem(number, subject);
                document->SetImagePose(image, CString(kPoses[p]));
            }
            // Labels go into the set before CreateCompositePage receives it; LabelFields later
            // reads the composite's set back and searches it by these labels.
            objects.SetLabel(subject, Text("L", i));
            subjects.push_back(subject);
            labels.push_back(Text("L", i));
        }
        CCompositeVersions versions;
        versions.First.Designs.PageLayout = CString("page");
        key = document->CreateCompositePage({CString("Class"), CString()}, objects, versions);
        page = std::make_unique<CCompositePage>(document.get(), std::make_pair(key, CString()), CString());
    }

    QTemporaryDir dir;
    QTemporaryDir templates;
    BenchDesignsHost host{templates.path()};
    std::unique_ptr<CTheDocument> document;
    bool made = false;
    CString key;
    std::vector<CString> subjects;
    std::vector<CString> labels;
    std::unique_ptr<CCompositePage> page;
};

void CollectUsedImages(benchmark::State &state)
{
    Job job(int(state.range(0)));
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    double ours = 0, peer = 0;
    // Both sets start empty in each pass and are built outside the timed spans, though filling
    // them is timed on both sides.
    for (auto _ : state) {
        ImageKeySet used, direct;
        CPage::VisitedPages visited;
        auto t = Clock::now();
        job.page->CollectUsedImages(used, visited);
        ours += Seconds(t);
        t = Clock::now();
        // One call per pose and subject, so 500 subjects make 1500 calls.
        for (const char16_t *pose : kPoses)
            for (const CString &subject : job.subjects)
                direct.insert(job.document->GetItemImageForPose(subject, CString(pose)));
        peer += Seconds(t);
        // Compared after both clocks have stopped. A pass that collected too few or wrong images
        // ends the run instead of reporting a flattering ratio.
        if (used != direct) {
            state.SkipWithError("the images differ");
            return;
        }
    }
    // Seconds summed over all passes become milliseconds per pass: 0.5 s over 100 passes gives 5.
    // The ratio needs no such division, as both sums cover the same passes.
    state.counters["pass_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["used_vs_poses"] = ours / peer;
}
BENCHMARK(CollectUsedImages)->Arg(100)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

void LabelFields(benchmark::State &state)
{
    Job job(int(state.range(0)));
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    // Fetched once before the loop, so the peer time holds only the FindByLabel searches.
    const CItemsSet objects = job.document->GetCompositeObjects(job.key);
    const CString field("First");
    double ours = 0, peer = 0;
    for (auto _ : state) {
        size_t answered = 0, found = 0;
        auto t = Clock::now();
        for (const CString &label : job.labels) {
            Variant value;
            // The bool result adds 1 for each label answered. The label and the bare field name
            // are passed separately, so no "@L<n>:" text is parsed here.
            answered += job.page->GetValue(&label, field, 0, &value, 0);
        }
        ours += Seconds(t);
        t = Clock::now();
        for (const CString &label : job.labels)
            found += objects.FindByLabel(label).size();
        peer += Seconds(t);
        // Labels are unique, so one hit each makes both totals equal the label count: 250 subjects
        // must give 250 and 250.
        if (answered != job.labels.size() || found != job.labels.size()) {
            state.SkipWithError("labels not answered");
            return;
        }
    }
    state.counters["pass_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["label_vs_find"] = ours / peer;
}
BENCHMARK(LabelFields)->Arg(100)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
