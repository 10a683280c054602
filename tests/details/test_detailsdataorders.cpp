// The data pages' orders and payments over a job file: the commands' update rules on each page, add
// order through the order-code dialog (answered by a double) with the page's or a new customer and a
// refused code said, remove, mark paid refreshing only the selected rows, the payment comment
// editing the focus row, scanned order codes, a payment changed elsewhere shown at once, and every
// payment edit marking a saved job modified and surviving save and reopen.
#include "controls/appchannel.h"
#include "controls/grid/gridcell.h"
#include "controls/options/options.h"
#include "document/orders/preordertexts.h"
#include "foundation/events/events.h"
#include "foundation/text/localetext.h"
#include "model/orders/customer.h"
#include "model/orders/preordercodes.h"
#include "model/packs/packages.h"
#include "orders/ordercodedlg.h"
#include "platform/ui/window/cmdtarget.h"
#include "platform/ui/window/keys.h"
#include "tests/details/detailspagestest.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

using namespace detailspagestest;
using Page = CDetailsDataPage;

// The order-code dialog answered by the test: the code and customer it gives (no code: cancelled),
// and the first step of each run, which tells the dialog's mode.
class OrderCodeDouble {
public:
    // Installs a lambda as the page's dialog runner and keeps the one it replaces. The lambda
    // captures this, so the double must stay alive, at a fixed address, for as long as it is
    // installed. m_previous is declared last, so the members the lambda uses are already
    // constructed when it is installed.
    OrderCodeDouble()
        : m_previous(Page::SetOrderCodeRunner([this](COrderCodeDlg &dialog, CString &entered, CCustomer &person) {
              // The dialog window is created just long enough to read its first step and its
              // parent, then destroyed; it is never run, so no test waits for input. The result
              // tells the page whether the dialog was confirmed, and an empty code counts as
              // cancelled.
              dialog.Create(nullptr);
              steps.push_back(dialog.GetStep());
              parents.push_back(dialog.parentWidget());
              dialog.DestroyWindow();
              entered = code;
              person = customer;
              return !code.IsEmpty();
          }))
    {
    }
    // Puts the earlier runner back, since the installed one would otherwise keep pointing at a
    // destroyed double.
    ~OrderCodeDouble() { Page::SetOrderCodeRunner(m_previous); }

    CString code;
    CCustomer customer;
    std::vector<int> steps;
    std::vector<QWidget *> parents;

private:
    Page::OrderCodeRunner m_previous;
};

// Counts the job's assumed-payment changes.
class PaymentAssumedCounter : public EventSink {
public:
    // The sink receives the document's other events too; the dynamic_cast picks out the one kind
    // that is counted.
    int OnEvent(EventSource *, Event &e) override
    {
        if (dynamic_cast<PaymentAssumedChangeEvent *>(&e))
            ++count;
        return 0;
    }
    int count = 0;
};

// The helpers and ids are public because the table lambdas of the reopening test reach them
// through a PageOrders reference, which protected access would not allow from the derived test
// class.
class PageOrders : public PagesTest {
public:
    // Remembers the option before SetUp changes it, so that TearDown can put it back for the tests
    // that follow.
    PageOrders() : m_checkPreOrders(GetOptions().CheckPreOrders) {}

    void SetUp() override
    {
        GetOptions().CheckPreOrders = false;
        // Label, order, cost and paid, comment.
        GetOptions().DetailsColumns = {{12, true}, {14, true}, {15, true}, {16, true}};
        makeView();
        CPackages packages;
        // The second currency argument counts ten-thousandths, so (12, 5000) is 12.50 and (30, 0)
        // is 30.00. The two prices differ so that a payment cell shows which package was ordered.
        packages.AddPackage(CString("A"), CString("Album"), COleCurrency(12, 5000));
        packages.AddPackage(CString("B"), CString("Book"), COleCurrency(30, 0));
        document->SetPackages(packages);
        // A new job assumes orders paid; these tests start from unpaid.
        document->SetJobPrePaid(false);
        room = folder("Room");
        ann = subject("Ann", room);
        ben = subject("Ben", room);
        cat = subject("Cat", room);
        dan = subject("Dan", room);
        reed = family("Reed", room);
        view->ShowAll();
        view->SelectTab(0);
        // The window has to be active before a cell editor can be found through
        // QApplication::focusWidget, and the view has to be active before the page acts on scanned
        // codes.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        view->SetActive(true);
    }
    void TearDown() override
    {
        // The "$" defaults are process-wide.
        SetPreOrderDefaults(CString("$"));
        GetOptions().CheckPreOrders = m_checkPreOrders;
    }

    // Asks the page for a command's state without running it. Handled and enabled are returned
    // separately because a disabled command is still one the page answers for.
    std::pair<bool, ui::CmdUI> update(Page &p, UINT id)
    {
        ui::CmdUI cmd(id);
        ui::CmdCall call{ui::CN_UPDATE_COMMAND_UI, &cmd};
        const bool handled = p.OnCmdMsg(id, call);
        return {handled, cmd};
    }
    // Sends the command straight to the page without asking for its update state first, so a test
    // can run a command whatever its enabled state. The ASSERT ends this helper alone, not the
    // calling test.
    void run(Page &p, UINT id)
    {
        ui::CmdCall call{ui::CN_COMMAND, nullptr};
        ASSERT_TRUE(p.OnCmdMsg(id, call));
    }
    // Clears the old selection first, so the selection is exactly the ids given; an empty list
    // leaves nothing selected.
    void select(Page &p, const std::vector<CString> &ids)
    {
        p.Grid().SetAllRowsSelected(false);
        for (const CString &id : ids)
            p.Grid().SetRowSelected(p.FindRow(id), true);
    }
    // The customer decides whether there is anything to report: with no pre-orders for that
    // customer the result is empty. The text itself is then fetched for the object without passing
    // the customer on. Type 2 is used for subjects in these tests and type 4 for families.
    std::string codes(const CString &id, DWORD type = 2, const CString &customer = CString())
    {
        const CPreOrders orders = document->GetPreOrders(CObjectID(type, id), customer, CString());
        return orders.empty() ? "" : u8(GetPreOrderCodes(*document, CObjectID(type, id), CString()));
    }
    // Books a code on a subject directly in the document, past the dialog and the page's command.
    // EnterPreOrderCode returns a non-empty string when the code was accepted, and the ASSERT
    // relies on that.
    void enter(const CString &id, const char *code)
    {
        ASSERT_FALSE(EnterPreOrderCode(*document, CObjectID(2, id), CString(code), CString(), CString()).IsEmpty());
    }
    int paidColumn(const Page &p) const { return p.GetColumn(CString(DetailsColumnKey::CostPaid)); }
    // The "\tcost-paid" cell: its text, and "paid", "unpaid" or "none" for its value, and "ro" when
    // read-only.
    std::string payment(Page &p, const CString &id) const
    {
        const int row = p.FindRow(id);
        const Variant value = p.Grid().GetItemValue(row, paidColumn(p));
        std::string out = u8(p.Grid().GetItemText(row, paidColumn(p))) + "|";
        // The order of the tests matters: an empty value is "none", a true boolean is "paid", and
        // whatever else is there falls through to "unpaid". An object without an order gives
        // "|none|ro", and an unpaid package A gives its formatted price followed by "|unpaid".
        out += value.isEmpty() ? "none" : value.vt == VT_BOOL && value.boolVal ? "paid" : "unpaid";
        if (p.Grid().IsItemReadOnly(row, paidColumn(p)))
            out += "|ro";
        return out;
    }
    static std::string money(LONGLONG units, LONG fraction)
    {
        // Expected prices go through the program's own formatter, so the comparisons hold whatever
        // currency format is in force.
        return u8(FormatCurrencyText(COleCurrency(units, fraction)));
    }
    void saveJob() { ASSERT_TRUE(document->SaveJob()); }
    void reopen()
    {
        // The path is read while the job is still open. After opening, ShowAll lists the objects
        // again, and the ids held by the fixture are expected to find the same objects in the
        // reopened job.
        const CString file = document->GetJobPath();
        ASSERT_TRUE(document->CloseJob());
        ASSERT_TRUE(document->OpenJob(file, 0));
        view->ShowAll();
    }

    OrderCodeDouble dialog;
    CString room, ann, ben, cat, dan, reed;

private:
    bool m_checkPreOrders;
};

TEST_F(PageOrders, SelectionCommandsNeedASourceAndASelectedRowOnEveryPage)
{
    const UINT selectionCommands[] = {Page::ID_ADD_ORDER, Page::ID_REMOVE_ORDER, Page::ID_MARK_PAID,
                                      Page::ID_MARK_UNPAID};
    const struct {
        const char *what;
        int tab;
        CString *object;
    } pages[] = {{"subjects", 0, &ann}, {"families", 1, &reed}, {"folders", 2, &room}};
    for (const auto &pg : pages) {
        SCOPED_TRACE(pg.what);
        Page &p = page(pg.tab);
        view->SelectTab(pg.tab);
        p.ShowAll();
        for (const UINT id : selectionCommands) {
            SCOPED_TRACE(id);
            // With nothing selected the command must be handled but disabled, which is why both
            // halves of the result are checked.
            select(p, {});
            EXPECT_TRUE(update(p, id).first);
            EXPECT_FALSE(update(p, id).second.enabled);
            select(p, {*pg.object});
            EXPECT_TRUE(update(p, id).second.enabled);
            // A selection left with nothing listed (the header row) enables nothing.
            p.ShowNothing();
            p.Grid().SetRowSelected(0, true);
            // Makes sure that something is selected, so that the next check can fail the command
            // for the missing source and not for an empty selection.
            ASSERT_FALSE(p.Grid().GetSelectedRows().empty());
            EXPECT_FALSE(update(p, id).second.enabled);
            p.ShowAll();
        }
        // Nothing listed: the job-wide commands stay enabled, with a radio mark, not a check mark.
        p.ShowNothing();
        // Both states are tried, so each radio mark is seen on and off. The sum of the check
        // values is zero when neither command carries a check mark.
        for (const bool prePaid : {false, true}) {
            document->SetJobPrePaid(prePaid);
            const auto [paidHandled, paid] = update(p, Page::ID_ASSUME_PAID);
            const auto [unpaidHandled, unpaid] = update(p, Page::ID_ASSUME_UNPAID);
            EXPECT_TRUE(paidHandled && unpaidHandled);
            EXPECT_TRUE(paid.enabled && unpaid.enabled);
            EXPECT_EQ(paid.radio, prePaid);
            EXPECT_EQ(unpaid.radio, !prePaid);
            EXPECT_EQ(paid.check + unpaid.check, 0);
        }
        p.ShowAll();
    }
}

TEST_F(PageOrders, AssumingTheStateTheJobHasChangesNothing)
{
    PaymentAssumedCounter counter;
    // The counter lives on the stack, so it is detached at the end of the test, before it goes out
    // of scope.
    document->Attach(&counter);
    // Ann needs an order, because without one her payment cell has no paid state to show.
    enter(ann, "A");
    ASSERT_FALSE(document->IsJobPrePaid());
    run(subjects(), Page::ID_ASSUME_UNPAID);
    EXPECT_EQ(counter.count, 0);
    run(subjects(), Page::ID_ASSUME_PAID);
    EXPECT_TRUE(document->IsJobPrePaid());
    EXPECT_EQ(counter.count, 1);
    // The assumed state is the paid state of every object without one of its own.
    EXPECT_EQ(payment(subjects(), ann), money(12, 5000) + "|paid");
    run(subjects(), Page::ID_ASSUME_PAID);
    EXPECT_EQ(counter.count, 1);
    run(subjects(), Page::ID_ASSUME_UNPAID);
    EXPECT_FALSE(document->IsJobPrePaid());
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(payment(subjects(), ann), money(12, 5000) + "|unpaid");
    document->Detach(&counter);
}

TEST_F(PageOrders, AddOrderGoesToThePagesCustomerOrANewOne)
{
    CCustomer known;
    known.Lastname = CString("Known");
    const CString pageCustomer = document->AddCustomer(known);
    subjects().SetCustomer(pageCustomer);
    // Counted after the page's customer was added, so the checks below see just the customers that
    // the command creates.
    const size_t customersBefore = size_t(store().GetCustomers().size());

    // An e-mail (password, phone) alone names nobody: the page's customer takes the order.
    EXPECT_EQ(payment(subjects(), ann), "|none|ro");
    // Ben is left out of the selection, and his empty codes show that unselected rows get no
    // order.
    select(subjects(), {ann, cat});
    dialog.code = CString("A");
    dialog.customer.Email = CString("ann@example.com");
    dialog.customer.Password = CString("pw");
    dialog.customer.Phone = CString("555");
    run(subjects(), Page::ID_ADD_ORDER);
    EXPECT_EQ(codes(ann, 2, pageCustomer), "A");
    EXPECT_EQ(codes(cat, 2, pageCustomer), "A");
    EXPECT_EQ(codes(ben), "");
    EXPECT_EQ(size_t(store().GetCustomers().size()), customersBefore);
    EXPECT_EQ(dialog.parents.back(), subjects().window()) << "the dialog belongs to the page's window";
    // The rows show the order; the paid mark can be set now.
    EXPECT_EQ(cell(subjects(), subjects().FindRow(ann), u"\torder"), "Album");
    EXPECT_EQ(payment(subjects(), ann), money(12, 5000) + "|unpaid");

    // A named customer is stored under a new key, and the order is booked to it.
    dialog.customer = CCustomer();
    dialog.customer.Lastname = CString("Reed");
    // The typed key must not reach the store. The stored customer is expected to have a different
    // key of eight characters, and a search for the typed one to find nobody.
    dialog.customer.CustomerKey = CString("TYPED");
    dialog.code = CString("B");
    select(subjects(), {ben});
    run(subjects(), Page::ID_ADD_ORDER);
    EXPECT_TRUE(document->FindCustomerByKey(CString("TYPED")).IsEmpty());
    const IdList made = store().GetCustomers();
    ASSERT_EQ(size_t(made.size()), customersBefore + 1);
    // Relies on the new customer standing last in the store's list.
    const CCustomer stored = document->GetCustomer(made.back());
    EXPECT_EQ(u8(stored.Lastname), "Reed");
    EXPECT_EQ(stored.CustomerKey.GetLength(), 8);
    EXPECT_EQ(codes(ben, 2, made.back()), "B");
    // The page still has its own customer set, so this shows that the named one takes its place
    // for this order.
    EXPECT_EQ(codes(ben, 2, pageCustomer), "");

    // Cancelled: nothing.
    dialog.code = CString();
    select(subjects(), {dan});
    run(subjects(), Page::ID_ADD_ORDER);
    EXPECT_EQ(codes(dan), "");
    EXPECT_EQ(size_t(store().GetCustomers().size()), customersBefore + 1);
}

TEST_F(PageOrders, TheDialogStartsWithThePackageCodeWhenTheJobHasPackagesOrWasSentToSql)
{
    // The double has no code here, so each run is cancelled and leaves just its step behind. The
    // three runs are with packages, with none, and with none in a job marked as sent to SQL; the
    // first and third must start at the same step and the second at another.
    select(subjects(), {ann});
    run(subjects(), Page::ID_ADD_ORDER);
    document->SetPackages(CPackages());
    run(subjects(), Page::ID_ADD_ORDER);
    GetOptions().JobSentToSQL = true;
    run(subjects(), Page::ID_ADD_ORDER);
    ASSERT_EQ(dialog.steps.size(), 3u);
    EXPECT_EQ(dialog.steps[0], dialog.steps[2]);
    EXPECT_NE(dialog.steps[0], dialog.steps[1]);
}

TEST_F(PageOrders, AnOrderCodeTheDocumentRefusesIsSaid)
{
    enter(cat, "B");
    // Two subjects are selected but one box is expected: the refusal is said once per command, not
    // once per object.
    select(subjects(), {ann, cat});
    dialog.code = CString("A/X1");
    run(subjects(), Page::ID_ADD_ORDER);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, CString("Can't process order: A/X1"));
    // The mask keeps the button and icon bits and drops the others. MB_OK is zero, so this asks
    // for a plain OK button and no icon.
    EXPECT_EQ(prompter.boxes[0].flags & (MB_TYPEMASK | MB_ICONMASK), UINT(MB_OK));
    EXPECT_EQ(codes(ann), "");
    EXPECT_EQ(codes(cat), "B");

    // An amendment leaves an object without a pre-order to amend alone, and says nothing.
    prompter.boxes.clear();
    // Cat now has two pre-orders, which read "B//A/P1", while Ann has none. The amendment must
    // change Cat's text and skip Ann without a box.
    enter(cat, "A/P1");
    dialog.code = CString("+/P2");
    run(subjects(), Page::ID_ADD_ORDER);
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(codes(ann), "");
    EXPECT_NE(codes(cat), "B//A/P1") << "the object with pre-orders is amended (the grammar is the document's)";
}

TEST_F(PageOrders, RemoveOrderDeletesTheSelectedObjectsPreOrders)
{
    enter(ann, "A");
    enter(ben, "B");
    select(subjects(), {ann});
    run(subjects(), Page::ID_REMOVE_ORDER);
    EXPECT_EQ(codes(ann), "");
    EXPECT_EQ(codes(ben), "B");
    // With the order gone the cell has neither price nor paid value and is read-only again, as it
    // was before an order existed.
    EXPECT_EQ(payment(subjects(), ann), "|none|ro");
    EXPECT_EQ(cell(subjects(), subjects().FindRow(ann), u"\torder"), "");
    EXPECT_EQ(payment(subjects(), ben), money(30, 0) + "|unpaid");
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(PageOrders, MarkPaidStoresAndRefreshesExactlyTheSelectedRows)
{
    for (const CString &id : {ann, ben, cat, dan})
        enter(id, "A");
    Page &p = subjects();
    // A stale cell shows whether a row was refreshed.
    const int danRow = p.FindRow(dan);
    // Written after the orders were entered, because the rows follow order events and an earlier
    // text would be overwritten. It also goes into the grid alone, so the document still holds
    // Dan's real state.
    p.Grid().SetItemText(danRow, paidColumn(p), CString("stale"));
    select(p, {ann, ben, cat});
    run(p, Page::ID_MARK_PAID);
    for (const CString &id : {ann, ben, cat}) {
        EXPECT_TRUE(document->GetPaidState(CObjectID(2, id)));
        EXPECT_EQ(payment(p, id), money(12, 5000) + "|paid");
    }
    EXPECT_FALSE(document->GetPaidState(CObjectID(2, dan)));
    EXPECT_EQ(u8(p.Grid().GetItemText(danRow, paidColumn(p))), "stale");

    select(p, {ben});
    run(p, Page::ID_MARK_UNPAID);
    EXPECT_FALSE(document->GetPaidState(CObjectID(2, ben)));
    EXPECT_EQ(payment(p, ben), money(12, 5000) + "|unpaid");
    EXPECT_EQ(payment(p, ann), money(12, 5000) + "|paid");

    // Families: the family's own state.
    view->SelectTab(1);
    // The enter helper books on type 2, so the family's order is entered here with type 4.
    ASSERT_FALSE(EnterPreOrderCode(*document, CObjectID(4, reed), CString("B"), CString(), CString()).IsEmpty());
    select(families(), {reed});
    run(families(), Page::ID_MARK_PAID);
    EXPECT_TRUE(document->GetPaidState(CObjectID(4, reed)));
    EXPECT_EQ(payment(families(), reed), money(30, 0) + "|paid");
}

TEST_F(PageOrders, PaymentCommentEditsTheFocusRowsComment)
{
    Page &p = subjects();
    const int commentColumn = p.GetColumn(CString(DetailsColumnKey::Comment));
    // No focus cell at all is tried first, then the header row 0; neither names an object whose
    // comment could be edited.
    p.Grid().SetFocusCell(-1, -1);
    EXPECT_FALSE(update(p, Page::ID_PAYMENT_COMMENT).second.enabled);
    p.Grid().SetFocusCell(0, 1);
    EXPECT_FALSE(update(p, Page::ID_PAYMENT_COMMENT).second.enabled);

    const int row = p.FindRow(ann);
    // Row 0 is the header, so Ann is the first data row. The end of the test uses row 1 directly.
    ASSERT_EQ(row, 1);
    // The grid takes the keyboard focus first. The command then moves the focus cell from column 1
    // to the comment column and opens an editor, which the test finds as the application's focus
    // widget.
    p.Grid().setFocus();
    p.Grid().SetFocusCell(row, 1);
    EXPECT_TRUE(update(p, Page::ID_PAYMENT_COMMENT).second.enabled);
    run(p, Page::ID_PAYMENT_COMMENT);
    EXPECT_EQ(p.Grid().GetFocusColumn(), commentColumn);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor) << "no editor opened";
    QTest::keyClicks(editor, "cash on Friday");
    QTest::keyClick(editor, Qt::Key_Return);
    // Handles the events still queued by the key press before the document and the cell are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(u8(document->GetPaymentComment(CObjectID(2, ann))), "cash on Friday");
    EXPECT_EQ(cell(p, row, u"\tcomment"), "cash on Friday");
    EXPECT_EQ(u8(document->GetPaymentComment(CObjectID(2, ben))), "");

    // Without the comment column the command is off.
    GetOptions().DetailsColumns = {{12, true}, {15, true}};
    // Changing the option alone does not alter a built page, so columns and rows are made again. A
    // valid row then gets the focus, which leaves the missing column as the reason for the
    // disabled command.
    p.BuildColumns();
    p.ReloadRows();
    p.Grid().SetFocusCell(1, 1);
    EXPECT_FALSE(update(p, Page::ID_PAYMENT_COMMENT).second.enabled);
}

TEST_F(PageOrders, ScannedOrderCodes)
{
    // The three subjects start differently: Ann with a posed order, Ben with none and Cat with a
    // plain one. Each scan thus meets an amendable, an empty and an unposed object.
    enter(ann, "A/P1");
    enter(cat, "A");
    Page &p = subjects();
    // The cases build on each other and must keep their order, since nothing is reset between
    // them. Ann starts at "A/P1", becomes "A/P1//B/P%%2" after "B", and the "+/P2x" scan turns her
    // first part into "A/P1%x" and leaves the second alone. The empty code then clears all three
    // for the refusals that follow.
    const struct {
        const char *what;
        const char *code;
        bool check;
        Rows codes; // ann, ben, cat
        size_t boxes;
    } cases[] = {
        {"a \"$\" code changes no row", "$/P32", false, {"A/P1", "", "A"}, 0},
        {"the next code carries the default pose", "B", false, {"A/P1//B/P%%2", "B/P%%2", "A//B/P%%2"}, 0},
        {"\"$\" alone clears the defaults", "$", false, {"A/P1//B/P%%2", "B/P%%2", "A//B/P%%2"}, 0},
        {"\"+/\" amends each object's first pre-order",
         "+/P2x",
         false,
         {"A/P1%x//B/P%%2", "B/P%x%2", "A/P%x//B/P%%2"},
         0},
        {"an empty code deletes the pre-orders", "", false, {"", "", ""}, 0},
        {"an amendment with nothing to amend changes nothing", "+/P3", false, {"", "", ""}, 0},
        {"a code the check rejects is said before any change", "A/X1", true, {"", "", ""}, 1},
        {"without the check the document refuses it, and that is said too", "A/X1", false, {"", "", ""}, 1},
        {"the check passes a good code", "A", true, {"A", "A", "A"}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        GetOptions().CheckPreOrders = c.check;
        prompter.boxes.clear();
        select(p, {ann, ben, cat});
        // A scan reaches the page through the application's channel, not as a command, so no
        // dialog is involved.
        AppChannel().Broadcast(BCOrderEvent(CString(c.code)));
        EXPECT_EQ((Rows{codes(ann), codes(ben), codes(cat)}), c.codes);
        ASSERT_EQ(prompter.boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(prompter.boxes[0].text, CString("Can't process order: ") + c.code);
            EXPECT_EQ(prompter.boxes[0].flags & (MB_TYPEMASK | MB_ICONMASK), UINT(MB_OK));
        }
        // Compares just whether Ben's order cell is empty, which shows that his row followed the
        // change without spelling out the cell's text.
        EXPECT_EQ(cell(p, p.FindRow(ben), u"\torder").empty(), c.codes[1].empty());
    }
    // The rows follow the document's order events.
    EXPECT_EQ(payment(p, ben), money(12, 5000) + "|unpaid");

    // The page's customer takes the scanned orders.
    CCustomer known;
    known.Lastname = CString("Known");
    const CString customer = document->AddCustomer(known);
    view->SetActive(true);
    p.SetCustomer(customer);
    select(p, {dan});
    AppChannel().Broadcast(BCOrderEvent(CString("B")));
    EXPECT_EQ(codes(dan, 2, customer), "B");

    // Not the active page, or the view not active: nothing.
    p.Grid().SetRowSelected(p.FindRow(ann), true);
    for (const bool viewActive : {true, false}) {
        view->SelectTab(viewActive ? 1 : 0);
        view->SetActive(viewActive);
        AppChannel().Broadcast(BCOrderEvent(CString("")));
        EXPECT_EQ(codes(dan, 2, customer), "B");
    }
}

TEST_F(PageOrders, APaymentChangedElsewhereShowsAtOnce)
{
    enter(ann, "A");
    document->SetPaidState(CObjectID(2, ann), true);
    EXPECT_EQ(payment(subjects(), ann), money(12, 5000) + "|paid");
    document->SetPaymentComment(CObjectID(2, ann), CString("by card"));
    EXPECT_EQ(cell(subjects(), subjects().FindRow(ann), u"\tcomment"), "by card");
    // Another kind's object with the same id text changes nothing here.
    document->SetPaymentComment(CObjectID(4, ben), CString("family's"));
    EXPECT_EQ(cell(subjects(), subjects().FindRow(ben), u"\tcomment"), "");
}

TEST_F(PageOrders, EveryPaymentEditMarksTheJobModifiedAndSurvivesReopening)
{
    // These cases also build on each other: the order for B made in the first is what gives the
    // second a price and a paid mark to click. The check functions run on the reopened job, so
    // they take everything from the fixture passed in.
    const struct {
        const char *what;
        std::function<void(PageOrders &)> edit;
        std::function<void(PageOrders &)> check; // after the job was opened again
    } cases[] = {
        {"pre-orders",
         [](PageOrders &t) {
             t.select(t.subjects(), {t.ann});
             t.dialog.code = CString("B");
             t.run(t.subjects(), Page::ID_ADD_ORDER);
         },
         [](PageOrders &t) {
             EXPECT_EQ(t.codes(t.ann), "B");
             EXPECT_EQ(t.payment(t.subjects(), t.ann), money(30, 0) + "|unpaid");
         }},
        {"paid mark clicked in its cell",
         [](PageOrders &t) {
             CGridCtrl &grid = t.subjects().Grid();
             // Hands the grid the left mouse button as the editing key, which stands for a click
             // in the paid cell and toggles the mark without a real mouse event.
             grid.OnEditCell(t.subjects().FindRow(t.ann), t.paidColumn(t.subjects()), VK_LBUTTON);
             EXPECT_TRUE(t.doc().GetPaidState(CObjectID(2, t.ann)));
         },
         [](PageOrders &t) { EXPECT_EQ(t.payment(t.subjects(), t.ann), money(30, 0) + "|paid"); }},
        {"comment",
         [](PageOrders &t) {
             Page &p = t.subjects();
             p.Grid().setFocus();
             p.Grid().SetFocusCell(p.FindRow(t.ann), 1);
             t.run(p, Page::ID_PAYMENT_COMMENT);
             auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
             ASSERT_TRUE(editor);
             QTest::keyClicks(editor, "half paid");
             QTest::keyClick(editor, Qt::Key_Return);
             QCoreApplication::processEvents();
         },
         [](PageOrders &t) {
             EXPECT_EQ(t.cell(t.subjects(), t.subjects().FindRow(t.ann), u"\tcomment"), "half paid");
         }},
        {"pre-paid",
         [](PageOrders &t) {
             // Assuming the state the job already has changes nothing, so both commands are run:
             // whichever state it starts in, at least one of them is a real change, and it ends as
             // paid.
             t.run(t.subjects(), Page::ID_ASSUME_UNPAID);
             t.run(t.subjects(), Page::ID_ASSUME_PAID);
         },
         [](PageOrders &t) {
             EXPECT_TRUE(t.doc().IsJobPrePaid());
             EXPECT_TRUE(t.update(t.subjects(), Page::ID_ASSUME_PAID).second.radio);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Saving first gives an unmodified job, so the modified mark checked after the edit can
        // come from that edit alone.
        saveJob();
        ASSERT_FALSE(document->IsModified());
        // The comment case needs a focused editor, so the window is made active again before each
        // edit.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        c.edit(*this);
        EXPECT_TRUE(document->IsModified());
        saveJob();
        // Closing and opening the file makes the check read what was saved, not what the document
        // still had in memory.
        reopen();
        c.check(*this);
    }
}

} // namespace
