// Opening the print dialog (building it and filling its grid, version list and copies) on a job of
// group pages, beside filling a QTableWidget with the same rows of three columns (a check box and
// title, the copies, the extras) and sizing its columns. Goal: open_vs_table at most 2 for 2,000
// group pages; series of 200 and 2,000. The job is a store double in memory; nothing is written.
#include "bench/benchsupport.h"
#include "print/dialogs/printgroupdlg.h"
#include "tests/print/printdlgtest.h"

#include <QHeaderView>
#include <QTableWidget>
#include <benchmark/benchmark.h>

namespace {

using bench::Clock;
using bench::Seconds;

void BM_PrintDialogOpen(benchmark::State &state)
{
    bench::app();
    const int groups = int(state.range(0));
    printdlgtest::GroupDocument doc;
    for (int i = 0; i < groups; ++i) {
        printdlgtest::GroupPageData page;
        page.key = CString(QString::number(i + 1));
        page.title = CString(QStringLiteral("Class %1").arg(i + 1));
        page.copies.CopiesFrom = 3;
        page.copies.ExplicitCopies = SHORT(1 + i % 3);
        page.copies.ExtraCopies = SHORT(i % 2);
        if (i % 10 == 0)
            page.versions = printdlgtest::Versions({"Sepia", "Colour"});
        doc.store.pages.push_back(page);
    }
    printdlgtest::ResetPrintSettings();
    double ours = 0;
    double peer = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            CPrintGroupDlg dialog(*doc.document);
            if (!dialog.Create() || dialog.Grid().GetRowCount() != groups + 1 ||
                dialog.Grid().GetItemText(groups, CPrintGroupDlg::kColCopies) !=
                    CString(QString::number(1 + (groups - 1) % 3))) {
                state.SkipWithError("the dialog did not list the groups");
                return;
            }
        }
        ours += Seconds(start);

        start = Clock::now();
        {
            QTableWidget table(groups, 3);
            table.setHorizontalHeaderLabels({"Groups (select to print)", "Copies", "Extras"});
            for (int row = 0; row < groups; ++row) {
                const printdlgtest::GroupPageData &page = doc.store.pages[std::size_t(row)];
                auto *title = new QTableWidgetItem(page.title.qstring());
                title->setFlags(title->flags() | Qt::ItemIsUserCheckable);
                title->setCheckState(Qt::Unchecked);
                table.setItem(row, 0, title);
                table.setItem(row, 1, new QTableWidgetItem(QString::number(page.copies.ExplicitCopies)));
                table.setItem(row, 2, new QTableWidgetItem(QString::number(page.copies.ExtraCopies)));
            }
            table.resizeColumnsToContents();
            benchmark::DoNotOptimize(table.horizontalHeader()->sectionSize(0));
        }
        peer += Seconds(start);
    }
    state.counters["open_vs_table"] = peer > 0 ? ours / peer : 0;
    state.counters["groups"] = groups;
}

} // namespace

BENCHMARK(BM_PrintDialogOpen)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
