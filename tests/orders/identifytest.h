/*
 * The fixture registers the recording store as kind 2 and creates a job with it, so the dialog
 * works on a real document while its queries can be observed. A test adds orders, fills in the
 * scripted answers and calls Run, then works with the dialog inside the body. Changes there may
 * only post events, so the helpers that select rows or set filters deliver these before they
 * return. Afterwards the tables and the store's lists of queries and identifications can be
 * examined.
 */
#pragma once
// Shared set-up of the identification dialog's tests: a job file store in a temporary folder that
// records every candidate query and identification and answers scripted candidates (or, unscripted,
// its own), builders of orders whose items supplied a subject, family or folder, and a runner that
// opens the dialog modally over a parent window and runs the test's body once its passes are done.
#include "document/document.h"
#include "filestore/documentgqv.h"
#include "model/orders/order.h"
#include "orders/identify/identifycells.h"
#include "tests/orders/ordersmodetest.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <map>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

namespace identifytest {

struct Candidate {
    CObjectID object;
    CString text;
};

// The candidates of one query, in order.
class ListIterator : public COrderItemIdentifyIterator {
public:
    explicit ListIterator(std::vector<Candidate> candidates) : m_candidates(std::move(candidates)) {}
    // The position starts before the first candidate, so Next comes before the getters, which
    // don't check the index. With two candidates it returns true, true and then false.
    bool Next() override { return ++m_at < int(m_candidates.size()); }
    CObjectID GetObjectID() const override { return m_candidates[m_at].object; }
    CString GetText() const override { return m_candidates[m_at].text; }

private:
    std::vector<Candidate> m_candidates;
    int m_at = -1;
};

// "S last|first|id|folder", "F name|id" (members, folder and extra must be empty) or "D name|id".
inline std::string QueryText(const COrderItemIdentifiyObject &query)
{
    const auto t = [](const CString &s) { return s.toUtf8(); };
    if (const auto *s = dynamic_cast<const COrderItemIdentifiySubject *>(&query))
        return "S " + t(s->lastName) + "|" + t(s->firstName) + "|" + t(s->id) + "|" + t(s->folder);
    // A value that should be empty adds a mark, so the text matches no ordinary scripted key and
    // stands out in the recorded queries. A family Smith without an id gives "F Smith|".
    if (const auto *f = dynamic_cast<const COrderItemIdentifiyFamily *>(&query))
        return "F " + t(f->name) + "|" + t(f->id) + (f->members.IsEmpty() && f->folder.IsEmpty() ? "" : "|?");
    if (const auto *d = dynamic_cast<const COrderItemIdentifiyFolder *>(&query))
        return "D " + t(d->name) + "|" + t(d->id) + (d->folder.IsEmpty() ? "" : "|?");
    return "?";
}

class RecordingStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;

    std::unique_ptr<COrderItemIdentifyIterator>
    FindIdentifyCandidates(const COrderItemIdentifiyObject &identification) override
    {
        const std::string text = QueryText(identification);
        // Recorded before an answer is chosen, so queries without a scripted answer appear as
        // well.
        queries.push_back(text);
        if (!scripted)
            return CTheDocumentGQV::FindIdentifyCandidates(identification);
        // The two kinds of nothing are kept apart: a text listed in noIterator gets a null
        // pointer, while one without an answer gets an iterator that has no candidates.
        if (noIterator.count(text))
            return nullptr;
        const auto found = answers.find(text);
        return std::make_unique<ListIterator>(found == answers.end() ? std::vector<Candidate>() : found->second);
    }
    IdList GetOrderKeys() override
    {
        // Lets a test make the loading of the orders fail on demand.
        if (failLoading)
            throw std::runtime_error("orders unreadable");
        return CTheDocumentGQV::GetOrderKeys();
    }
    void IdentifyOrderItem(const CString &orderItemKey, INT32 status, const CObjectID &object) override
    {
        // The form is key:status:type:id, so item A1 with status 1 and object 7 of type 2 gives
        // "A1:1:2:7". It is recorded before the real store is called and stays in the list even if
        // that call throws.
        stored.push_back(orderItemKey.toUtf8() + ":" + std::to_string(status) + ":" + std::to_string(object.type) +
                         ":" + object.id.toUtf8());
        CTheDocumentGQV::IdentifyOrderItem(orderItemKey, status, object);
    }

    bool scripted = true;
    bool failLoading = false;
    // Keyed by the exact result of QueryText, including separators after empty parts.
    std::map<std::string, std::vector<Candidate>> answers;
    std::set<std::string> noIterator;
    std::vector<std::string> queries;
    std::vector<std::string> stored;
};

using Dlg = OrdersItemsIdentifyDlg;
using Identified = Dlg::IdentifiedTableWidgetItem;
constexpr DATE kDate = 46000;

class IdentifyTest : public gqvtest::StoreTest {
protected:
    IdentifyTest() : profile(dir.filePath(QStringLiteral("config")))
    {
        Dlg::RegisterEventTypes();
        // Must happen before the document is created, because the document gets its store from the
        // kind registered at that time.
        m_previous = CTheDocument::RegisterStoreKind(
            2, {[](CTheDocument *owner) { return std::make_unique<RecordingStore>(owner); }, {}});
        document = std::make_unique<CTheDocument>(2);
        EXPECT_TRUE(document->CreateJob(path("identify.gqv"), 0, {}, false));
        parent.resize(900, 600);
    }
    ~IdentifyTest() override
    {
        // The document made with the recording store goes first, then the former kind is
        // registered again for later tests.
        document.reset();
        CTheDocument::RegisterStoreKind(2, m_previous);
    }

    // The unchecked cast relies on the constructor having registered RecordingStore for kind 2.
    RecordingStore &rec() { return static_cast<RecordingStore &>(*document->GetImplementation()); }

    static COrderItem Item(const char *key, OrderItemIdentification supplied, LONG status = -1)
    {
        COrderItem item;
        item.Init(CString(key), CString(), -1, CString(), CString(), CString(), CString(), CString(), CString(),
                  CString(), 1);
        // Set after Init, so the values asked for by the test are the ones that remain.
        item.identification = std::move(supplied);
        item.identifyStatus = status;
        return item;
    }
    static OrderItemIdentification Subject(const char *last, const char *first, const char *id = "",
                                           const char *folder = "")
    {
        return std::make_shared<COrderItemIdentifiySubject>(CString(last), CString(first), CString(id), CString(folder),
                                                            CString());
    }
    static OrderItemIdentification Family(const char *name, const char *members = "", const char *id = "",
                                          const char *folder = "")
    {
        return std::make_shared<COrderItemIdentifiyFamily>(CString(name), CString(members), CString(id),
                                                           CString(folder), CString());
    }
    static OrderItemIdentification Folder(const char *name, const char *id = "")
    {
        return std::make_shared<COrderItemIdentifiyFolder>(CString(name), CString(id), CString(), CString());
    }
    void AddOrder(const char *key, QList<COrderItem> items, DATE date = kDate)
    {
        COrder order(0, 1, date, CString(key), CString(), CObjectID());
        for (COrderItem &item : items) {
            // The key is taken from the finished order, so items and order agree. The list was
            // passed by value, so the caller's items are not changed.
            item.orderKey = order.key;
            order.items.append(item);
        }
        document->ImportOrder(order);
    }

    // Opens the dialog (the settings of earlier runs restored), lets its posted events run, runs
    // `body` inside its modal loop and closes it.
    void Run(const std::function<void(Dlg &)> &body)
    {
        Dlg dlg(document.get(), &parent);
        // Queued before RunModal, which blocks until the dialog closes; the timer then fires in
        // its event loop. Capturing by reference is fine because RunModal returns only after done.
        // A fatal assertion in the body leaves just the body, so the dialog is still closed.
        QTimer::singleShot(0, &dlg, [&] {
            Drain();
            body(dlg);
            dlg.done(0);
        });
        dlg.RunModal();
    }
    static void Drain()
    {
        constexpr int kRounds = 200;
        // Handling an event can post the next one, so delivery is repeated. The fixed number of
        // rounds ends the loop even if events keep posting others.
        for (int i = 0; i < kRounds; ++i)
            QCoreApplication::sendPostedEvents();
    }

    // The tables have no meta-objects of their own, so findChild cannot tell them apart.
    template <class T> static T *Table(Dlg &dlg)
    {
        for (QTableWidget *table : dlg.findChildren<QTableWidget *>())
            if (auto *found = dynamic_cast<T *>(table))
                return found;
        return nullptr;
    }
    static QTableWidget *ItemsTable(Dlg &dlg) { return Table<Dlg::ItemsTableWidget>(dlg); }
    static Dlg::FoundTableWidget *FoundTable(Dlg &dlg) { return Table<Dlg::FoundTableWidget>(dlg); }
    // Column 3 holds the identified cells, which the unchecked cast relies on. A row that doesn't
    // exist gives null.
    static Identified *Cell(Dlg &dlg, int row) { return static_cast<Identified *>(ItemsTable(dlg)->item(row, 3)); }
    template <class W> static W *ByText(Dlg &dlg, const char *text)
    {
        // The text must match completely, including the ampersand of a shortcut, as in
        // "&Deferred". The first match is returned; without one the test fails and the caller gets
        // null.
        for (W *w : dlg.findChildren<W *>())
            if (w->text() == QString::fromUtf8(text))
                return w;
        ADD_FAILURE() << "no " << text;
        return nullptr;
    }
    static QPushButton *Button(Dlg &dlg, const char *text) { return ByText<QPushButton>(dlg, text); }
    static QCheckBox *Box(Dlg &dlg, const char *text) { return ByText<QCheckBox>(dlg, text); }
    // The line edit under a find field's box (the first box of that label).
    static QLineEdit *FindEdit(Dlg &dlg, const char *label)
    {
        // Box and line edit are found through their common parent, so the same label elsewhere in
        // the dialog doesn't lead to another edit.
        return Box(dlg, label)->parentWidget()->findChild<OrdersItemsIdentifyDlgFindLineEdit *>();
    }
    // Selects the rows (the first becomes current) and lets the search run.
    static void Select(Dlg &dlg, std::initializer_list<int> rows)
    {
        QTableWidget *table = ItemsTable(dlg);
        bool first = true;
        for (int row : rows) {
            // The first row replaces the earlier selection and later rows extend it, so {2, 5}
            // leaves exactly these two rows selected.
            table->setCurrentCell(row, 2,
                                  (first ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                                      QItemSelectionModel::Rows);
            first = false;
        }
        Drain();
    }
    static std::vector<int> Visible(Dlg &dlg)
    {
        std::vector<int> rows;
        // Returns row numbers of the table, not positions among the shown rows: with row 1 of
        // three hidden the result is 0 and 2.
        for (int row = 0; row < ItemsTable(dlg)->rowCount(); ++row)
            if (!ItemsTable(dlg)->isRowHidden(row))
                rows.push_back(row);
        return rows;
    }
    // Every status and no kind box checked: every row shown.
    static void ShowAll(Dlg &dlg)
    {
        for (const char *box : {"&Unidentified", "&Deferred", "&Voided", "Id&entified"})
            Box(dlg, box)->setChecked(true);
        for (const char *box : {"Subjects only", "Families only", "Folders only"})
            Box(dlg, box)->setChecked(false);
        // Lets work posted by the changed boxes finish before rows are examined.
        Drain();
    }

    ordersmodetest::PrivateProfile profile;
    QWidget parent;

private:
    CTheDocument::StoreKind m_previous;
};

} // namespace identifytest
