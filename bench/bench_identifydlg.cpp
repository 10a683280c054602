// The order item identification dialog loading 10,000 order items and finishing its suggestion pass
// through the event loop, one row per posted event.
// Goal: the whole pass costs a modest multiple of the same FindIdentifyCandidates calls made in a
// plain loop, each drained as far as the dialog drains it (counter pass_vs_plain_queries), and no
// single event step keeps the window from answering (counter longest_step_ms). Sizes: 1,000 and
// 10,000 items, five per order, each supplying a subject the job holds once. The job file is made
// in a temporary folder, deleted at the end.
#include "controls/options/options.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "filestore/documentgqv.h"
#include "filestore/filestore.h"
#include "model/details/detailsvalues.h"
#include "model/orders/order.h"
#include "orders/identify/ordersitemsidentifydlg.h"

#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kItemsPerOrder = 5;
constexpr int kSubjects = 1000;
constexpr int kUniqueLookAhead = 2;
constexpr double kMillisecondsPerSecond = 1000;

CString text(const std::string &s)
{
    return CString(s.c_str());
}

// The job file store, keeping a copy of every identification it is asked about.
class QueryRecordingStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    std::unique_ptr<COrderItemIdentifyIterator>
    FindIdentifyCandidates(const COrderItemIdentifiyObject &identification) override
    {
        if (recording)
            queries.push_back(identification.Clone());
        return CTheDocumentGQV::FindIdentifyCandidates(identification);
    }
    bool recording = true;
    std::vector<std::unique_ptr<COrderItemIdentifiyObject>> queries;
};

// Subjects with first and last names, and orders whose items supplied one of them each.
void fillJob(CTheDocument &document, int items)
{
    CDetailsFields fields;
    CDetailsField first, last;
    first.id = CString("id-First");
    first.name = CString("First");
    first.special = SpecialFirstName;
    last.id = CString("id-Last");
    last.name = CString("Last");
    last.special = SpecialLastName;
    fields.Add(first);
    fields.Add(last);
    document.SetItemDetailFields(fields);
    for (int s = 0; s < kSubjects; ++s) {
        CDetailsValues values;
        values.Set(first.id, Variant(text("First" + std::to_string(s))));
        values.Set(last.id, Variant(text("Last" + std::to_string(s))));
        document.AddItem(CString(), CString(), values);
    }
    for (int n = 0; n < items / kItemsPerOrder; ++n) {
        const std::string key = "O" + std::to_string(n);
        COrder order(0, 1, 45000 + n % 365, text(key), CString(), CObjectID());
        for (int i = 0; i < kItemsPerOrder; ++i) {
            const int s = (n * kItemsPerOrder + i) % kSubjects;
            COrderItem item;
            item.Init(text(key + "-" + std::to_string(i)), order.key, -1, CString(), CString(), CString("P"),
                      CString("P"), CString("Pack"), CString(), CString(), 1);
            item.identification = std::make_shared<COrderItemIdentifiySubject>(
                text("Last" + std::to_string(s)), text("First" + std::to_string(s)), CString(), CString(), CString());
            order.items.append(item);
        }
        document.ImportOrder(order);
    }
}

// Counts the suggestion steps and times the longest.
class StepTimer : public QObject {
public:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == OrdersItemsIdentifyDlg::SuggestStepEvent) {
            ++steps;
            if (started)
                longest = std::max(longest, bench::Seconds(stepStart));
            stepStart = bench::Clock::now();
            started = true;
        }
        return false;
    }
    int steps = 0;
    bool started = false;
    double longest = 0;
    bench::Clock::time_point stepStart;
};

void BM_IdentifySuggestionPass(benchmark::State &state)
{
    bench::app();
    StartFileStore();
    OrdersItemsIdentifyDlg::RegisterEventTypes();
    QTemporaryDir dir;
    const CString savedPath = GetOptions().FilesPath;
    GetOptions().FilesPath = CString(dir.path() + '/');
    const int items = int(state.range(0));
    const CTheDocument::StoreKind previous = CTheDocument::RegisterStoreKind(
        2, {[](CTheDocument *owner) { return std::make_unique<QueryRecordingStore>(owner); }, {}});
    {
        CTheDocument document(2);
        if (!document.CreateJob(CString(dir.filePath(QStringLiteral("bench.gqv"))), 0, {}, false)) {
            state.SkipWithError("no job");
            return;
        }
        fillJob(document, items);
        auto &store = static_cast<QueryRecordingStore &>(*document.GetImplementation());
        QWidget parent;
        double pass = 0, plain = 0, longest = 0;
        for (auto _ : state) {
            store.queries.clear();
            store.recording = true;
            StepTimer timer;
            auto start = bench::Clock::now();
            {
                OrdersItemsIdentifyDlg dlg(&document, &parent);
                dlg.installEventFilter(&timer);
                // Every row is examined once, and one more step ends the pass.
                QTimer::singleShot(0, &dlg, [&] {
                    while (timer.steps <= items)
                        QCoreApplication::processEvents(QEventLoop::AllEvents);
                    dlg.done(0);
                });
                dlg.exec();
            }
            pass += bench::Seconds(start);
            longest = std::max(longest, timer.longest);

            store.recording = false;
            start = bench::Clock::now();
            int found = 0;
            for (const auto &query : store.queries) {
                const auto search = document.FindIdentifyCandidates(*query);
                for (int i = 0; search && i < kUniqueLookAhead && search->Next(); ++i)
                    ++found;
            }
            plain += bench::Seconds(start);
            benchmark::DoNotOptimize(found);
            if (int(store.queries.size()) < items)
                state.SkipWithError("fewer queries than items");
        }
        state.counters["pass_vs_plain_queries"] = plain > 0 ? pass / plain : 0;
        state.counters["longest_step_ms"] = longest * kMillisecondsPerSecond;
        document.CloseJob();
    }
    CTheDocument::RegisterStoreKind(2, previous);
    GetOptions().FilesPath = savedPath;
}
BENCHMARK(BM_IdentifySuggestionPass)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
