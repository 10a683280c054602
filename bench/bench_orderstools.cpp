// The orders tools bar's subject search after the job changed.
// Goal: typing into the subject box after a subject was added (which marks the index stale) costs a
// modest multiple of reading every subject's last, first and middle name through the document, the
// floor any rebuild of the name index pays (counter search_vs_names). The search rebuilds the index
// and walks it for the typed prefix, listing the matches by caption. Sizes: 5,000 and 20,000
// subjects. The job file is made in a temporary folder, deleted at the end.
#include "controls/options/options.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "filestore/filestore.h"
#include "foundation/events/events.h"
#include "model/details/detailsvalues.h"
#include "orders/orderstoolsdlg.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>

namespace {

const char *const kLastNames[] = {"Smith", "Jones", "Brown", "Small", "Adams", "Osmith", "Lee", "Smithers"};

CDetailsField field(const char *id, const char *name, int special)
{
    CDetailsField f;
    f.id = CString(id);
    f.name = CString(name);
    f.special = special;
    return f;
}

void fillSubjects(CTheDocument &document, int count)
{
    CDetailsFields fields;
    fields.Add(field("f", "First", SpecialFirstName));
    fields.Add(field("l", "Last", SpecialLastName));
    fields.Add(field("m", "Middle", SpecialMiddleName));
    document.SetItemDetailFields(fields);
    const CString folder = document.AddFolder(CString(), CString("Room"), CDetailsValues());
    for (int n = 0; n < count; ++n) {
        CDetailsValues values;
        values.Set(CString("l"), Variant(CString(kLastNames[n % 8])));
        values.Set(CString("f"), Variant(CString(("First" + std::to_string(n)).c_str())));
        values.Set(CString("m"), Variant(CString(n % 2 ? "M" : "")));
        document.AddItem(folder, CString(), values);
    }
}

void BM_ToolsBarSubjectSearch(benchmark::State &state)
{
    bench::app();
    StartFileStore();
    QTemporaryDir dir;
    const CString savedPath = GetOptions().FilesPath;
    GetOptions().FilesPath = CString(dir.path() + '/');
    {
        CTheDocument document(2);
        QMainWindow main;
        auto *tools = new COrdersToolsDlg(&document);
        if (!tools->CreateDocked(&main, COrdersToolsDlg::IDD, CString("Orders Tools"), Qt::LeftDockWidgetArea) ||
            !document.CreateJob(CString(dir.filePath(QStringLiteral("bench.gqv"))), 0, {}, false)) {
            state.SkipWithError("no job");
            return;
        }
        tools->SetActive(true);
        fillSubjects(document, int(state.range(0)));
        auto *box = static_cast<QLineEdit *>(tools->GetDlgItem(COrdersToolsDlg::IDC_SUBJECT));

        double search = 0, floor = 0;
        int listed = 0;
        for (auto _ : state) {
            box->clear();
            document.RaiseEvent(AddItemEvent(CString()));
            auto start = bench::Clock::now();
            box->setText(QStringLiteral("SMI"));
            search += bench::Seconds(start);
            listed = tools->GetPickList(COrdersToolsDlg::Subjects)->GetCount();

            start = bench::Clock::now();
            int length = 0;
            for (const CString &id : document.GetItems())
                length +=
                    (document.GetItemLastName(id) + document.GetItemFirstName(id) + document.GetItemMiddleName(id))
                        .GetLength();
            floor += bench::Seconds(start);
            benchmark::DoNotOptimize(length);
        }
        // "Smith" and "Smithers" begin so, "Small" and "Osmith" do not.
        if (listed != int(state.range(0)) / 4)
            state.SkipWithError("the search listed another number of subjects");
        state.counters["search_vs_names"] = floor > 0 ? search / floor : 0;
        tools->DestroyWindow();
        document.CloseJob();
    }
    GetOptions().FilesPath = savedPath;
}
BENCHMARK(BM_ToolsBarSubjectSearch)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
