// Building a composite page's composition on a job file. The mode-0 composition of a page whose
// arrangements are done, against cloning the block design once per subject with its fields filled
// from a plain source of the subject's name, the featured text filled from a plain list of the
// names (with the row breaks and labels the featured text shows), plus one parse of the page design
// (the copies, fills and walk the build cannot do without); goal build_vs_clones at most 2.
// Requests that do not wait while the solve is held, each on a fresh state, against as many
// PrepareComposition calls alone; goal request_vs_prepare at most 1.1 (it never waits). The same-size
// pass over every subject's name text, against the MeasureFit calls it makes; goal equalize_vs_measure
// at most 1.3. Filling the featured text with every subject's name, against filling the same text
// item from a plain list of the same records (the subjects in row order, row breaks and labels);
// goal featured_vs_list at most 1.2. The first picture of a
// page on screen (layout pass and prepared design while its solve is held), against one frame at
// 60 Hz; goal first_vs_frame at most 1.
// Reported: the time of one pass (of one request) and the ratios. Sizes: 100, 250 and 500 subjects
// in one folder, each with a small picture.
#include "bench/benchdesignshost.h"
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "composite/compositepage.h"
#include "document/document.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/textitem.h"
#include "model/groups/rownames.h"
#include "platform/com/comclasses.h"
#include "platform/graphics/dc.h"
#include "render/composition/compositionfill.h"
#include "render/infosources/iteminfosource.h"
#include "render/devices/renderitems.h"
#include "templates/designfile.h"
#include "templates/designsizes.h"
#include "templates/designtemplate.h"
#include "tests/filestore/noisepicture.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kPageTemplate = 5;
constexpr int kBlockTemplate = 6;
constexpr int kPictureSide = 32;
constexpr RECT kWholeDesign{0, 0, 1, 1};
const hvzImage::THvzFrame kNameFrame{4, 10, 26, 18, 6, 0};
// Layout-word bit: the name texts take one size.
constexpr WORD kSameSizeText = 0x1000;
constexpr double kFrameSeconds = 1.0 / 60;
// How often a held solve looks whether the page cancelled it.
constexpr std::chrono::milliseconds kCancelPoll{1};
// Requests timed per iteration of the request benchmark, each side the same: one request takes only
// some microseconds, too short to time beside the machine's other work.
constexpr int kRequestsPerPass = 50;

CString Text(const char *prefix, int n)
{
    return CString((prefix + std::to_string(n)).c_str());
}

template <class I> ComPtr<I> Make(REFCLSID clsid)
{
    ComPtr<IUnknown> unknown;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(unknown.put()));
    OleRun(unknown.get());
    ComPtr<I> result;
    unknown.query(result);
    return result;
}

void WriteDesign(const QString &path, int type, const PageSize &size,
                 const std::vector<std::pair<hvzImage::THvzFrame, ComPtr<IImage>>> &parts)
{
    const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(type);
    const ComPtr<IImageItems> items = design->GetImage(false);
    ComPtr<IImage> image;
    items.query(image);
    image->SetSize(&size);
    for (size_t i = 0; i < parts.size(); ++i) {
        const CString name = Text("item", int(i));
        items->Add(Variant(name), name.GetString(), &parts[i].first, nullptr, parts[i].second.get());
    }
    ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(path)));
    design->SaveContents(storage.get());
    CommitDesignStorage(storage.get());
}

// A solve held until the page cancels it. It sleeps meanwhile, so the timed work does not share the
// processor with a spinning worker.
CArrangement::SolveFunction HeldSolve()
{
    return [](const CArrangement::REQUEST &, std::vector<CArrangement::PLACEMENT> &,
              const std::function<bool()> &cancelled) -> std::pair<bool, CString> {
        while (!cancelled())
            std::this_thread::sleep_for(kCancelPoll);
        return {false, CString()};
    };
}

struct Job {
    // `layoutFlags`: the version's layout word (the same-size bit for the same-size pass).
    explicit Job(int count, WORD layoutFlags = 0)
    {
        bench::StartJobFileApplication("bench_compositebuild");
        RegisterImagingClasses();
        for (FolderList &paths : TemplateFilePaths)
            paths.clear();
        const auto area = [](const char *kind) {
            const auto item = Make<IImage>(CLSID_CompositeArea);
            const Variant value{CString(kind)};
            item->SetProperty(u"area-kind", &value);
            return item;
        };
        WriteDesign(templates.filePath("page.tgt"), kPageTemplate, {4, 400, 300, 0},
                    {{{4, 180, 150, 340, 280, 0}, area("block")}, {{4, 375, 150, 40, 280, 0}, area("featured")}});
        // The name text shrinks to fit its frame.
        ComPtr<IImage> name;
        CreateTextItem(CString("@name")).query(name);
        ComPtr<ITextFit> fit;
        name.query(fit);
        fit->SetParameterA(1);
        WriteDesign(templates.filePath("block.tgt"), kBlockTemplate, {4, 20, 30, 0},
                    {{{4, 10, 12, 18, 22, 0}, Make<IImage>(CLSID_HoleItem)}, {kNameFrame, name}});
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        made = document->CreateJob(CString(dir.filePath("composite.gqv")), 0, {}, false);
        if (!made)
            return;
        const CString room = document->AddFolder(CString(), CString("Room"), CDetailsValues());
        for (int i = 0; i < count; ++i) {
            const CString subject = document->AddItem(room, Text("S", i), CDetailsValues());
            ImageSource source;
            source.picture = gqvtest::MakeNoisePicture(kPictureSide, kPictureSide);
            document->GetImplementation()->StoreImageAt(-2, i + 1, source, 0, {});
            document->MatchImageToItem(i + 1, subject);
        }
        CItemsSet objects;
        objects.includedFolders.push_back(room);
        CCompositeVersions versions;
        versions.First.Designs.PageLayout = CString("page");
        versions.First.Designs.BlockLayout = CString("block");
        versions.First.LayoutFlags = layoutFlags;
        key = document->CreateCompositePage({CString("Class"), CString()}, objects, versions);
    }

    std::unique_ptr<CCompositePage> NewPage(CArrangement::SolveFunction solve = nullptr)
    {
        return std::make_unique<CCompositePage>(document.get(), std::make_pair(key, CString()), CString(),
                                                std::move(solve));
    }

    QTemporaryDir dir;
    QTemporaryDir templates;
    BenchDesignsHost host{templates.path()};
    std::unique_ptr<CTheDocument> document;
    bool made = false;
    CString key;
};

// A plain repeating list of the featured text's records: its subjects in row order, an empty id where
// a row breaks, each row with its label, as the featured text lists them. The breaks are read from the
// ids: a subject's name may be empty too.
class RowList : public CInfoSource {
public:
    RowList(CTheDocument *document, const std::vector<CString> &subjects, const std::vector<CString> &labels)
        : CInfoSource(document), m_subjects(subjects), m_labels(labels), m_at(subjects.size())
    {
    }
    bool IsMultiple() override { return true; }
    void Rewind() override { m_at = m_subjects.size(); }
    bool NextRecord() override
    {
        m_at = m_at >= m_subjects.size() ? 0 : m_at + 1;
        if (m_at >= m_subjects.size() || m_subjects[m_at].IsEmpty())
            ++m_row;
        const bool more = m_at < m_subjects.size();
        Entered(more ? &m_at : nullptr);
        return more;
    }
    bool IsRowBreak() override { return m_at < m_subjects.size() && m_subjects[m_at].IsEmpty(); }
    CString GetRowHeader() override { return m_row < m_labels.size() ? m_labels[m_row] : CString(); }

protected:
    // The position of the record the list moved to in the subjects; null past the last.
    virtual void Entered(const size_t *at) = 0;
    const std::vector<CString> &Subjects() const { return m_subjects; }

private:
    const std::vector<CString> &m_subjects;
    const std::vector<CString> &m_labels;
    size_t m_at;
    size_t m_row = 0;
};

// The featured text's records with the page's row labels: the subjects of its cells in row order.
std::vector<CString> FeaturedRecords(const CompositionState &state, std::vector<CString> &labels)
{
    INT32 rows = 0;
    std::vector<CString> records = CCompositePage::FeaturedSubjectList(state, rows);
    const RowNamesSettings settings;
    labels.clear();
    for (const QString &caption : RowNames(settings).MakeRowNames(rows))
        labels.emplace_back(caption + settings.Delimiter);
    return records;
}

// A plain repeating source of the subjects' names (`names` beside `subjects`), each answering every field.
class NameList : public RowList {
public:
    NameList(const std::vector<CString> &subjects, const std::vector<CString> &names, const std::vector<CString> &labels)
        : RowList(nullptr, subjects, labels), m_names(names)
    {
    }
    bool GetValue(const CString *, const CString &, UINT32, VARIANT *value, int) override
    {
        if (!m_name)
            return false;
        value->vt = VT_BSTR;
        value->bstrVal = SysAllocStringLen(m_name->GetString(), UINT(m_name->GetLength()));
        return true;
    }

protected:
    void Entered(const size_t *at) override { m_name = at ? &m_names[*at] : nullptr; }

private:
    const std::vector<CString> &m_names;
    const CString *m_name = nullptr;
};

// One subject's name as a plain source: the field values of its block copy.
class NameSource : public CInfoSource {
public:
    explicit NameSource(const CString &name) : CInfoSource(nullptr), m_name(name) {}
    bool GetValue(const CString *, const CString &, UINT32, VARIANT *value, int kind) override
    {
        if (kind != 0)
            return false;
        value->vt = VT_BSTR;
        value->bstrVal = SysAllocStringLen(m_name.GetString(), UINT(m_name.GetLength()));
        return true;
    }

private:
    const CString &m_name;
};

void BuildComposition(benchmark::State &state)
{
    const int count = int(state.range(0));
    Job job(count);
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    double ours = 0, peer = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::unique_ptr<CCompositePage> page = job.NewPage();
        page->PrepareLayout(true);
        page->WaitForArrangements();
        const ComPtr<IImage> block = page->GetBlockDesign(false);
        const ComPtr<IImage> design = page->GetPageDesign(true, 0, false);
        std::vector<CString> names;
        for (const CString &subject : page->GetFeaturedSubjects())
            names.push_back(job.document->GetItemDisplayName(subject));
        ComPtr<IImage> featured;
        GetFeaturedTextItem(block.get()).query(featured);
        state.ResumeTiming();
        auto t = Clock::now();
        const ComPtr<IImage> built = page->GetComposition(0);
        ours += Seconds(t);
        // The featured text's records as the build lists them: the subjects' names in row order with
        // the row breaks and labels.
        state.PauseTiming();
        std::vector<CString> labels;
        const std::vector<CString> records = FeaturedRecords(page->GetModeState(0), labels);
        std::vector<CString> recordNames(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            if (!records[i].IsEmpty())
                recordNames[i] = job.document->GetItemDisplayName(records[i]);
        // The copies are kept until after the clock, as the build keeps its composition: released one
        // by one inside it, each next copy would reuse the memory the last one freed.
        std::vector<ComPtr<IImage>> copies(names.size());
        state.ResumeTiming();
        t = Clock::now();
        for (size_t i = 0; i < names.size(); ++i) {
            block->Clone(copies[i].put());
            NameSource source(names[i]);
            RenderComposition(copies[i].get(), &source, false, kFillSkipHolders);
        }
        ComPtr<IImage> featuredCopy;
        featured->Clone(featuredCopy.put());
        NameList list(records, recordNames, labels);
        RenderComposition(featuredCopy.get(), &list, false, 0);
        const ComPtr<IImageRender> parts = CreateImageRenderItem(design.get(), kWholeDesign);
        peer += Seconds(t);
        if (!built || page->GetModeState(0).placedSubjects.size() != size_t(count)) {
            state.SkipWithError("the composition was not built");
            return;
        }
    }
    state.counters["pass_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["build_vs_clones"] = ours / peer;
}
BENCHMARK(BuildComposition)->Arg(100)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

void RequestWithoutWaiting(benchmark::State &state)
{
    Job job(int(state.range(0)));
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    double ours = 0, peer = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::unique_ptr<CCompositePage> page = job.NewPage(HeldSolve());
        page->PrepareLayout(true);
        // Both sides find the designs loaded: the first preparation reads them from the templates.
        CompositionState warm;
        page->PrepareComposition(warm, page.get(), CCompositePage::PlainBuild);
        // Fresh states on both sides, each prepared once; they go after the timing.
        std::vector<CompositionState> requested(kRequestsPerPass), alone(kRequestsPerPass);
        std::vector<ComPtr<IImage>> answers(kRequestsPerPass);
        const auto request = [&] {
            const auto t = Clock::now();
            for (size_t i = 0; i < size_t(kRequestsPerPass); ++i)
                answers[i] = page->RequestComposition(requested[i], false);
            ours += Seconds(t);
        };
        const auto prepare = [&] {
            const auto t = Clock::now();
            for (CompositionState &fresh : alone)
                page->PrepareComposition(fresh, page.get(), CCompositePage::PlainBuild);
            peer += Seconds(t);
        };
        state.ResumeTiming();
        // Each side goes first every other pass, so that neither always finds the memory the other left.
        if (state.iterations() % 2 == 0) {
            request();
            prepare();
        } else {
            prepare();
            request();
        }
        state.PauseTiming();
        for (int i = 0; i < kRequestsPerPass; ++i)
            if (!answers[size_t(i)] || requested[size_t(i)].buildState != CompositionState::Prepared) {
                state.SkipWithError("the request waited or failed");
                return;
            }
        requested.clear();
        alone.clear();
        state.ResumeTiming();
    }
    state.counters["pass_ms"] = ours / double(state.iterations()) / kRequestsPerPass * 1e3;
    state.counters["request_vs_prepare"] = ours / peer;
}
BENCHMARK(RequestWithoutWaiting)->Arg(100)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

// A plain repeating source of the featured text's records: each record answers through the
// subject's own source, the lookups the featured text makes for its names.
class SubjectList : public RowList {
public:
    using RowList::RowList;
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override
    {
        return m_current && m_current->GetValue(object, field, flags, value, kind);
    }
    void EndRecords() override { m_current.reset(); }

protected:
    void Entered(const size_t *at) override
    {
        m_current.reset();
        if (at)
            m_current = std::make_unique<CItemInfoSource>(GetDocument(), Subjects()[*at]);
    }

private:
    std::unique_ptr<CItemInfoSource> m_current;
};

// Each subject's name text in its filled block design.
std::vector<ComPtr<ITextFit>> NameTexts(CCompositePage &page)
{
    std::vector<ComPtr<ITextFit>> texts;
    for (const auto &[subject, record] : page.GetModeState(0).subjectHolders) {
        ComPtr<IImageItems> items;
        record.block.query(items);
        ComPtr<IImage> item;
        items->Item(Variant(CString("item1")), item.put());
        ComPtr<ITextFit> fit;
        item.query(fit);
        texts.push_back(fit);
    }
    return texts;
}

void EqualizeTextSizes(benchmark::State &state)
{
    Job job(int(state.range(0)), kSameSizeText);
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    const std::unique_ptr<CCompositePage> page = job.NewPage();
    if (!page->GetComposition(0)) {
        state.SkipWithError("the composition was not built");
        return;
    }
    const std::vector<ComPtr<ITextFit>> texts = NameTexts(*page);
    const double side = 100000;
    const double scale = std::min(side / kNameFrame.w, side / kNameFrame.h);
    const RECT rect{0, 0, LONG(scale * kNameFrame.w), LONG(scale * kNameFrame.h)};
    hvzImage::THvzFrameMapping mapping = hvzImage::kNeverSetFrameMapping;
    hvzImage::SetFrameMapping(mapping, kNameFrame, rect);
    const HDC dc = CreateCompatibleDC(nullptr);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        page->EqualizeTextSizes(page->GetModeState(0), 0);
        ours += Seconds(t);
        t = Clock::now();
        double least = 0;
        for (const ComPtr<ITextFit> &text : texts) {
            double size = 0;
            text->MeasureFit(dc, &mapping, &kNameFrame, &rect, 0, &size);
            least = least == 0 ? size : std::min(least, size);
        }
        peer += Seconds(t);
        benchmark::DoNotOptimize(least);
    }
    DeleteDC(dc);
    state.counters["pass_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["equalize_vs_measure"] = ours / peer;
}
BENCHMARK(EqualizeTextSizes)->Arg(100)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

void FillFeaturedText(benchmark::State &state)
{
    Job job(int(state.range(0)));
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    const std::unique_ptr<CCompositePage> page = job.NewPage();
    if (!page->GetComposition(0)) {
        state.SkipWithError("the composition was not built");
        return;
    }
    const ComPtr<ITextItem> featured = GetFeaturedTextItem(page->GetBlockDesign(false).get());
    ComPtr<IImage> featuredImage;
    featured.query(featuredImage);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        page->FillFeaturedTexts(page->GetModeState(0), 0);
        ours += Seconds(t);
        ComPtr<IImage> copy;
        featuredImage->Clone(copy.put());
        // The same records as the featured text: its subjects with the row breaks and labels.
        std::vector<CString> labels;
        const std::vector<CString> subjects = FeaturedRecords(page->GetModeState(0), labels);
        SubjectList list(job.document.get(), subjects, labels);
        t = Clock::now();
        RenderComposition(copy.get(), &list, false, 0);
        peer += Seconds(t);
    }
    state.counters["pass_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["featured_vs_list"] = ours / peer;
}
BENCHMARK(FillFeaturedText)->Arg(100)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

void FirstPictureOnScreen(benchmark::State &state)
{
    Job job(int(state.range(0)));
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    double ours = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::unique_ptr<CCompositePage> page = job.NewPage(HeldSolve());
        state.ResumeTiming();
        const auto t = Clock::now();
        page->StartPreparation();
        const ComPtr<IImage> first = page->RequestComposition(page->GetModeState(0), false);
        ours += Seconds(t);
        if (!first || page->IsPrepared()) {
            state.SkipWithError("no prepared design while the solve is held");
            return;
        }
    }
    state.counters["pass_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["first_vs_frame"] = ours / double(state.iterations()) / kFrameSeconds;
}
BENCHMARK(FirstPictureOnScreen)->Arg(100)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
