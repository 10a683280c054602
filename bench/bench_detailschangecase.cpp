// Change case of one text field over every subject of a job file in a temporary folder (removed
// afterwards), with the subjects page shown and listing them all, against its fair peer in the same
// run: the same SetItemDetailValue calls made directly, the page following each. Sizes 5,000,
// 10,000 and 20,000 subjects (the studio's large job); goal <= 1.3x at 20,000. Counters: the ratio,
// and the grid's repaints after the command (one: the page draws once, at the batch's end).
#include "controls/grid/gridctrl.h"
#include "controls/options/options.h"
#include "bench/benchdetails.h"
#include "bench/benchsupport.h"
#include "details/dialogs/detailschangecasedlg.h"
#include "details/data/detailsdatapage.h"
#include "details/detailsstart.h"
#include "document/document.h"
#include "filestore/filestore.h"
#include "foundation/events/events.h"
#include "model/details/detailvalue.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

constexpr int kFields = 10;
constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr UINT ID_CHANGE_CASE = 35316;
const CString kFieldId("F3");
const CString kFieldName("FIELD 3");

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The folder of the job files, removed as the process ends. The last job is kept to the end of the
// process (see job()), so the folder cannot be a part of it.
QTemporaryDir &jobFolder()
{
    static QTemporaryDir folder;
    return folder;
}

struct Job {
    explicit Job(int subjects)
    {
        StartFileStore();
        StartDetails();
        GetOptions().FileOnNew = false;
        GetOptions().DetailsColumns = {{3, true}, {12, true}, {11, true}};
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        window = std::make_unique<QWidget>();
        window->resize(kWidth, kHeight);
        view = new CDetailsDataView(document.get(), window.get());
        view->setGeometry(0, 0, kWidth, kHeight);
        window->show();
        made = QTest::qWaitForWindowExposed(window.get()) &&
               document->CreateJob(CString(jobFolder().filePath(QString("changecase-%1.gqv").arg(subjects))), 0, {},
                                   false);
        if (!made)
            return;
        const CDetailsFields fields = bench::DetailFields(kFields);
        document->SetItemDetailFields(fields);
        const CString home = document->AddFolder(CString(), CString("Home"), CDetailsValues());
        for (int s = 0; s < subjects; ++s) {
            CDetailsValues values;
            for (int f = 0; f < kFields; ++f)
                values.Set(fields.GetAt(f).id, Variant(CString(QString("mcName o'value-%1 %2").arg(f).arg(s))));
            ids.push_back(document->AddItem(home, CString(QString("Subject %1").arg(s)), values));
        }
        document->RaiseEvent(DetailItemsFieldsChangedEvent());
        page().ShowAll();
        view->SelectTab(0);
        QCoreApplication::processEvents();
    }

    CDetailsDataPage &page() const { return *static_cast<CDetailsDataPage *>(view->GetPage(0)); }

    std::unique_ptr<CTheDocument> document;
    std::unique_ptr<QWidget> window;
    CDetailsDataView *view = nullptr;
    std::vector<CString> ids;
    bool made = false;
};

// One job per size, the one before it closed first. The last one is kept to the end of the process
// as the application is: destroyed at exit, its widgets would reach Qt's globals already gone.
Job &job(int subjects)
{
    static Job *made = nullptr;
    static int size = 0;
    bench::app();
    if (!made || size != subjects) {
        delete made;
        made = nullptr;
        made = new Job(subjects);
        size = subjects;
    }
    return *made;
}

void DetailsChangeCase(benchmark::State &state)
{
    const int subjects = int(state.range(0));
    Job &j = job(subjects);
    if (!j.made)
        return state.SkipWithError("no job");
    // The dialog's answer: the field in lower case. The peer turns the texts upper case again, so
    // that each side's every run writes new texts (a text written unchanged raises nothing).
    const ChangeCaseRunner previous = SetChangeCaseRunner([&](CTheDocument &, DetailsLevel, QWidget *) {
        GetChangeCaseChoice().LastChangeCaseField = kFieldName;
        GetChangeCaseChoice().LastChangeCaseMode = ChangeCaseChoice::Lower;
        return true;
    });
    PaintCounter counter;
    QWidget *viewport = j.page().Grid().viewport();
    viewport->installEventFilter(&counter);
    double command = 0, direct = 0;
    int repaints = 0;
    bool wrong = false;
    for (auto _ : state) {
        QCoreApplication::processEvents();
        counter.paints = 0;
        auto start = bench::Clock::now();
        j.page().OnCmdMsg(ID_CHANGE_CASE);
        QCoreApplication::processEvents();
        command += bench::Seconds(start);
        repaints = counter.paints;
        const CString first = DetailValueToText(j.document->GetItemDetailValue(j.ids.front(), kFieldId));
        wrong = wrong || first != first.qstring().toLower();

        // The peer turns the same texts upper case, one call each.
        start = bench::Clock::now();
        for (const CString &id : j.ids) {
            const QString text = DetailValueToText(j.document->GetItemDetailValue(id, kFieldId)).qstring();
            j.document->SetItemDetailValue(id, kFieldId, Variant(CString(text.toUpper())));
        }
        QCoreApplication::processEvents();
        direct += bench::Seconds(start);
    }
    viewport->removeEventFilter(&counter);
    SetChangeCaseRunner(previous);
    if (wrong)
        return state.SkipWithError("the field was not rewritten");
    state.counters["changecase_vs_direct"] = command / direct;
    state.counters["grid_repaints"] = repaints;
}
BENCHMARK(DetailsChangeCase)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
