// Filling a subject caption as pages do: a ten-field caption ("@First @Last", detail fields of the
// subject, its home folder and the job, the folder's name and the subject's key) expanded for every
// subject of a job file through one new CItemInfoSource per subject, against the same detail
// lookups made directly on the document (the subject's, its folder's and the job's details read once
// per subject, each field looked up subject, folder, job in turn) and the same text put together by
// hand. Goal: caption_vs_direct at most 2. Reported: the time of one pass and the ratio. Sizes: the
// first 500, 1,000 and 5,000 subjects of a job of BENCH_CAPTION_SUBJECTS (default 5000) in 50
// folders under one top folder.
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "document/subjects/fieldtext.h"
#include "render/infosources/iteminfosource.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;

const char *const kCaption = "@First @Last, @Colour #@Number (@Phone), @folder - @Room grade @Grade, @key, @x";
// The detail fields of the caption in its order, each looked up subject, folder, job.
const char *const kDetailFields[] = {"First", "Last", "Colour", "Number", "Phone"};
const char *const kFolderFields[] = {"Room", "Grade"};

CString Text(const char *prefix, int n)
{
    return CString((prefix + std::to_string(n)).c_str());
}

CDetailsField TextField(const char *name)
{
    CDetailsField field;
    field.id = CString("id-") + CString(name);
    field.name = CString(name);
    return field;
}

CDetailsFields TextFields(std::initializer_list<const char *> names)
{
    CDetailsFields fields;
    for (const char *name : names)
        fields.Add(TextField(name));
    return fields;
}

struct Job {
    Job()
    {
        bench::StartJobFileApplication("bench_infosources");
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        made = document->CreateJob(CString(dir.filePath("captions.gqv")), 0, {}, false);
        if (!made)
            return;
        document->SetItemDetailFields(TextFields({"First", "Last", "Colour", "Number", "Phone"}));
        document->SetFolderDetailFields(TextFields({"Room", "Grade"}));
        document->SetFileDetailFields(TextFields({"x"}));
        document->SetJobDetails(CDetailsValues().With(CString("id-x"), Variant(CString("Summer"))));
        const CString top = document->AddFolder(CString(), CString("School"), CDetailsValues());
        IdList folders;
        for (int f = 0; f < 50; ++f)
            folders.append(document->AddFolder(top, Text("Class ", f),
                                               CDetailsValues()
                                                   .With(CString("id-Room"), Variant(Text("R", f)))
                                                   .With(CString("id-Grade"), Variant(Text("", f % 6)))));
        const int count = bench::SizeFromEnvironment("BENCH_CAPTION_SUBJECTS", 5000);
        for (int i = 0; i < count; ++i) {
            const CDetailsValues details = CDetailsValues()
                                               .With(CString("id-First"), Variant(Text("First", i)))
                                               .With(CString("id-Last"), Variant(Text("Last", i)))
                                               .With(CString("id-Colour"), Variant(Text("Colour ", i % 20)))
                                               .With(CString("id-Number"), Variant(Text("", i)))
                                               .With(CString("id-Phone"), Variant(Text("555-", i)));
            subjects.push_back(document->AddItem(folders[i % folders.size()], Text("S", i), details));
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<CTheDocument> document;
    bool made = false;
    std::vector<CString> subjects;
};

Job &TheJob()
{
    static Job job;
    return job;
}

// The field's text from the first of the details that has it, as the caption asks it.
CString Lookup(CTheDocument &document, std::initializer_list<const CDetails *> levels, const char *field)
{
    for (const CDetails *details : levels) {
        Variant value;
        if (document.GetDetailValue(*details, CString(field), 0, &value, 0) && !value.isEmpty())
            return value.vt == VT_BSTR ? value.toText() : CString();
    }
    return CString();
}

// The caption put together from direct document lookups.
CString DirectCaption(CTheDocument &document, const CDetails &job, const CString &subject)
{
    const CDetails own{*document.GetItemDetailFields(), document.GetItemDetails(subject)};
    const CString folder = document.GetItemHomeFolder(subject);
    const CDetails home{*document.GetFolderDetailFields(), document.GetFolderDetails(folder)};
    CString text[std::size(kDetailFields)];
    for (size_t i = 0; i < std::size(kDetailFields); ++i)
        text[i] = Lookup(document, {&own, &home, &job}, kDetailFields[i]);
    CString room[std::size(kFolderFields)];
    for (size_t i = 0; i < std::size(kFolderFields); ++i)
        room[i] = Lookup(document, {&own, &home, &job}, kFolderFields[i]);
    return text[0] + " " + text[1] + ", " + text[2] + " #" + text[3] + " (" + text[4] + "), " +
           document.GetFolderName(folder) + " - " + room[0] + " grade " + room[1] + ", " +
           document.GetItemKey(subject) + ", " + Lookup(document, {&own, &home, &job}, "x");
}

void ExpandSubjectCaptions(benchmark::State &state)
{
    Job &job = TheJob();
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    CTheDocument &document = *job.document;
    const CString caption(kCaption);
    const std::vector<CString> subjects(job.subjects.begin(),
                                        job.subjects.begin() + std::min<size_t>(state.range(0), job.subjects.size()));
    double ours = 0, direct = 0;
    for (auto _ : state) {
        std::vector<CString> expanded, made;
        expanded.reserve(subjects.size());
        made.reserve(subjects.size());
        auto t = Clock::now();
        for (const CString &subject : subjects) {
            CItemInfoSource source(&document, subject);
            expanded.push_back(ExpandFieldText(source, caption));
        }
        ours += Seconds(t);

        t = Clock::now();
        const CDetails jobDetails{*document.GetFileDetailFields(), document.GetJobDetails()};
        for (const CString &subject : subjects)
            made.push_back(DirectCaption(document, jobDetails, subject));
        direct += Seconds(t);
        if (expanded != made) {
            state.SkipWithError(
                ("captions differ: " + expanded.front().toUtf8() + " / " + made.front().toUtf8()).c_str());
            return;
        }
    }
    state.counters["pass_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["caption_vs_direct"] = ours / direct;
}
BENCHMARK(ExpandSubjectCaptions)->Arg(500)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
