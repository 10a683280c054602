// Editing and dropping in details mode over a job file of 20,000 subjects x 10 detail fields in a
// temporary folder (removed afterwards), each against a fair peer in the same run (ratios as
// counters):
// - typing: 1,000 values typed into rows in view of the subjects page through the grid's editor
//   protocol (the cell's editor opened, its text set, the editor closed so that it reports) against
//   1,000 SetItemDetailValue calls made directly; the page follows both through one row refresh per
//   value, and each value ends with the event loop's pending work (goal <= 1.3x);
// - drop: 1,000 and 5,000 subjects dropped on a folder of the folders tree, the block written as
//   the page writes it, against the same AddItemToFolder calls (goal <= 1.3x).
#include "controls/grid/gridctrl.h"
#include "controls/grid/inplaceedit.h"
#include "controls/widgets/mytreectrl.h"
#include "controls/options/options.h"
#include "app/mainframe.h"
#include "bench/benchdetails.h"
#include "bench/benchsupport.h"
#include "details/data/detailsdatapage.h"
#include "details/data/detailsdragdata.h"
#include "details/folders/detailsfoldersview.h"
#include "details/detailsstart.h"
#include "document/document.h"
#include "filestore/filestore.h"
#include "foundation/events/events.h"
#include "platform/ui/window/keys.h"

#include <QApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>
#include <benchmark/benchmark.h>

namespace {

constexpr int kSubjects = 20000;
constexpr int kFields = 10;
constexpr int kEdits = 1000;
// The rows typed into: those in view, as a user types; scrolling to far rows is the grid's own cost.
constexpr int kRowsInView = 20;
constexpr int kWidth = 1600;
constexpr int kHeight = 900;

// The folder of the job file, removed as the process ends. The job is kept to the end of the process
// as the application is (destroyed at exit, its widgets would reach Qt's globals already gone), so
// the folder cannot be a part of it.
QTemporaryDir &jobFolder()
{
    static QTemporaryDir folder;
    return folder;
}

struct Job {
    Job()
    {
        StartFileStore();
        StartDetails();
        GetOptions().FileOnNew = false;
        GetOptions().DetailsColumns = {{3, true}, {12, true}, {11, true}};
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        window = std::make_unique<QWidget>();
        window->resize(kWidth, kHeight);
        view = new CDetailsDataView(document.get(), window.get());
        view->setGeometry(400, 0, kWidth - 400, kHeight);
        tree = new CDetailsFoldersView(document.get(), nullptr, window.get());
        tree->setGeometry(0, 0, 400, kHeight);
        window->show();
        window->activateWindow();
        made = QTest::qWaitForWindowActive(window.get()) &&
               document->CreateJob(CString(jobFolder().filePath("editing.gqv")), 0, {}, false);
        if (!made)
            return;
        const CDetailsFields fields = bench::DetailFields(kFields);
        document->SetItemDetailFields(fields);
        home = document->AddFolder(CString(), CString("Home"), CDetailsValues());
        target = document->AddFolder(CString(), CString("Target"), CDetailsValues());
        for (int s = 0; s < kSubjects; ++s)
            ids.push_back(document->AddItem(home, CString(QString("Subject %1").arg(s)),
                                            bench::DetailValues(fields, [s](int) { return s; })));
        document->RaiseEvent(DetailItemsFieldsChangedEvent());
        page().ShowAll();
    }

    CDetailsDataPage &page() const { return *static_cast<CDetailsDataPage *>(view->GetPage(0)); }

    std::unique_ptr<CTheDocument> document;
    std::unique_ptr<QWidget> window;
    CDetailsDataView *view = nullptr;
    CDetailsFoldersView *tree = nullptr;
    CString home, target;
    std::vector<CString> ids;
    bool made = false;
};

Job &job()
{
    static Job *made = [] {
        bench::app();
        return new Job;
    }();
    return *made;
}

// What the event loop does before the next keystroke: delivers what was posted (the updates,
// layout requests and messages an edit queues) and deletes what was closed. Left queued, Qt's
// queue would only grow, and every later post and deletion would search it.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Types `text` into the cell as the editor does: opened by a click, its text replaced, closed,
// and the event loop's work done before the next keystroke.
bool typeInto(CGridCtrl &grid, int row, int col, const QString &text)
{
    grid.SetFocusCell(row, col);
    grid.OnEditCell(row, col, VK_LBUTTON);
    auto *editor = dynamic_cast<CInPlaceEdit *>(QApplication::focusWidget());
    if (!editor)
        return false;
    editor->setText(text);
    grid.EndEditing();
    settle();
    return true;
}

void DetailsTyping(benchmark::State &state)
{
    Job &j = job();
    if (!j.made)
        return state.SkipWithError("no job");
    CGridCtrl &grid = j.page().Grid();
    const int column = j.page().GetColumn(CString("F3"));
    double typed = 0, direct = 0, unchanged = 0;
    int serial = 0;
    for (auto _ : state) {
        // The editors alone: each closes with the text it opened with, so nothing is stored.
        auto open = bench::Clock::now();
        for (int i = 0; i < kEdits; ++i) {
            const int row = 1 + i % kRowsInView;
            if (!typeInto(grid, row, column, grid.GetItemText(row, column).qstring()))
                return state.SkipWithError("no editor opened");
        }
        unchanged += bench::Seconds(open);
        QCoreApplication::sendPostedEvents();
        auto start = bench::Clock::now();
        for (int i = 0; i < kEdits; ++i)
            if (!typeInto(grid, 1 + i % kRowsInView, column, QString("t%1").arg(++serial)))
                return state.SkipWithError("no editor opened");
        typed += bench::Seconds(start);
        QCoreApplication::sendPostedEvents();
        start = bench::Clock::now();
        for (int i = 0; i < kEdits; ++i) {
            j.document->SetItemDetailValue(j.page().GetRowObject(1 + i % kRowsInView), CString("F3"),
                                           Variant(CString(QString("d%1").arg(++serial))));
            settle();
        }
        direct += bench::Seconds(start);
    }
    state.counters["typed_vs_direct"] = typed / direct;
    // What the editor widgets cost by themselves, against the same direct calls.
    state.counters["editors_only_vs_direct"] = unchanged / direct;
}
BENCHMARK(DetailsTyping)->Unit(benchmark::kMillisecond)->Iterations(2);

void DetailsDrop(benchmark::State &state)
{
    Job &j = job();
    if (!j.made)
        return state.SkipWithError("no job");
    const int count = int(state.range(0));
    DetailsDragData data;
    data.sourceFolder = j.home;
    for (int i = 0; i < count; ++i)
        data.ids.push_back(j.ids[size_t(i)]);
    QMimeData mime;
    mime.setData(QString::fromLatin1(kClipboardFormatNames[1]), WriteDetailsDragData(data));
    CMyTreeCtrl &treeCtrl = j.tree->Tree();
    double dropped = 0, direct = 0;
    const auto clear = [&] {
        for (const CString &id : data.ids)
            j.document->RemoveItemFromFolder(id, j.target);
    };
    for (auto _ : state) {
        const QPoint at = treeCtrl.visualItemRect(j.tree->FolderItem(j.target)).center();
        auto start = bench::Clock::now();
        const bool taken = j.tree->OnDrop(treeCtrl.viewport(), &mime, DROPEFFECT_COPY, CPoint(at.x(), at.y()));
        dropped += bench::Seconds(start);
        if (!taken || j.document->GetFolderItems(j.target).size() != count)
            return state.SkipWithError("the drop was not taken");
        clear();
        start = bench::Clock::now();
        for (const CString &id : data.ids)
            j.document->AddItemToFolder(id, j.target);
        direct += bench::Seconds(start);
        clear();
    }
    state.counters["drop_vs_direct"] = dropped / direct;
}
BENCHMARK(DetailsDrop)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
