// One keystroke in the names view's find edit: the prefix lookup of a three-letter text in the
// folder and other-subject indexes (CGroupNamesFindData::Find) against a linear scan of the same
// upper-cased find texts collecting the same lines; goal scan_vs_index at least 20. Half of the
// subjects are in the group's folder. Sizes: 5,000, 10,000 and 20,000 subjects. Reported: the
// time of one lookup and the ratio. The job file is deleted with its temporary folder.
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "groups/groupnamesfinddata.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kLetters = 26;
constexpr int kNameLetters = 6;
// Lookups timed per iteration, each with another prefix.
constexpr int kLookups = 200;

CString RandomName(std::mt19937 &random)
{
    QString name;
    for (int i = 0; i < kNameLetters; ++i)
        name += QChar('a' + int(random() % kLetters));
    return CString(name);
}

struct Job {
    explicit Job(int subjects)
    {
        bench::StartJobFileApplication("bench_groupnamesfind");
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        made = document->CreateJob(CString(dir.filePath("names.gqv")), 0, {}, false);
        if (!made)
            return;
        folder = document->AddFolder(CString(), CString("Class"), CDetailsValues());
        CDetailsFields fields;
        fields.Add({2, "id-first", "First", DetailText, {}, {}, SpecialFirstName, {}});
        fields.Add({2, "id-last", "Last", DetailText, {}, {}, SpecialLastName, {}});
        document->SetItemDetailFields(fields);
        std::mt19937 random(122);
        for (int n = 0; n < subjects; ++n) {
            CDetailsValues details;
            details.Set("id-first", Variant(RandomName(random)));
            details.Set("id-last", Variant(RandomName(random)));
            document->AddItem(n % 2 ? folder : CString(), CString(), details);
        }
    }
    QTemporaryDir dir;
    std::unique_ptr<CTheDocument> document;
    CString folder;
    bool made = false;
};

void GroupNamesFind(benchmark::State &state)
{
    Job job(int(state.range(0)));
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    CGroupNamesFindData data;
    data.ResetSubjectLists(*job.document, job.folder);
    std::unique_ptr<CItemText> provider = MakeItemText(*job.document, kViaName);
    data.ResetFindData(*job.document, provider.get());
    // The peer's list: the same upper-cased texts, folder subjects first.
    std::vector<std::pair<QString, CString>> texts;
    for (const IdList *subjects : {&data.GetFolderSubjects(), &data.GetOtherSubjects()})
        for (const CString &id : *subjects)
            texts.push_back({CString(provider->GetText(*job.document, id)).MakeUpper().qstring(), id});
    std::mt19937 random(7);
    std::vector<CString> prefixes;
    for (int i = 0; i < kLookups; ++i)
        prefixes.push_back(RandomName(random).Left(3));
    const auto notPlaced = [](const CString &) { return false; };

    double index = 0, scan = 0;
    size_t found = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        for (const CString &prefix : prefixes)
            found += data.Find(prefix, notPlaced).lines.size();
        index += Seconds(t);
        t = Clock::now();
        for (const CString &prefix : prefixes) {
            const QString upper = CString(prefix).MakeUpper().qstring();
            std::vector<CGroupNamesFindData::Line> lines;
            for (const auto &[text, id] : texts)
                if (text.startsWith(upper))
                    lines.push_back({id, notPlaced(id)});
            found += lines.size();
        }
        scan += Seconds(t);
    }
    benchmark::DoNotOptimize(found);
    state.counters["lookup_us"] = index / double(state.iterations() * kLookups) * 1e6;
    state.counters["scan_vs_index"] = scan / index;
}

BENCHMARK(GroupNamesFind)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
