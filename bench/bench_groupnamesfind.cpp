// One keystroke in the names view's find edit, two ways, each against a linear scan of the same
// upper-cased find texts; goal scan_vs_index at least 20 for the three-letter prefixes. Half of the
// subjects are in the group's folder. Sizes: 5,000, 10,000 and 20,000 subjects. The job file is
// deleted with its temporary folder.
// GroupNamesFind: the prefix lookup of a three-letter text in the folder and other-subject indexes
// (CGroupNamesFindData::Find) against the scan collecting the same lines.
// GroupNamesFindKeystroke: the view's find text grown by its third letter, as a keystroke grows it
// (the change runs the lookup and refills the pick list), against the same change of a plain line
// edit whose change scans the texts and fills a pick list with the same lines the same way. Qt's
// handling of the key event itself, the same for both, is left out.
#include "controls/grid/gridctrl.h"
#include "controls/widgets/menulist.h"
#include "controls/widgets/picklist.h"
#include "bench/benchnamesjob.h"
#include "bench/benchsupport.h"
#include "groups/names/groupnamesdataview.h"

#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;
using Line = CGroupNamesFindData::Line;

// Lookups timed per iteration, each with another prefix.
constexpr int kLookups = 200;
constexpr int kPrefixLetters = 3;
constexpr int kFolderEvery = 2;

struct Texts {
    // The upper-cased find texts of the folder's subjects, then of the others, with their ids.
    std::vector<std::pair<QString, CString>> all;
    int folderCount = 0;
};

Texts FindTexts(CTheDocument &document, const CGroupNamesFindData &data, CItemText &provider)
{
    Texts texts;
    for (const IdList *subjects : {&data.GetFolderSubjects(), &data.GetOtherSubjects()})
        for (const CString &id : *subjects)
            texts.all.push_back({CString(provider.GetText(document, id)).MakeUpper().qstring(), id});
    texts.folderCount = int(data.GetFolderSubjects().size());
    return texts;
}

// The scan's lines: folder matches, the separator, other matches (placed as `isPlaced` says).
std::vector<Line> ScanLines(const Texts &texts, const CString &prefix,
                            const std::function<bool(const CString &)> &isPlaced)
{
    const QString upper = CString(prefix).MakeUpper().qstring();
    std::vector<Line> lines;
    for (int i = 0; i < int(texts.all.size()); ++i) {
        if (i == texts.folderCount)
            lines.push_back({CString(), false});
        const auto &[text, id] = texts.all[size_t(i)];
        if (text.startsWith(upper))
            lines.push_back({id, isPlaced(id)});
    }
    if (texts.folderCount == int(texts.all.size()))
        lines.push_back({CString(), false});
    return lines;
}

std::vector<CString> Prefixes(int letters)
{
    std::mt19937 random(7);
    std::vector<CString> prefixes;
    for (int i = 0; i < kLookups; ++i)
        prefixes.push_back(bench::RandomName(random).Left(letters));
    return prefixes;
}

void GroupNamesFind(benchmark::State &state)
{
    bench::NamesJob job("bench_groupnamesfind", int(state.range(0)), kFolderEvery);
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    CGroupNamesFindData data;
    data.ResetSubjectLists(*job.document, job.folder);
    std::unique_ptr<CItemText> provider = MakeItemText(*job.document, kViaName);
    data.ResetFindData(*job.document, provider.get());
    const Texts texts = FindTexts(*job.document, data, *provider);
    const std::vector<CString> prefixes = Prefixes(kPrefixLetters);
    const auto notPlaced = [](const CString &) { return false; };

    double index = 0, scan = 0;
    size_t found = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        for (const CString &prefix : prefixes)
            found += data.Find(prefix, notPlaced).lines.size();
        index += Seconds(t);
        t = Clock::now();
        for (const CString &prefix : prefixes)
            found += ScanLines(texts, prefix, notPlaced).size();
        scan += Seconds(t);
    }
    benchmark::DoNotOptimize(found);
    state.counters["lookup_us"] = index / double(state.iterations() * kLookups) * 1e6;
    state.counters["scan_vs_index"] = scan / index;
}

void GroupNamesFindKeystroke(benchmark::State &state)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::NamesJob job("bench_groupnamesfind", int(state.range(0)), kFolderEvery);
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    CTheDocument &document = *job.document;
    CGroupNames rows;
    rows.Clear();
    rows.AddRow(CString("Front"), 0);
    const CString group = job.MakeGroup(rows);

    CGroupNamesDataView view(&document);
    view.resize(view.GetTemplateSize() * 2);
    view.ViaList().SelectValue(MenuListInt(kViaName));
    view.SetGroup(group);
    // Choosing the row enables the find edit.
    view.RowsGrid().SetFocusCell(1, 0);
    view.RowsGrid().SetSelectedRows(1, 1);
    view.RowsGrid().SendMessageToParent(1, 0, GVN_SELCHANGED);
    QLineEdit &find = view.FindEdit();

    // The peer: a line edit whose change scans the same texts and fills its own pick list.
    CGroupNamesFindData data;
    data.ResetSubjectLists(document, job.folder);
    std::unique_ptr<CItemText> provider = MakeItemText(document, kViaName);
    data.ResetFindData(document, provider.get());
    const Texts texts = FindTexts(document, data, *provider);
    QWidget peer;
    auto *peerEdit = new QLineEdit(&peer);
    CPickList peerPick(&peer);
    peerPick.setGeometry(view.PickList().geometry());
    std::vector<CString> peerIds;
    QObject::connect(peerEdit, &QLineEdit::textChanged, [&](const QString &text) {
        peerPick.ResetContent();
        peerIds.clear();
        if (text.isEmpty())
            return;
        const auto placed = [&view](const CString &id) { return view.WorkingCopy().IsPlaced(id); };
        peerPick.EnableRedraw(false);
        for (const Line &line : ScanLines(texts, CString(text), placed)) {
            if (line.IsSeparator())
                peerPick.AddItem(nullptr);
            else
                peerPick.AddItem(document.GetItemLabel(line.subjectId), line.placed);
            peerIds.push_back(line.subjectId);
        }
        peerPick.EnableRedraw(true);
    });

    const std::vector<CString> prefixes = Prefixes(kPrefixLetters);
    double index = 0, scan = 0;
    size_t shown = 0;
    for (auto _ : state) {
        for (const CString &prefix : prefixes) {
            const QString typed = prefix.qstring();
            find.setText(typed.left(kPrefixLetters - 1));
            auto t = Clock::now();
            find.setText(typed);
            index += Seconds(t);
            peerEdit->setText(typed.left(kPrefixLetters - 1));
            t = Clock::now();
            peerEdit->setText(typed);
            scan += Seconds(t);
            if (find.text() != typed || view.PickList().GetCount() != peerPick.GetCount()) {
                state.SkipWithError("the keystroke did not find what the scan found");
                return;
            }
            shown += size_t(view.PickList().GetCount());
        }
    }
    benchmark::DoNotOptimize(shown);
    state.counters["keystroke_us"] = index / double(state.iterations() * kLookups) * 1e6;
    state.counters["scan_vs_index"] = scan / index;
}

BENCHMARK(GroupNamesFind)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(GroupNamesFindKeystroke)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
