// The paper-order entry and the commands of the "View all orders" page, through the document on the
// job file store: an entry opened by a pick, codes scanned and typed in the order-code dialog, the
// entry stored on leaving the page or dropped by Delete, the deletion of paper orders once per
// object and set, the order-set choices, and the customer edit with its update rule.
#include "document/dialogs/ordersmovesetdlg.h"
#include "document/orders/preordertexts.h"
#include "model/packs/packages.h"
#include "orders/customerdlg.h"
#include "orders/identify/ordersitemsidentifydlg.h"
#include "orders/ordercodedlg.h"
#include "platform/ui/window/cmdrouter.h"
#include "tests/orders/orderspagestest.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using namespace orderspagestest;

// These numbers have to equal the command ids the page handles; with another number the request
// would not reach the handler under test.
constexpr UINT ID_EDIT_DELETE = 32811;
constexpr UINT ID_ADD_ORDER = 35285;
constexpr UINT ID_ORDER_SETS = 35410;
constexpr UINT ID_EDIT_CUSTOMER = 35435;
constexpr UINT ID_REPROCESS_ORDERS = 34409;
constexpr UINT ID_SELECT_ALL_ROWS = 57642;
constexpr UINT ID_IDENTIFY_ITEMS = 35420;

// The pre-order deletions the job file store announces, one per DeletePreOrders.
class Deletions : public EventSink {
public:
    // Each event becomes one line of text, so a test can compare whole lists: "type object set"
    // for a deletion and "target <- source" for a move.
    int OnEvent(EventSource *, Event &event) override
    {
        if (auto *e = dynamic_cast<ObjectOrderChangeEvent *>(&event))
            seen.push_back(std::to_string(e->objectType) + " " + e->objectId.toUtf8() + " " + e->setId.toUtf8());
        else if (auto *m = dynamic_cast<MoveOrderSetEvent *>(&event))
            moves.push_back(m->targetSetId.toUtf8() + " <- " + m->sourceSetId.toUtf8());
        return 0;
    }
    std::vector<std::string> seen;
    std::vector<std::string> moves; // the pre-order set moves the store was asked for
};

// SetUp() opens a filled job and makes the orders page current and active. Tests then raise
// document events or run commands on the page and look at the grid, the open entry, the prompter's
// boxes and the document.
class OrderEntry : public OrdersPagesTest {
protected:
    void SetUp() override
    {
        // The filter and sort options are global and some tests change the current set, so they
        // get fixed values before the job is opened and the page fills its grid.
        GetOptions().OrdersFilter = 0;
        GetOptions().OrdersSort = 1;
        GetOptions().OrdersSortDescending = false;
        GetOptions().OrdersFilterSet = CString();
        m_check = GetOptions().CheckPreOrders;
        openJob();
        fillJob();
        view->SelectPage(1);
        view->SetActive(true);
        ASSERT_TRUE(ordersPage->IsActive());
    }
    // Only this option needs restoring for the tests of this fixture; the others are set anew by
    // each SetUp().
    void TearDown() override { GetOptions().CheckPreOrders = m_check; }

    CGridCtrl &grid() const { return *ordersPage->GetGrid(); }
    int headerRow(const char *orderKey) const
    {
        // The search starts at 1 to pass over the grid's heading row. An order's header row
        // carries its key with the index -1 as row data, and an item row never matches that. The
        // result is -1 when the order isn't shown, which the tests use to see that it is gone.
        for (int row = 1; row < grid().GetRowCount(false); ++row) {
            const Variant data = grid().GetRowData(row);
            if (data.vt == VT_BSTR && data.toText() == FormatRowData(CString(orderKey), -1))
                return row;
        }
        return -1;
    }
    void selectRows(std::initializer_list<int> rows)
    {
        // The old selection is cleared first, so the rows given are the whole selection and an
        // empty list means none selected.
        grid().SetAllRowsSelected(false);
        for (int row : rows)
            grid().SetRowSelected(row);
    }
    bool enabled(UINT id)
    {
        ui::CmdUI cmd(id);
        ui::UpdateCommand(*ordersPage, cmd);
        return cmd.enabled;
    }
    // Runs the command with `act` done to the modal dialog it opens.
    static constexpr int kWatchMilliseconds = 10;
    // ExecuteCommand() does not return while a modal dialog is open, so the timer finds the dialog
    // from within its event loop. `act` has to close the dialog, or the call never returns. The
    // result is false when no dialog of type D came up.
    template <class D> bool runWithDialog(UINT id, const std::function<void(D &)> &act)
    {
        // Watched for until it is the modal (or the active) window: a dialog may let events run
        // before it shows.
        bool shown = false;
        QTimer watch;
        watch.setInterval(kWatchMilliseconds);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget *top = QApplication::activeModalWidget();
            if (auto *dialog = dynamic_cast<D *>(top ? top : QApplication::activeWindow())) {
                // The timer stops before `act` runs, because `act` may let events run itself, as
                // keys() does while waiting, and a further tick would then start it a second time
                // on the same dialog.
                watch.stop();
                shown = true;
                act(*dialog);
            }
        });
        watch.start();
        ui::ExecuteCommand(*ordersPage, id);
        return shown;
    }
    static void keys(COrderCodeDlg &dialog, const std::vector<std::pair<int, Qt::KeyboardModifiers>> &keys)
    {
        // The dialog has just been found by the timer and may not be the active window yet, so the
        // keys wait for that.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        for (const auto &[key, modifiers] : keys)
            QTest::keyClick(dialog.GetDlgItem(COrderCodeDlg::IDC_INPUT), Qt::Key(key), modifiers);
    }
    // The grid must have at least one row, since back() of an empty list is undefined.
    std::string lastRow() const { return rows(grid()).back(); }

    uitest::ScriptedPrompter prompter;

private:
    bool m_check = false;
};

TEST_F(OrderEntry, PickOpensAnEntryScannedCodesAddRowsLeavingStoresThem)
{
    // The codes of an entry are stored under the current set, so this choice decides where they
    // are looked up at the end.
    GetOptions().OrdersFilterSet = spring;
    const size_t before = rows(grid()).size();
    document->RaiseEvent(SelectOrderItemEvent(ann));
    // The pick alone adds one row, the header of the open entry, at the end of the grid.
    ASSERT_EQ(rows(grid()).size(), before + 1);
    const std::string header = lastRow();
    // This compares the first two columns. The inner find() gives the first separator, at 6 after
    // "(tail)"; the search goes on at 9, behind its three characters, and finds the second, where
    // the text is cut.
    EXPECT_EQ(header.substr(0, header.find(" | ", header.find(" | ") + 3)), "(tail) |  #");
    EXPECT_NE(header.find("(Room 4)"), std::string::npos) << header;
    EXPECT_EQ(ordersPage->GetEntryObject(), CObjectID(2, ann));

    document->RaiseEvent(BCOrderEvent(CString("A")));
    document->RaiseEvent(BCOrderEvent(CString("B.2/P12")));
    // The header and one row for each of the two scanned codes make three more rows than before
    // the pick.
    ASSERT_EQ(rows(grid()).size(), before + 3);
    EXPECT_EQ(grid().GetItemText(grid().GetRowCount(false) - 1, 2), CString(".."));
    EXPECT_EQ(grid().GetItemText(grid().GetRowCount(false) - 2, 2), CString(".."));
    // A reload meanwhile keeps the entry's rows last.
    add(order(0, 1, kLate, "P9", "WEB7"), {item("P9-1", kSubjectTarget, annKey, "C", 1)});
    // The added order brings its header and one item, two rows on top of the three of the entry.
    EXPECT_EQ(rows(grid()).size(), before + 5);
    EXPECT_EQ(grid().GetItemText(grid().GetRowCount(false) - 1, 2), CString(".."));

    // Leaving the page ends the entry: its codes are written to the subject's pre-orders, joined
    // by "//", and the object is reset to type 0.
    view->SelectPage(0);
    EXPECT_EQ(ordersPage->GetEntryObject().type, 0u);
    EXPECT_EQ(GetPreOrderCodes(*document, CObjectID(2, ann), spring), CString("A//B.2/P12"));
    for (const std::string &row : rows(grid()))
        EXPECT_EQ(row.find("(tail)"), std::string::npos) << row;
}

// A job file keeps its packages in a list, not an offer: an entry row shows the package code as
// typed, with the list's description when the list has the package.
TEST_F(OrderEntry, EntryRowsOfAJobFileShowTheTypedPackage)
{
    // "D" is not in the package list, and with the check off it is taken all the same.
    GetOptions().CheckPreOrders = false;
    CPackages packages;
    packages.AddPackage(CString("A"), CString("Album"), COleCurrency());
    document->SetPackages(packages);
    document->RaiseEvent(SelectOrderItemEvent(ann));
    document->RaiseEvent(BCOrderEvent(CString("A.3")));
    document->RaiseEvent(BCOrderEvent(CString("D.3")));
    document->RaiseEvent(BCOrderEvent(CString("D")));
    // The entry's rows follow the order of the scans, so the three codes are at last - 2, last - 1
    // and last.
    const int last = grid().GetRowCount(false) - 1;
    EXPECT_EQ(grid().GetItemText(last - 2, 1), CString("A: Album x3"));
    // Without a description the blank before and the blank after it both stay, hence the two
    // blanks in "D:  x3"; without copies the text ends after the first, as in "D: ".
    EXPECT_EQ(grid().GetItemText(last - 1, 1), CString("D:  x3"));
    EXPECT_EQ(grid().GetItemText(last, 1), CString("D: "));
    EXPECT_EQ(ordersPage->GetEntryCodes().size(), 3);
}

TEST_F(OrderEntry, ScannedCodesWithoutAnEntryOrRefused)
{
    // With no entry open there is nothing to add the code to, and the page answers with a beep and
    // no box.
    document->RaiseEvent(BCOrderEvent(CString("A")));
    EXPECT_EQ(prompter.beeps, 1);
    EXPECT_TRUE(prompter.boxes.empty());

    document->RaiseEvent(SelectOrderFamilyEvent(brown));
    // A family is an object of type 4, where a subject picked in the other tests has type 2.
    EXPECT_EQ(ordersPage->GetEntryObject(), CObjectID(4, brown));
    document->RaiseEvent(BCOrderEvent(CString("+/PA")));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, CString("Can't process order: +/PA"));
    EXPECT_EQ(prompter.boxes[0].flags, MB_OK);
    // A refused code is reported but not kept, and the entry stays open without codes.
    EXPECT_TRUE(ordersPage->GetEntryCodes().isEmpty());
}

TEST_F(OrderEntry, AddOrderTakesTheDialogsCodeAndReportsARefusedOne)
{
    // The command needs an entry to add to, so it becomes available only with the pick below.
    EXPECT_FALSE(enabled(ID_ADD_ORDER));
    document->RaiseEvent(SelectOrderItemEvent(ann));
    EXPECT_TRUE(enabled(ID_ADD_ORDER));
    const auto none = Qt::NoModifier;
    EXPECT_TRUE(runWithDialog<COrderCodeDlg>(ID_ADD_ORDER, [&](COrderCodeDlg &d) {
        EXPECT_EQ(d.GetStep(), 4); // a job file without packages: free mode
        // Return applies the item "2" still in the input and accepts, so the dialog closes without
        // a second Tab.
        keys(d, {{Qt::Key_A, none}, {Qt::Key_Tab, none}, {Qt::Key_2, none}, {Qt::Key_Return, none}});
    }));
    ASSERT_EQ(ordersPage->GetEntryCodes().size(), 1);
    EXPECT_EQ(grid().GetItemText(grid().GetRowCount(false) - 1, 2), CString(".."));
    EXPECT_TRUE(prompter.boxes.empty());

    // "+" as the package code makes "+/Pa", which the parser refuses.
    EXPECT_TRUE(runWithDialog<COrderCodeDlg>(ID_ADD_ORDER, [&](COrderCodeDlg &d) {
        // The slash goes to the package code, the Tab after "+" returns to the layout, and Return
        // accepts with "a" as the layout; it is a small letter as no Shift is held.
        keys(d, {{Qt::Key_Slash, none},
                 {Qt::Key_Plus, none},
                 {Qt::Key_Tab, none},
                 {Qt::Key_A, none},
                 {Qt::Key_Return, none}});
    }));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, CString("Can't process order: +/Pa"));
    // The refused code leaves the one added before it in place, so the count is still 1.
    EXPECT_EQ(ordersPage->GetEntryCodes().size(), 1);
}

TEST_F(OrderEntry, DeleteWithAnEntryOpenDropsItsCodes)
{
    document->RaiseEvent(SelectOrderItemEvent(ann));
    document->RaiseEvent(BCOrderEvent(CString("A")));
    selectRows({headerRow("T1")});
    // The prompter gives this answer to the question the command asks, so no real box waits for a
    // click.
    prompter.answers = {IDNO};
    ui::ExecuteCommand(*ordersPage, ID_EDIT_DELETE);
    EXPECT_EQ(ordersPage->GetEntryObject(), CObjectID(2, ann)); // "No" changes nothing
    EXPECT_NE(headerRow("T1"), -1);

    // The row is selected again so that the second command does not depend on the selection the
    // first one left.
    selectRows({headerRow("T1")});
    prompter.answers = {IDYES};
    ui::ExecuteCommand(*ordersPage, ID_EDIT_DELETE);
    EXPECT_EQ(prompter.boxes.back().text, CString("Are you sure you want to delete these order(s)?"));
    // One "Yes" does both: the entry is closed and the selected order is deleted.
    EXPECT_EQ(ordersPage->GetEntryObject().type, 0u);
    EXPECT_EQ(headerRow("T1"), -1);
    // Leaving the page would store the codes of an open entry. After the deletion there is none,
    // so the scanned "A" must not turn up in the pre-orders.
    view->SelectPage(0);
    EXPECT_EQ(GetPreOrderCodes(*document, CObjectID(2, ann), CString()), CString());
}

TEST_F(OrderEntry, TwoPaperOrdersOfOneSubjectAndSetDeleteItsPreOrdersOnce)
{
    COrder second = order(0, 1, kLate, "P4", "", CObjectID(2, ann));
    second.preOrderSet = spring;
    add(second, {item("P4-1", kSubjectTarget, annKey, "A", 1)});
    // The job file removes the orders of an object's pre-orders together with them.
    SetItemPreOrderText(*document, ann, CString("A"), spring);
    Deletions deletions;
    // The sink is attached only after the pre-orders are set up, so that it records just what the
    // command causes. It lives on the stack and has to be detached before the test returns.
    document->Attach(&deletions);
    // The selection mixes two paper orders of one subject and set, an online order, and an item
    // row of P1, which must not count as a further order.
    selectRows({headerRow("P1"), headerRow("P4"), headerRow("O1"), headerRow("P1") + 1});
    EXPECT_TRUE(enabled(ID_EDIT_DELETE));
    prompter.answers = {IDYES};
    ui::ExecuteCommand(*ordersPage, ID_EDIT_DELETE);
    // P1 and P4 lead to the same object and set, so one deletion is announced for both, while O1
    // goes without such an event.
    EXPECT_EQ(deletions.seen, std::vector<std::string>{"2 " + ann.toUtf8() + " " + spring.toUtf8()});
    const IdList left = document->GetOrderKeys();
    for (const char *gone : {"P1", "P4", "O1"})
        EXPECT_FALSE(left.contains(CString(gone))) << gone;
    EXPECT_TRUE(left.contains(CString("P2")));
    EXPECT_EQ(headerRow("P1"), -1); // reloaded
    document->Detach(&deletions);
}

TEST_F(OrderEntry, DeleteIsEnabledWhenTheFirstSelectedOrderIsAPreOrder)
{
    selectRows({});
    EXPECT_FALSE(enabled(ID_EDIT_DELETE));
    selectRows({headerRow("L1")}); // an order for the laboratory
    EXPECT_FALSE(enabled(ID_EDIT_DELETE));
    selectRows({headerRow("O1")});
    EXPECT_TRUE(enabled(ID_EDIT_DELETE));
    // The first selected row in the grid decides: with L1 above it, the paper order P2 doesn't
    // make the command available.
    selectRows({headerRow("L1"), headerRow("P2")}); // L1 sorts first
    EXPECT_FALSE(enabled(ID_EDIT_DELETE));
}

TEST_F(OrderEntry, OrderSetsByEachChoice)
{
    using D = COrdersMoveSetDlg;
    auto click = [](QWidget *control) { static_cast<QAbstractButton *>(control)->click(); };
    // A std::set makes the comparisons independent of the order in which the document lists its
    // sets.
    auto setNames = [this] {
        std::set<std::string> names;
        for (const CString &id : document->GetPreOrderSets())
            names.insert(document->GetPreOrderSetName(id).toUtf8());
        return names;
    };

    // A new set gets its id from the document, so the test has to look it up by name; an empty id
    // means there is no such set.
    auto setNamed = [this](const char *name) {
        for (const CString &id : document->GetPreOrderSets())
            if (document->GetPreOrderSetName(id) == CString(name))
                return id;
        return CString();
    };
    // The choice for an existing set is clicked first, then the entry is picked in the list by its
    // visible name.
    auto chooseExisting = [&](D &d, const CString &set) {
        click(d.GetDlgItem(D::IDC_EXISTING));
        auto *sets = static_cast<QComboBox *>(d.GetDlgItem(D::IDC_SETS));
        sets->setCurrentIndex(sets->findText(document->GetPreOrderSetName(set).qstring()));
    };
    const CObjectID annObject(2, ann);
    // Ann's "A" in Spring is what the following steps watch: it has to stay through the new set
    // and the rename, and to move with each move.
    ASSERT_FALSE(SetItemPreOrderText(*document, ann, CString("A"), spring).IsEmpty());
    Deletions store;
    document->Attach(&store);

    // No current set: a new set by its name; without the move nothing moves.
    EXPECT_TRUE(enabled(ID_ORDER_SETS));
    // SetUp() leaves the current set empty, so the dialog offers a new set here.
    EXPECT_TRUE(runWithDialog<D>(ID_ORDER_SETS, [&](D &d) {
        static_cast<QLineEdit *>(d.GetDlgItem(D::IDC_NEW_NAME))->setText(QStringLiteral("Autumn"));
        click(d.GetDlgItem(IDOK));
    }));
    EXPECT_EQ(setNames(), (std::set<std::string>{"Spring", "Autumn"}));
    const CString autumn = setNamed("Autumn");
    EXPECT_TRUE(store.moves.empty());
    EXPECT_EQ(GetPreOrderCodes(*document, annObject, spring), CString("A"));

    // With "Spring" current: rename it.
    GetOptions().OrdersFilterSet = spring;
    EXPECT_TRUE(runWithDialog<D>(ID_ORDER_SETS, [&](D &d) {
        EXPECT_EQ(static_cast<QLineEdit *>(d.GetDlgItem(D::IDC_RENAME_TEXT))->text(), QStringLiteral("Spring"));
        click(d.GetDlgItem(D::IDC_RENAME));
        static_cast<QLineEdit *>(d.GetDlgItem(D::IDC_RENAME_TEXT))->setText(QStringLiteral("Summer"));
        click(d.GetDlgItem(IDOK));
    }));
    // The rename changes only the name: the id in `spring` now stands for "Summer", and the
    // pre-orders are still found under it without any move.
    EXPECT_EQ(document->GetPreOrderSetName(spring), CString("Summer"));
    EXPECT_TRUE(store.moves.empty());
    EXPECT_EQ(GetPreOrderCodes(*document, annObject, spring), CString("A"));

    // Ann has "B" in Autumn too.
    ASSERT_FALSE(SetItemPreOrderText(*document, ann, CString("B"), autumn).IsEmpty());

    // Move the current set's pre-orders into a new set.
    EXPECT_TRUE(runWithDialog<D>(ID_ORDER_SETS, [&](D &d) {
        click(d.GetDlgItem(D::IDC_MOVE));
        static_cast<QLineEdit *>(d.GetDlgItem(D::IDC_NEW_NAME))->setText(QStringLiteral("Winter"));
        click(d.GetDlgItem(IDOK));
    }));
    // The set is created by the command itself, so its id can be looked up only after the dialog
    // has closed.
    const CString winter = setNamed("Winter");
    ASSERT_FALSE(winter.IsEmpty());
    EXPECT_EQ(store.moves, std::vector<std::string>{winter.toUtf8() + " <- " + spring.toUtf8()});
    EXPECT_EQ(GetPreOrderCodes(*document, annObject, winter), CString("A"));
    EXPECT_EQ(GetPreOrderCodes(*document, annObject, spring), CString());
    // The id in `spring` has lost its last pre-orders to the move, and its name "Summer" is no
    // longer among the sets.
    EXPECT_EQ(setNames(), (std::set<std::string>{"Autumn", "Winter"}));

    // Then into Autumn, where Ann's "B" stays beside the "A" moved there.
    GetOptions().OrdersFilterSet = winter;
    // The list still holds the move to Winter, which would otherwise stand in front of the one
    // expected next.
    store.moves.clear();
    EXPECT_TRUE(runWithDialog<D>(ID_ORDER_SETS, [&](D &d) {
        click(d.GetDlgItem(D::IDC_MOVE));
        chooseExisting(d, autumn);
        click(d.GetDlgItem(IDOK));
    }));
    EXPECT_EQ(store.moves, std::vector<std::string>{autumn.toUtf8() + " <- " + winter.toUtf8()});
    // The moved "A" is put before the "B" that was already there, and Winter, now empty,
    // disappears from the sets as Summer did.
    EXPECT_EQ(GetPreOrderCodes(*document, annObject, autumn), CString("A//B"));
    EXPECT_EQ(GetPreOrderCodes(*document, annObject, winter), CString());
    EXPECT_EQ(setNames(), (std::set<std::string>{"Autumn"}));
    document->Detach(&store);

    // Cancel changes nothing.
    const auto names = setNames();
    EXPECT_TRUE(runWithDialog<D>(ID_ORDER_SETS, [&](D &d) { d.EndDialog(IDCANCEL); }));
    EXPECT_EQ(setNames(), names);
}

TEST_F(OrderEntry, EditCustomerOnlyOnOneHeaderRowWithANamedCustomer)
{
    // `headers` names the orders whose header rows are selected; with an `itemOffset` of 1 the row
    // below is taken instead, which is the order's first item.
    struct Case {
        std::vector<const char *> headers;
        int itemOffset; // select the row this far below the first header instead
        bool enabled;
    };
    const Case cases[] = {
        {{"P2"}, 0, true},        // paper order of the named customer WEB7
        {{"O1"}, 0, true},        // online order of WEB7
        {{"P3"}, 0, false},       // K2 names a subject
        {{"T1"}, 0, false},       // no customer
        {{"P2"}, 1, false},       // its item row
        {{"P2", "O1"}, 0, false}, // two rows
    };
    for (const Case &c : cases) {
        std::vector<int> selection;
        // The row is worked out before the selection is touched: for {"P2"} with 1 it is the
        // header row of P2 plus one.
        for (const char *key : c.headers)
            selection.push_back(headerRow(key) + c.itemOffset);
        grid().SetAllRowsSelected(false);
        for (int row : selection)
            grid().SetRowSelected(row);
        EXPECT_EQ(enabled(ID_EDIT_CUSTOMER), c.enabled) << c.headers[0] << " " << c.itemOffset;
    }
    selectRows({headerRow("P2")});
    EXPECT_TRUE(runWithDialog<CCustomerDlg>(ID_EDIT_CUSTOMER, [](CCustomerDlg &d) {
        d.findChild<QLineEdit *>(QString::number(CCustomerDlg::IdLastname))->setText(QStringLiteral("Lane"));
        d.accept();
    }));
    // The customer is looked up by its key, so the check reads what the document stored and not
    // what the dialog held.
    const CString id = document->FindCustomerByKey(CString("WEB7"));
    EXPECT_EQ(document->GetCustomer(id).Lastname, CString("Lane"));
    // The test asks for no reload, so the grid has to take up the new name by itself.
    EXPECT_EQ(grid().GetItemText(headerRow("P2"), 2), CString("Lane, Ann"));
    // The header row of P2 is still selected, so the command is disabled only because the page is
    // no longer active.
    view->SetActive(false);
    EXPECT_FALSE(enabled(ID_EDIT_CUSTOMER));
}

TEST_F(OrderEntry, ADoubleClickInTheCustomerColumnEditsTheCustomer)
{
    QWidget &window = *view->window();
    // The window needs a real size and must be shown, because the click goes to a position worked
    // out from the cell's rectangle.
    window.resize(900, 520);
    window.show();
    ASSERT_TRUE(uitest::WaitExposed(&window));
    // Whether a double click on the header row of P2 in `column` opened the customer dialog (then
    // cancelled).
    auto doubleClick = [&](int column) {
        bool shown = false;
        // The timer is set before the double click since the customer dialog is modal: the lambda
        // then runs inside the dialog's event loop and closes it, which lets the click return.
        QTimer::singleShot(0, ordersPage, [&] {
            if (auto *dialog = dynamic_cast<CCustomerDlg *>(QApplication::activeModalWidget())) {
                shown = true;
                dialog->reject();
            }
        });
        CRect rect;
        EXPECT_TRUE(grid().GetCellRect(headerRow("P2"), column, rect));
        // The click goes to the middle of the cell, away from its borders; for a cell from 100 to
        // 180 across, x is 140.
        QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {},
                           QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
        // When no dialog opened, the timer is still pending. It has to run now, while `shown`,
        // which it refers to, still exists.
        QCoreApplication::processEvents();
        return shown;
    };
    // The row is selected anew before each double click, so both start from the same state and
    // differ only in the column.
    selectRows({headerRow("P2")});
    EXPECT_FALSE(doubleClick(1));
    selectRows({headerRow("P2")});
    EXPECT_TRUE(doubleClick(2));
}

// The update rules of the page's commands: while the page is active, with and without an open
// entry and after the job closed; an inactive page passes some on and disables the others.
TEST_F(OrderEntry, UpdateRulesOfThePageCommands)
{
    constexpr UINT ID_REMOVE_PROCESSED = 34408;
    enum State { Active, WithEntry, Inactive, NoJob };
    constexpr int kPassedOn = -1; // no answer: the request goes on along the route
    struct Case {
        UINT id;
        int expected[4]; // by State: 1 enabled, 0 disabled, kPassedOn
    };
    // Without a selected row Delete is disabled even with an entry open, and so is the customer
    // edit. Adding an order depends on the entry alone: 0 without it, 1 with it. Select all is the
    // one command that stays enabled after the job is closed.
    const Case cases[] = {
        {ID_ADD_ORDER, {0, 1, kPassedOn, 0}},       {ID_EDIT_DELETE, {0, 0, kPassedOn, 0}},
        {ID_SELECT_ALL_ROWS, {1, 1, kPassedOn, 1}}, {ID_ORDER_SETS, {1, 1, 0, 0}},
        {ID_IDENTIFY_ITEMS, {1, 1, 0, 0}},          {ID_EDIT_CUSTOMER, {0, 0, 0, 0}},
        {ID_REMOVE_PROCESSED, {0, 0, 0, 0}},        {ID_REPROCESS_ORDERS, {0, 0, 0, 0}},
    };
    auto answer = [this](UINT id) {
        ui::CmdUI cmd(id);
        // The flag has to be looked at before `enabled`, which says nothing about a request that
        // the page passed on.
        ui::UpdateCommand(*ordersPage, cmd, false);
        return cmd.m_continueRouting ? kPassedOn : int(cmd.enabled);
    };
    // The states follow from one another on the same page, so their order matters: the entry is
    // opened while the page is active, and only then is the page deactivated.
    for (State state : {Active, WithEntry, Inactive, NoJob}) {
        selectRows({});
        if (state == WithEntry)
            document->RaiseEvent(SelectOrderItemEvent(ann));
        if (state == Inactive)
            view->SetActive(false);
        if (state == NoJob) {
            // The page is activated again before the job is closed, so the answers of this state
            // come from the closed job and not from an inactive page.
            view->SetActive(true);
            document->CloseJob();
        }
        for (const Case &c : cases)
            EXPECT_EQ(answer(c.id), c.expected[state]) << c.id << " in state " << state;
    }
}

TEST_F(OrderEntry, SelectAllAndIdentify)
{
    selectRows({});
    ui::ExecuteCommand(*ordersPage, ID_SELECT_ALL_ROWS);
    // The row count includes the fixed heading rows, which can't be selected, so they are
    // subtracted.
    EXPECT_EQ(int(grid().GetSelectedRows().size()), grid().GetRowCount(false) - grid().GetFixedRowCount());
    // It is enough that the dialog opens from this command; it is rejected at once.
    EXPECT_TRUE(
        runWithDialog<OrdersItemsIdentifyDlg>(ID_IDENTIFY_ITEMS, [](OrdersItemsIdentifyDlg &d) { d.reject(); }));
}

TEST_F(OrderEntry, RawOrderCommandsAreForDatabaseJobsOnly)
{
    EXPECT_FALSE(enabled(ID_REPROCESS_ORDERS));
    // A command without a handler would be disabled as well, so this shows that the page does
    // handle it and turns it down for a job file.
    EXPECT_TRUE(ui::HasCommandHandler(*ordersPage, ID_REPROCESS_ORDERS));
}

} // namespace
