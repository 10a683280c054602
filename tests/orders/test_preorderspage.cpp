// The "View/change paper orders" page over a job file in a temporary folder: its set tree, its rows
// for a set, the commands, the scanned codes, the pane layout against the split rules computed in
// python, and the job's pre-orders after a save and a reopen.
#include "orders/preorders/preorderspage.h"
#include "document/orders/preordertexts.h"
#include "tests/foundation/python.h"
#include "tests/model/details/detailstesting.h"
#include "tests/orders/ordersmodetest.h"
#include "tests/platform/ui/screenshotcheck.h"

#include "controls/appchannel.h"
#include "controls/widgets/mytreectrl.h"
#include "document/document.h"
#include "foundation/events/events.h"
#include "model/orders/preordercodes.h"
#include "orders/ordercodedlg.h"
#include "platform/ui/window/cmdrouter.h"
#include "platform/ui/dialogs/dialogunits.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

namespace {

using Rows = std::vector<std::string>;
// Object types as CObjectID carries them. rows() prints the number before the name, so "2:Ann" is
// a subject, "4:Brown" a family and "1:Hall" a folder.
constexpr DWORD kFolder = 1;
constexpr DWORD kSubject = 2;
constexpr DWORD kFamily = 4;
using Page = CPreOrdersPage;

// The page with the order-code dialog answered by the test.
class TestPage : public CPreOrdersPage {
public:
    using CPreOrdersPage::CPreOrdersPage;

    // The code the dialog gives (empty: the dialog is cancelled), and the first step of each dialog run.
    CString code;
    std::vector<int> steps;

protected:
    // Stands in for the modal run: the dialog is created, its opening step noted, and destroyed
    // again without waiting for input. Creation comes first so that the step recorded is the one
    // the dialog settles on when it opens. The answer tells the page whether to go on with the
    // entered code.
    bool RunOrderCodeDialog(COrderCodeDlg &dialog, CString &entered) override
    {
        dialog.Create(nullptr);
        steps.push_back(dialog.GetStep());
        dialog.DestroyWindow();
        entered = code;
        return !code.IsEmpty();
    }
};

// The two options are shared by the whole process and outlive a test, so the constructor keeps
// their values and the destructor puts them back even when a test fails.
class PreOrdersPage : public ordersmodetest::OrdersModeTest {
protected:
    PreOrdersPage() : m_checkPreOrders(GetOptions().CheckPreOrders), m_jobSentToSql(GetOptions().JobSentToSQL)
    {
        // makeView() builds its pages through the registered factories, so this has to run before
        // SetUp() makes the view. The factory also keeps the page's pointer for the tests.
        COrdersView::RegisterPage(0, [this](COrdersView *view) { return page = new TestPage(view); });
    }
    ~PreOrdersPage() override
    {
        // Scanned "$" codes leave defaults that apply to later codes wherever they are entered;
        // left standing they would alter the codes of the next test.
        ClearPreOrderDefaults();
        GetOptions().CheckPreOrders = m_checkPreOrders;
        GetOptions().JobSentToSQL = m_jobSentToSql;
    }

    void SetUp() override
    {
        // The view exists before the job, so the page has to pick up folders, subjects and sets as
        // they are added.
        view = makeView();
        ASSERT_TRUE(document->CreateJob(path("pre.gqv"), 0, {}, false));
        // The fields appear in the name column in this order: first, last and code give "Ann,
        // Abel, S1", and the folder follows in brackets.
        document->SetItemDetailFields(Fields({Field(CString("first"), CString("First"), SpecialFirstName),
                                              Field(CString("last"), CString("Last"), SpecialLastName),
                                              Field(CString("code"), CString("ID"), SpecialUnique)}));
        room = document->AddFolder(CString(), CString("Room 4"), CDetailsValues());
        hall = document->AddFolder(CString(), CString("Hall"), CDetailsValues());
        // Made in the reverse of their sorted order, so that id order and sort order differ.
        cy = subject(room, "Cy", "Cole", "S3");
        bo = subject(hall, "Bo", "Bell", "S2");
        ann = subject(room, "Ann", "Abel", "S1");
        // Both Todds share the code T on purpose: a scan of it matches two subjects.
        twin = subject(hall, "Tim", "Todd", "T");
        twin2 = subject(hall, "Tom", "Todd", "T");
        brown = document->AddFamily(CString(), room, CString("Brown"), CDetailsValues());
        adler = document->AddFamily(CString(), room, CString("Adler"), CDetailsValues());
        // A pre-paid job reads as paid where nothing was marked, so the mark is cleared to have
        // rows start as "[ ]".
        document->SetJobPrePaid(false);
        spring = document->AddPreOrderSet(CString("Spring"));
        autumn = document->AddPreOrderSet(CString("Autumn"));
    }

    CString subject(const CString &folder, const char *first, const char *last, const char *code)
    {
        return document->AddItem(folder, CString(first) + " " + CString(last),
                                 TextValues({{"first", first}, {"last", last}, {"code", code}}));
    }
    // An empty set means "[default]". EnterPreOrderCode answers an empty string for a refused
    // code; the ASSERT then leaves just this helper, and the calling test goes on with the failure
    // recorded.
    void enter(const CObjectID &object, const char *code, const CString &set = CString())
    {
        ASSERT_FALSE(EnterPreOrderCode(*document, object, CString(code), CString(), set).IsEmpty()) << code;
    }
    void activate()
    {
        // The tab is chosen before the view is switched on, so that page 0 is the one the view
        // activates.
        view->SelectPage(0);
        view->SetActive(true);
        ASSERT_TRUE(page->IsActive());
    }
    void selectSet(const CString &set)
    {
        // Goes through the tree's selection, as a click does, so the page's own handling of the
        // change is what sets the current set.
        page->GetTree()->SelectItem(page->GetSetItem(set));
        ASSERT_EQ(page->GetCurrentSet(), set);
    }
    // Every row: "type:name | order | cost | comment" with the cost as "-" when read-only, else
    // "[x]" or "[ ]" for the paid check.
    Rows rows() const
    {
        Rows out;
        const CGridCtrl &grid = *page->GetGrid();
        // Row 0 is the heading, so a grid without objects has a row count of 1.
        for (int row = 1; row < grid.GetRowCount(false); ++row) {
            const CObjectID object = page->GetRowObject(row);
            // A read-only cost cell means the object has no pre-orders in the set, so there is
            // nothing to pay.
            const Variant paid = grid.GetItemValue(row, Page::kCostColumn);
            const std::string cost = grid.IsItemReadOnly(row, Page::kCostColumn) ? "-"
                                     : paid.vt == VT_BOOL && paid.boolVal        ? "[x]"
                                                                                 : "[ ]";
            EXPECT_EQ(grid.GetItemText(row, Page::kKeyColumn), document->GetObjectKey(object));
            out.push_back(std::to_string(object.type) + ":" + grid.GetItemText(row, Page::kNameColumn).toUtf8() +
                          " | " + grid.GetItemText(row, Page::kOrderColumn).toUtf8() + " | " + cost + " | " +
                          grid.GetItemText(row, Page::kCommentColumn).toUtf8());
        }
        return out;
    }
    Rows tree() const
    {
        Rows out;
        for (int i = 0; i < page->GetTree()->topLevelItemCount(); ++i)
            out.push_back(page->GetTree()->topLevelItem(i)->text(0).toStdString());
        return out;
    }
    int rowOf(DWORD type, const CString &id) { return page->FindRow(CObjectID(type, id)); }
    void selectRows(std::initializer_list<int> rowsToSelect)
    {
        page->GetGrid()->SetAllRowsSelected(false);
        for (int row : rowsToSelect)
            page->GetGrid()->SetRowSelected(row);
    }
    // Answers whether the page itself enables the command. A command the page lets through to the
    // next target sets m_continueRouting, which passedOn reports, so "disabled here" and "not
    // answered here" can be told apart.
    bool enabled(UINT id, bool *passedOn = nullptr)
    {
        ui::CmdUI state(id);
        ui::UpdateCommand(*page, state);
        if (passedOn)
            *passedOn = state.m_continueRouting;
        return state.handled && state.enabled;
    }
    void run(UINT id) { EXPECT_TRUE(ui::ExecuteCommand(*page, id)) << id; }
    // Sends the code the way the page receives scans, through the application's channel and not by
    // a direct call. Of the events used here only BCKeyEvent's handled flag is read; for the
    // others the answer is false whatever the page did.
    template <class ScanEvent> bool scan(const char *code)
    {
        ScanEvent event{CString(code)};
        AppChannel().Broadcast(event);
        if constexpr (std::is_same_v<ScanEvent, BCKeyEvent>)
            return event.handled;
        return false;
    }
    std::string codes(DWORD type, const CString &id, const CString &set = CString())
    {
        return GetPreOrderCodes(*document, CObjectID(type, id), set).toUtf8();
    }

    COrdersView *view = nullptr;
    TestPage *page = nullptr;
    CString room, hall, ann, bo, cy, twin, twin2, brown, adler, spring, autumn;

private:
    bool m_checkPreOrders, m_jobSentToSql;
};

TEST_F(PreOrdersPage, TheTreeListsDefaultThenTheSetsAndASetShowsSubjectsFamiliesAndFoldersEachSorted)
{
    // Folders, families and subjects are entered in the reverse of the expected order, so a grid
    // that merely kept the entry order would fail.
    enter(CObjectID(kFolder, room), "A");
    enter(CObjectID(kFolder, hall), "A");
    enter(CObjectID(kFamily, brown), "B");
    enter(CObjectID(kFamily, adler), "B");
    enter(CObjectID(kSubject, cy), "A.2");
    enter(CObjectID(kSubject, ann), "A");
    enter(CObjectID(kSubject, bo), "B", spring);
    // The job is opened again so the tree and grid are built from what is stored.
    ASSERT_TRUE(document->SaveJob());
    ASSERT_TRUE(document->CloseJob());
    // Closing the job empties both panes, and even "[default]" goes; the grid keeps its heading
    // row.
    EXPECT_TRUE(tree().empty());
    EXPECT_EQ(page->GetGrid()->GetRowCount(false), 1);
    ASSERT_TRUE(document->OpenJob(path("pre.gqv"), 0));

    EXPECT_EQ(tree(), (Rows{"[default]", "Spring", "Autumn"}));
    EXPECT_EQ(page->GetCurrentSet(), CString());
    // Subjects come first, then families, then folders, each sorted by name. The order column
    // names the package alone: Cy's "A.2" reads "Package A" like Ann's "A".
    EXPECT_EQ(rows(),
              (Rows{"2:Ann, Abel, S1 (Room 4) | Package A | [ ] | ", "2:Cy, Cole, S3 (Room 4) | Package A | [ ] | ",
                    "4:Adler (Room 4) | Package B | [ ] | ", "4:Brown (Room 4) | Package B | [ ] | ",
                    "1:Hall | Package A | [ ] | ", "1:Room 4 | Package A | [ ] | "}));
    selectSet(spring);
    EXPECT_EQ(rows(), (Rows{"2:Bo, Bell, S2 (Hall) | Package B | [ ] | "}));
    selectSet(autumn);
    EXPECT_TRUE(rows().empty());
    // No selected item differs from "[default]" selected: then there is no current set, and no
    // rows either.
    page->GetTree()->SelectItem(nullptr);
    EXPECT_FALSE(page->HasCurrentSet());
    EXPECT_TRUE(rows().empty());
}

TEST_F(PreOrdersPage, RowsFollowPreOrdersAddedLaterAndSubjectsRemoved)
{
    enter(CObjectID(kSubject, ann), "A");
    ASSERT_EQ(rows().size(), 1u);
    enter(CObjectID(kFamily, brown), "B");
    enter(CObjectID(kSubject, bo), "A", spring);
    // A second code for an object joins the row it has, with the packages set apart by a slash.
    enter(CObjectID(kSubject, ann), "B");
    EXPECT_EQ(rows(), (Rows{"2:Ann, Abel, S1 (Room 4) | Package A / Package B | [ ] | ",
                            "4:Brown (Room 4) | Package B | [ ] | "}));
    // Renamed objects' rows follow.
    document->SetItemDetailValue(ann, CString("first"), Variant(CString("Anna")));
    document->SetFamilyName(brown, CString("Browne"));
    EXPECT_EQ(rows(), (Rows{"2:Anna, Abel, S1 (Room 4) | Package A / Package B | [ ] | ",
                            "4:Browne (Room 4) | Package B | [ ] | "}));
    document->DeleteItem(ann);
    EXPECT_EQ(rows(), (Rows{"4:Browne (Room 4) | Package B | [ ] | "}));
    EXPECT_EQ(rowOf(kFamily, brown), 1) << "the row map is rebuilt after a removal";
    document->DeleteFamily(brown);
    EXPECT_TRUE(rows().empty());
}

TEST_F(PreOrdersPage, RenamingDefaultMakesASetOfTheUnsetPreOrdersAndANewDefaultFirst)
{
    enter(CObjectID(kSubject, ann), "A");
    enter(CObjectID(kFamily, brown), "B");
    enter(CObjectID(kSubject, bo), "A", spring);
    QTreeWidgetItem *item = page->GetSetItem(CString());
    const CString name("Winter");
    // Called as the tree calls it when an edit ends; true accepts the new text.
    EXPECT_TRUE(page->OnEndLabelEdit(item, &name));

    const IdList sets = document->GetPreOrderSets();
    ASSERT_EQ(sets.size(), 3);
    // The new set is last in the document, yet the tree shows it right after "[default]": the
    // edited item stays in place and becomes Winter, while a fresh default item is put before it.
    const CString winter = sets.back();
    EXPECT_EQ(document->GetPreOrderSetName(winter), name);
    EXPECT_EQ(codes(kSubject, ann, winter), "A");
    EXPECT_EQ(codes(kFamily, brown, winter), "B");
    EXPECT_EQ(codes(kSubject, ann), "");
    EXPECT_EQ(codes(kSubject, bo, spring), "A");
    CString bound;
    ASSERT_TRUE(page->GetItemSet(item, bound));
    EXPECT_EQ(bound, winter);
    item->setText(0, name.qstring()); // as the tree does when the edit is accepted
    EXPECT_EQ(tree(), (Rows{"[default]", "Winter", "Spring", "Autumn"}));
    EXPECT_EQ(page->GetCurrentSet(), winter);
    EXPECT_EQ(rows().size(), 2u);
    selectSet(CString());
    EXPECT_TRUE(rows().empty());

    // A cancelled edit and an empty text change nothing; a set item's edit renames the set.
    const CString empty;
    // A null text means the edit was cancelled; it is a different case from an empty name, though
    // both are refused.
    EXPECT_FALSE(page->OnEndLabelEdit(page->GetSetItem(CString()), nullptr));
    EXPECT_FALSE(page->OnEndLabelEdit(page->GetSetItem(CString()), &empty));
    EXPECT_EQ(document->GetPreOrderSets().size(), 3);
    // Through the tree's own editor, as F2 opens it.
    page->GetTree()->SelectItem(page->GetSetItem(spring));
    QTest::keyClick(page->GetTree(), Qt::Key_F2);
    auto *editor = page->GetTree()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Summer"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(document->GetPreOrderSetName(spring), CString("Summer"));
    EXPECT_EQ(tree(), (Rows{"[default]", "Winter", "Summer", "Autumn"}));
}

TEST_F(PreOrdersPage, DeletingASetAsksFirstAndNeverDeletesDefault)
{
    activate();
    const struct {
        const char *what;
        int answer;
        bool deleted;
    } cases[] = {{"No keeps the set", IDNO, false}, {"Yes deletes it", IDYES, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        selectSet(spring);
        prompter.boxes.clear();
        // The answer is queued before the call, as the question is asked and answered inside it.
        prompter.answers = {c.answer};
        page->DeleteSetItem(page->GetSetItem(spring));
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].text, CString("Do you want to delete this set?"));
        // Masked to the button bits, so an icon or default button in the flags does not matter.
        EXPECT_EQ(prompter.boxes[0].flags & MB_TYPEMASK, MB_YESNO);
        EXPECT_EQ(document->GetPreOrderSets().contains(spring), !c.deleted);
        EXPECT_EQ(page->GetSetItem(spring) == nullptr, c.deleted);
    }
    EXPECT_EQ(tree(), (Rows{"[default]", "Autumn"}));
    // The grid shows the set of whatever the tree selects now, never the deleted one.
    CString shown;
    // Which item the tree selects after the deletion is left open; if there is one, the page's
    // current set has to agree with it.
    if (page->HasCurrentSet())
        EXPECT_TRUE(page->GetItemSet(page->GetTree()->GetSelectedItem(), shown) && shown == page->GetCurrentSet());

    prompter.boxes.clear();
    // Yes is kept ready so that a question asked by mistake would really delete and show in the
    // tree.
    prompter.answers = {IDYES};
    page->DeleteSetItem(page->GetSetItem(CString()));
    EXPECT_TRUE(prompter.boxes.empty());
    selectSet(CString());
    page->GetTree()->setFocus();
    EXPECT_FALSE(enabled(Page::ID_REMOVE_ORDER_SET)) << "\"[default]\" is no set to remove";
    EXPECT_EQ(tree(), (Rows{"[default]", "Autumn"}));
}

TEST_F(PreOrdersPage, NewSetByCommandIsSelectedAndItsLabelEdited)
{
    activate();
    ASSERT_TRUE(enabled(Page::ID_NEW_ORDER_SET));
    run(Page::ID_NEW_ORDER_SET);
    const IdList sets = document->GetPreOrderSets();
    ASSERT_EQ(sets.size(), 3);
    // The new set is shown at once and its label opened for typing, so the user names it in the
    // same step.
    EXPECT_EQ(page->GetCurrentSet(), sets.back());
    EXPECT_EQ(page->GetTree()->GetSelectedItem(), page->GetSetItem(sets.back()));
    EXPECT_TRUE(page->GetTree()->IsEditingLabel());
    EXPECT_EQ(tree().size(), 4u);
}

TEST_F(PreOrdersPage, ASubjectSelectedElsewhereGetsARowEvenWithoutPreOrders)
{
    enter(CObjectID(kSubject, ann), "A");
    // Bo has pre-orders in no set, yet the event adds a row for him: without an order and with a
    // read-only cost.
    document->RaiseEvent(SelectOrderItemEvent(bo));
    EXPECT_EQ(rows(), (Rows{"2:Ann, Abel, S1 (Room 4) | Package A | [ ] | ", "2:Bo, Bell, S2 (Hall) |  | - | "}));
    EXPECT_EQ(page->GetGrid()->GetSelectedRows(), (std::set<int>{2}));
    EXPECT_FALSE(page->FindSubject(bo)) << "already the focus row";
    EXPECT_TRUE(page->FindSubject(ann));
    EXPECT_EQ(page->GetGrid()->GetSelectedRows(), (std::set<int>{1}));

    // A find for an object without a row waits for the row its first pre-order adds.
    EXPECT_TRUE(page->FindFamily(brown));
    // Brown has no row yet, so the selection stays on Ann, although the find answered true.
    EXPECT_EQ(page->GetGrid()->GetSelectedRows(), (std::set<int>{1}));
    enter(CObjectID(kFamily, brown), "B");
    // Families follow subjects: Ann is 1, Bo 2 and Brown 3.
    EXPECT_EQ(page->GetGrid()->GetSelectedRows(), (std::set<int>{3}));
}

TEST_F(PreOrdersPage, MarkPaidAndUnpaidChangeTheSelectedObjectsPaidStateInTheSet)
{
    enter(CObjectID(kSubject, ann), "A", spring);
    enter(CObjectID(kFamily, brown), "B", spring);
    enter(CObjectID(kFamily, brown), "B");
    activate();
    selectSet(spring);
    EXPECT_FALSE(enabled(Page::ID_MARK_PAID)) << "no row selected";
    selectRows({rowOf(kFamily, brown)});
    ASSERT_TRUE(enabled(Page::ID_MARK_PAID));
    run(Page::ID_MARK_PAID);
    EXPECT_TRUE(document->GetPaidState(CObjectID(kFamily, brown), spring));
    EXPECT_FALSE(document->GetPaidState(CObjectID(kSubject, ann), spring)) << "a row not selected";
    EXPECT_EQ(rows()[1], "4:Brown (Room 4) | Package B | [x] | ");
    run(Page::ID_MARK_UNPAID);
    EXPECT_FALSE(document->GetPaidState(CObjectID(kFamily, brown), spring));
    EXPECT_EQ(rows()[1], "4:Brown (Room 4) | Package B | [ ] | ");
}

TEST_F(PreOrdersPage, PaidChecksAndCommentsEditedInTheGridAreStoredAtOnce)
{
    enter(CObjectID(kSubject, ann), "A", spring);
    activate();
    selectSet(spring);
    CGridCtrl &grid = *page->GetGrid();
    const int row = rowOf(kSubject, ann);
    grid.SetFocusCell(row, Page::kCostColumn);
    // F2 on the check turns it over and stores it at once, with no editor to close; the second
    // press turns it back.
    QTest::keyClick(&grid, Qt::Key_F2);
    EXPECT_TRUE(document->GetPaidState(CObjectID(kSubject, ann), spring));
    QTest::keyClick(&grid, Qt::Key_F2);
    EXPECT_FALSE(document->GetPaidState(CObjectID(kSubject, ann), spring));

    ASSERT_TRUE(enabled(Page::ID_ENTER_COMMENT));
    run(Page::ID_ENTER_COMMENT);
    EXPECT_EQ(grid.GetFocusColumn(), Page::kCommentColumn);
    auto *editor = grid.findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr) << "no editor opened on the comment";
    QTest::keyClicks(editor, QStringLiteral("cash at door"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(document->GetPaymentComment(CObjectID(kSubject, ann), spring), CString("cash at door"));

    // Without pre-orders in the set the paid check cannot be edited.
    document->DeletePreOrders(CObjectID(kSubject, ann), spring);
    // The row and its comment stay after the pre-orders are gone, with the cost empty and
    // read-only.
    EXPECT_EQ(rows(), (Rows{"2:Ann, Abel, S1 (Room 4) |  | - | cash at door"}));
    grid.SetFocusCell(row, Page::kCostColumn);
    QTest::keyClick(&grid, Qt::Key_F2);
    // An empty value shows that F2 did not put a check where none belongs.
    EXPECT_TRUE(grid.GetItemValue(row, Page::kCostColumn).isEmpty());
    EXPECT_FALSE(document->GetPaidState(CObjectID(kSubject, ann), spring));
}

TEST_F(PreOrdersPage, AssumeCommandsSetTheJobsPrePaidMarkAndShowItAsTheRadioChoice)
{
    activate();
    // The pair is shown as a radio choice, so exactly one of the two has to carry the mark after
    // each step.
    const auto radio = [this](UINT id) {
        ui::CmdUI state(id);
        ui::UpdateCommand(*page, state);
        return state.radio;
    };
    // Both commands are run twice in a row: the second run must leave the mark as it is, so
    // neither command may work as a toggle.
    const struct {
        UINT command;
        bool prePaid;
    } steps[] = {{Page::ID_ASSUME_PAID, true},
                 {Page::ID_ASSUME_PAID, true},
                 {Page::ID_ASSUME_UNPAID, false},
                 {Page::ID_ASSUME_UNPAID, false},
                 {Page::ID_ASSUME_PAID, true}};
    for (const auto &step : steps) {
        run(step.command);
        EXPECT_EQ(document->IsJobPrePaid(), step.prePaid);
        EXPECT_EQ(radio(Page::ID_ASSUME_PAID), step.prePaid);
        EXPECT_EQ(radio(Page::ID_ASSUME_UNPAID), !step.prePaid);
    }
}

TEST_F(PreOrdersPage, UpdateRulesWhileActiveAndInactive)
{
    enter(CObjectID(kSubject, ann), "A");
    enter(CObjectID(kSubject, bo), "B");
    // A row is selected before the page is active, so a disabled command is off because of the
    // inactive page and not for want of a selection.
    selectRows({1});
    // While inactive the page hands the delete, add and remove commands on for another target to
    // answer, but claims the marking, set and comment commands itself and keeps them disabled.
    const struct {
        UINT command;
        bool passedOnWhileInactive;
    } cases[] = {{Page::ID_EDIT_DELETE, true},   {Page::ID_ADD_ORDER, true},    {Page::ID_REMOVE_ORDER, true},
                 {Page::ID_MARK_PAID, false},    {Page::ID_MARK_UNPAID, false}, {Page::ID_NEW_ORDER_SET, false},
                 {Page::ID_ENTER_COMMENT, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        bool passedOn = false;
        const bool on = enabled(c.command, &passedOn);
        EXPECT_EQ(passedOn, c.passedOnWhileInactive);
        // A command passed on has no answer from this page, so there is nothing to check for it.
        if (!passedOn)
            EXPECT_FALSE(on);
    }
    activate();
    selectRows({1});
    page->GetGrid()->SetFocusCell(1, Page::kKeyColumn);
    for (const auto &c : cases)
        EXPECT_TRUE(enabled(c.command)) << c.command;
    EXPECT_FALSE(enabled(Page::ID_PROCESS_RAW_ORDERS)) << "a job file is no database job";
    run(Page::ID_EDIT_DELETE);
    EXPECT_EQ(codes(kSubject, ann), "");
    EXPECT_EQ(codes(kSubject, bo), "B") << "a row not selected";
    EXPECT_EQ(rows(), (Rows{"2:Ann, Abel, S1 (Room 4) |  | - | ", "2:Bo, Bell, S2 (Hall) | Package B | [ ] | "}));
    run(Page::ID_EDIT_SELECT_ALL);
    EXPECT_EQ(page->GetGrid()->GetSelectedRows(), (std::set<int>{1, 2}));
    // Ann has nothing left to remove; her row in the selection must not keep Bo's from being
    // handled.
    run(Page::ID_REMOVE_ORDER);
    EXPECT_EQ(codes(kSubject, bo), "");
}

TEST_F(PreOrdersPage, AddOrderEntersTheDialogsCodeForEverySelectedRowAndSaysWhenRefused)
{
    enter(CObjectID(kSubject, ann), "A");
    enter(CObjectID(kSubject, cy), "A");
    enter(CObjectID(kSubject, bo), "B");
    activate();
    // Bo's row lies between the two selected ones and must stay untouched.
    selectRows({rowOf(kSubject, ann), rowOf(kSubject, cy)});
    page->code = CString("C.2");
    run(Page::ID_ADD_ORDER);
    // Codes of one object are joined with "//", so "A" and "C.2" give "A//C.2".
    EXPECT_EQ(codes(kSubject, ann), "A//C.2");
    EXPECT_EQ(codes(kSubject, bo), "B");
    EXPECT_EQ(codes(kSubject, cy), "A//C.2");
    EXPECT_EQ(rows()[0], "2:Ann, Abel, S1 (Room 4) | Package A / Package C | [ ] | ");
    EXPECT_TRUE(prompter.boxes.empty());

    // The list form without packages; the options form with "JobSentToSQL".
    GetOptions().JobSentToSQL = true;
    // An empty code cancels the dialog, so this run changes no pre-order; it is made for the step
    // it records. The option decides which form opens, so the two recorded steps have to differ.
    page->code = CString();
    run(Page::ID_ADD_ORDER);
    ASSERT_EQ(page->steps.size(), 2u);
    EXPECT_NE(page->steps[0], page->steps[1]);

    // An amendment with nothing to amend is refused by the document: said, and the later rows left.
    GetOptions().JobSentToSQL = false;
    enter(CObjectID(kSubject, cy), "A/P1");
    // Ann comes first in the selection and now has nothing to amend. Her refusal stops the loop
    // after one message, so Cy, whose pre-orders could be amended, stays as he was:
    // "A//C.2//A/P1".
    document->DeletePreOrders(CObjectID(kSubject, ann), CString());
    page->code = CString("+/P2x");
    run(Page::ID_ADD_ORDER);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, CString("Can't process order: +/P2x"));
    EXPECT_EQ(codes(kSubject, cy), "A//C.2//A/P1");
}

TEST_F(PreOrdersPage, ScannedOrderCodes)
{
    enter(CObjectID(kSubject, ann), "A/P1");
    enter(CObjectID(kSubject, bo), "B");
    enter(CObjectID(kSubject, cy), "A");
    // The cases run in order on the same three subjects, each from the codes the one before left.
    // Ann starts with A/P1 and Cy with A: "C" adds a pre-order to both, "+/P2x" then changes just
    // the A one of each, to A/P1%x and A/P%x, and the empty code removes everything. Bo is not
    // selected, so his B stays throughout.
    const struct {
        const char *what;
        const char *code;
        bool check;
        Rows codes; // ann, bo, cy
        size_t boxes;
    } cases[] = {
        {"a \"$\" code changes no row", "$/P32", false, {"A/P1", "B", "A"}, 0},
        {"the next code carries the default pose", "C", false, {"A/P1//C/P%%2", "B", "A//C/P%%2"}, 0},
        {"\"+/\" amends the pre-order with the lowest key",
         "+/P2x",
         false,
         {"A/P1%x//C/P%%2", "B", "A/P%x//C/P%%2"},
         0},
        {"\"$\" alone clears the defaults", "$", false, {"A/P1%x//C/P%%2", "B", "A/P%x//C/P%%2"}, 0},
        {"an empty code deletes the set's pre-orders", "", false, {"", "B", ""}, 0},
        {"a code the check rejects is said and stops", "A/X1", true, {"", "B", ""}, 1},
    };
    activate();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        GetOptions().CheckPreOrders = c.check;
        prompter.boxes.clear();
        selectRows({rowOf(kSubject, ann), rowOf(kSubject, cy)});
        scan<BCOrderEvent>(c.code);
        // The parentheses keep the commas inside the braces from splitting the macro's arguments.
        EXPECT_EQ((Rows{codes(kSubject, ann), codes(kSubject, bo), codes(kSubject, cy)}), c.codes);
        ASSERT_EQ(prompter.boxes.size(), c.boxes);
        if (c.boxes)
            EXPECT_EQ(prompter.boxes[0].text, CString("Can't process order: ") + c.code);
    }
    EXPECT_EQ(rows()[0], "2:Ann, Abel, S1 (Room 4) |  | - | ");

    // Rejected for the first selected row: the later rows are left as they were.
    GetOptions().CheckPreOrders = true;
    prompter.boxes.clear();
    // The "$" case above cleared the defaults, so this stores a plain A.
    enter(CObjectID(kSubject, cy), "A");
    selectRows({rowOf(kSubject, ann), rowOf(kSubject, cy)});
    scan<BCOrderEvent>("A/");
    EXPECT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(codes(kSubject, ann), "");
    EXPECT_EQ(codes(kSubject, cy), "A");
    // "%" amends the pre-order EnterPreOrderCode picks.
    selectRows({rowOf(kSubject, cy)});
    scan<BCOrderEvent>("%P%7");
    EXPECT_EQ(codes(kSubject, cy), "A/P%7");
}

TEST_F(PreOrdersPage, AnInactivePageIgnoresEveryBarcode)
{
    // activate() is left out here on purpose: the page has a row selected and would otherwise take
    // these scans.
    enter(CObjectID(kSubject, ann), "A");
    selectRows({1});
    scan<BCOrderEvent>("");
    scan<BCOrderEvent>("$/P32");
    scan<BCRetouchEvent>("1");
    scan<BCSubjectEvent>("S2");
    // An unhandled key is left for whoever else listens to the channel.
    EXPECT_FALSE(scan<BCKeyEvent>(document->GetObjectKey(CObjectID(kFamily, brown)).toUtf8().c_str()));
    EXPECT_EQ(codes(kSubject, ann), "A");
    EXPECT_FALSE(document->IsRetouchPending(CObjectID(kSubject, ann)));
    EXPECT_EQ(rows(), (Rows{"2:Ann, Abel, S1 (Room 4) | Package A | [ ] | "}));
    // Shows that the ignored "$/P32" really set no default: with one, C would be stored with a
    // pose.
    enter(CObjectID(kSubject, bo), "C");
    EXPECT_EQ(codes(kSubject, bo), "C") << "no default was set";
    EXPECT_EQ(prompter.beeps, 0);
}

TEST_F(PreOrdersPage, ScannedRetouchMarks)
{
    enter(CObjectID(kSubject, ann), "A");
    enter(CObjectID(kSubject, bo), "A");
    enter(CObjectID(kSubject, cy), "A");
    activate();
    const struct {
        const char *code;
        bool pending;
    } cases[] = {{"R", true}, {"-R", false}, {"1", true}, {"", false}};
    // The marks switch between pending and not, so every scan has to change the state the one
    // before left.
    selectRows({rowOf(kSubject, ann), rowOf(kSubject, cy)});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        scan<BCRetouchEvent>(c.code);
        EXPECT_EQ(document->IsRetouchPending(CObjectID(kSubject, ann)), c.pending);
        EXPECT_EQ(document->IsRetouchPending(CObjectID(kSubject, cy)), c.pending);
        EXPECT_FALSE(document->IsRetouchPending(CObjectID(kSubject, bo))) << "a row not selected";
    }
}

TEST_F(PreOrdersPage, ScannedSubjectsAndKeysSelectTheirRowsAddingThemWhenMissing)
{
    enter(CObjectID(kSubject, ann), "A");
    activate();
    const std::string familyKey = document->GetObjectKey(CObjectID(kFamily, brown)).toUtf8();
    // The folder's key is assigned by hand here, unlike the keys of the family and the subject,
    // which are just read.
    document->AssignFolderKey(hall, CString("F-HALL"));
    const std::string folderKey = document->GetObjectKey(CObjectID(kFolder, hall)).toUtf8();
    const std::string subjectKey = document->GetObjectKey(CObjectID(kSubject, cy)).toUtf8();
    const struct {
        const char *what;
        bool key;
        std::string code;
        CObjectID selected; // type 0: a beep
    } cases[] = {
        {"one subject's code", false, "S2", CObjectID(kSubject, bo)},
        {"two subjects' code", false, "T", CObjectID()},
        {"no subject's code", false, "none", CObjectID()},
        {"a subject's key", true, subjectKey, CObjectID(kSubject, cy)},
        {"a key found as a family", true, familyKey, CObjectID(kFamily, brown)},
        {"a folder's key", true, folderKey, CObjectID(kFolder, hall)},
        {"no key", true, "nokey", CObjectID()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Row 1 is selected before each scan, so a scan that finds nothing can be seen to leave
        // the selection alone.
        selectRows({1});
        prompter.beeps = 0;
        const size_t before = rows().size();
        // A key scan counts as handled even when no object has the key.
        if (c.key)
            EXPECT_TRUE(scan<BCKeyEvent>(c.code.c_str()));
        else
            scan<BCSubjectEvent>(c.code.c_str());
        if (c.selected.type == 0) {
            EXPECT_EQ(rows().size(), before);
            EXPECT_EQ(page->GetGrid()->GetSelectedRows(), (std::set<int>{1}));
            // The beep may come a little after the scan, so the test waits for it with the event
            // loop running.
            QTRY_COMPARE_WITH_TIMEOUT(prompter.beeps, 1, 5000);
        } else {
            const int row = rowOf(c.selected.type, c.selected.id);
            ASSERT_GT(row, 0) << c.code;
            EXPECT_EQ(rows().size(), before + 1);
            EXPECT_EQ(page->GetGrid()->GetSelectedRows(), (std::set<int>{row}));
        }
    }
}

TEST_F(PreOrdersPage, ASingleSelectedSubjectOrFamilyRowIsAnnouncedAsFromThisPage)
{
    enter(CObjectID(kSubject, ann), "A");
    enter(CObjectID(kFamily, brown), "A");
    enter(CObjectID(kFolder, hall), "A");
    struct Seen : EventSink {
        // Notes the select events the document passes on, with their flags; the value 1 in the
        // expected list marks this page as the sender.
        int OnEvent(EventSource *, Event &event) override
        {
            if (auto *item = dynamic_cast<ItemSelectEvent *>(&event))
                seen.push_back("subject " + item->id.toUtf8() + " " + std::to_string(item->flags));
            else if (auto *family = dynamic_cast<FamilySelectEvent *>(&event))
                seen.push_back("family " + family->id.toUtf8() + " " + std::to_string(family->flags));
            return 0;
        }
        Rows seen;
    } sink;
    document->Attach(&sink);
    CGridCtrl &grid = *page->GetGrid();
    // Row 1 is a subject, row 2 a family and row 3 a folder. The folder is not announced, and
    // neither is the selection of two rows that follows.
    for (int row : {1, 2, 3})
        grid.SetFocusRow(row);
    grid.SetSelectedRows(1, 2);
    EXPECT_EQ(sink.seen, (Rows{"subject " + ann.toUtf8() + " 1", "family " + brown.toUtf8() + " 1"}));
}

TEST_F(PreOrdersPage, SetsPreOrdersPaidStatesAndCommentsSurviveSaveAndReopen)
{
    const CObjectID subject(kSubject, ann), family(kFamily, brown);
    enter(subject, "A.2/P1", spring);
    enter(family, "B");
    document->SetPaidState(subject, true, spring);
    document->SetPaymentComment(subject, CString("cheque"), spring);
    document->SetPaymentComment(family, CString("later"));
    // Brown has no paid state of its own, so after the reopening its check comes from this mark.
    document->SetJobPrePaid(true);
    ASSERT_TRUE(document->SaveJob());
    ASSERT_TRUE(document->CloseJob());
    ASSERT_TRUE(document->OpenJob(path("pre.gqv"), 0));

    EXPECT_EQ(tree(), (Rows{"[default]", "Spring", "Autumn"}));
    // The ids of objects and sets are the same after the reopening, so those kept from SetUp()
    // still find them.
    EXPECT_EQ(codes(kSubject, ann, spring), "A.2/P1");
    EXPECT_EQ(codes(kFamily, brown), "B");
    EXPECT_TRUE(document->GetPaidState(subject, spring));
    EXPECT_EQ(document->GetPaymentComment(subject, spring), CString("cheque"));
    EXPECT_EQ(document->GetPaymentComment(family, CString()), CString("later"));
    EXPECT_TRUE(document->IsJobPrePaid());
    EXPECT_EQ(rows(), (Rows{"4:Brown (Room 4) | Package B | [x] | later"})) << "a pre-paid job reads as paid";
    selectSet(spring);
    EXPECT_EQ(rows(), (Rows{"2:Ann, Abel, S1 (Room 4) | Package A | [x] | cheque"}));
}

// The panes against the split rules computed in python: the tree left of the line, the 7-pixel gap,
// the grid right of it, over page widths and drags; and the four keys written when the page goes.
TEST_F(PreOrdersPage, PanesFollowTheSplitRulesAndTheirSettingsAreKept)
{
    const PaneSplitGeometry geometry = Page::Geometry();
    // The minimum is 50 horizontal dialog units: with a base width of 8, 50 * 8 / 4 = 100 pixels.
    ASSERT_EQ(geometry.minExtent, ui::MulDiv(50, int(ui::GetDialogBaseUnits() & 0xFFFF), 4));
    // Each step goes on from the last one's settings. At 900 pixels a drag to 20 leaves the tree
    // too little and one to 880 the grid, and drags further in bring the pane back.
    const struct {
        int width;
        int drag; // -1: none, the page only resized
    } steps[] = {{600, -1}, {900, -1}, {900, 20},  {900, 450}, {900, 880}, {900, 300},
                 {150, -1}, {150, 5},  {150, 140}, {600, -1},  {600, 10},  {600, 200}};
    QJsonArray cases;
    for (const auto &step : steps)
        cases.append(QJsonObject{{"width", step.width}, {"drag", step.drag}});
    // Each step starts from the settings the step before left: the script carries them along.
    QFile script(QStringLiteral(TEST_SOURCE_DIR "/panesplit_reference.py"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    // Takes the reference script's functions without its own run, which starts at "answers = []";
    // that line has to stay in the script for this to work. arg() applies to the added literal
    // alone, so percent signs in the reference code are left as they are.
    const QString driver = QString::fromUtf8(script.readAll()).section(QStringLiteral("answers = []"), 0, 0) +
                           QStringLiteral(R"(
steps = json.load(sys.stdin)
g = {'reference': %1, 'centre': %2, 'min': %3, 'both': %4}
s = {'v1': True, 'v2': True, 'e1': %3, 'e2': %3}
out = []
for step in steps:
    if step['drag'] >= 0:
        clamp(s, g, 0, step['width'], step['drag'])
    position, used = split(s, g, 0, step['width'])
    out.append({'position': position, 'v1': s['v1'], 'v2': s['v2'], 'e1': s['e1'], 'e2': s['e2']})
json.dump(out, sys.stdout)
)")
                               .arg(geometry.referenceExtent)
                               .arg(geometry.dividerCentre)
                               .arg(geometry.minExtent)
                               .arg(geometry.bothMinExtent);
    const QJsonArray expected = RunPythonJson(driver, QJsonDocument(cases)).array();
    ASSERT_EQ(expected.size(), int(std::size(steps)));
    QWidget &window = *view->window();
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(std::to_string(steps[i].width) + " " + std::to_string(steps[i].drag));
        page->resize(steps[i].width, 300);
        if (steps[i].drag >= 0)
            page->MoveSplit(steps[i].drag);
        const QJsonObject want = expected[int(i)].toObject();
        const PaneSplitSettings &panes = page->GetPanes();
        EXPECT_EQ(panes.visible1, want["v1"].toBool());
        EXPECT_EQ(panes.visible2, want["v2"].toBool());
        EXPECT_EQ(panes.extent1, want["e1"].toInt());
        EXPECT_EQ(panes.extent2, want["e2"].toInt());
        const int line = want["position"].toInt();
        std::vector<int> lines;
        page->GetSplitter().GetVertLines(lines);
        EXPECT_EQ(lines, std::vector<int>{line});
        // isVisibleTo() asks about the pane within the page, whether or not the page is on screen.
        EXPECT_EQ(page->GetTree()->isVisibleTo(page), panes.visible1);
        EXPECT_EQ(page->GetGrid()->isVisibleTo(page), panes.visible2);
        if (panes.visible1 && panes.visible2) {
            // A line at 300 ends the tree at 297 and starts the grid at 304, which leaves the 7
            // pixels from 297 to 303.
            EXPECT_EQ(page->GetTree()->geometry().right() + 1, line - 3);
            EXPECT_EQ(page->GetGrid()->geometry().left(), line + 4);
            EXPECT_EQ(page->GetGrid()->geometry().right() + 1, steps[i].width);
        } else if (panes.visible1) {
            EXPECT_EQ(page->GetTree()->geometry().width(), steps[i].width);
        } else {
            EXPECT_EQ(page->GetGrid()->geometry(), QRect(0, 0, steps[i].width, 300));
        }
    }
    (void)window;
    // Copied by value before the view goes, since GetPanes() refers into the page that is
    // destroyed next.
    const PaneSplitSettings last = page->GetPanes();
    view->DestroyWindow();
    // Runs the pending deletion, so the settings are written before the profile is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    checkProfile(QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
values = app['Orders Frame']['keys']['Pre-Orders']['values']
got = [values[k]['data'] for k in ('Pane1Visible', 'Pane1Width', 'Pane2Visible', 'Pane2Width')]
assert all(values[k]['type'] == 'REG_DWORD' for k in values), values
want = [%1, %2, %3, %4]
assert got == want, (got, want)
)")
                     .arg(int(last.visible1))
                     .arg(last.extent1)
                     .arg(int(last.visible2))
                     .arg(last.extent2));
}

TEST_F(PreOrdersPage, DraggingTheLineWithTheMouseSplitsThePanesAgain)
{
    activate();
    page->resize(600, 300);
    const auto line = [this] {
        std::vector<int> lines;
        page->GetSplitter().GetVertLines(lines);
        return lines.empty() ? -1 : lines.front();
    };
    const auto drag = [this](int from, int to) {
        // As in real mouse events, the move names no button of its own but has the left one held,
        // and the release has none held any more.
        const auto send = [this](QEvent::Type type, int x, Qt::MouseButtons buttons) {
            const QPoint at(x, 100);
            QMouseEvent event(type, at, page->mapToGlobal(at),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(page, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        QCoreApplication::sendPostedEvents(page);
    };
    ASSERT_EQ(line(), 300) << "two panes of the same weight";
    drag(300, 400);
    EXPECT_NEAR(line(), 400, 1);
    EXPECT_EQ(page->GetGrid()->geometry().left(), line() + 4);
    // Starts from where the line is, which can be a pixel off 400, so that the press hits it.
    drag(line(), 10);
    EXPECT_FALSE(page->GetPanes().visible1) << "a tree narrower than its minimum is hidden";
    EXPECT_FALSE(page->GetTree()->isVisibleTo(page));
    EXPECT_EQ(page->GetGrid()->geometry(), QRect(0, 0, 600, 300));
}

// The page under Xvfb for a person to look at: two sets in the tree and a set's subject, family and
// folder rows, one paid with a comment.
class PreOrdersScreenshots : public PreOrdersPage {
protected:
    void SetUp() override
    {
        // Skipping before the base SetUp() saves making a job and a view; the skip returns from
        // this function and the test body does not run.
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R OrdersModeUnderXvfb";
        PreOrdersPage::SetUp();
    }
};

TEST_F(PreOrdersScreenshots, TheSetTreeAndTheRowsOfASet)
{
    const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    QDir().mkpath(folder);
    enter(CObjectID(kSubject, ann), "A.2/P1", spring);
    enter(CObjectID(kSubject, bo), "B", spring);
    enter(CObjectID(kFamily, brown), "A//B", spring);
    enter(CObjectID(kFolder, hall), "C", spring);
    document->SetPaidState(CObjectID(kSubject, ann), true, spring);
    document->SetPaymentComment(CObjectID(kSubject, ann), CString("paid at the door"), spring);
    QWidget &window = *view->window();
    window.resize(900, 420);
    view->resize(900, 420);
    activate();
    page->MoveSplit(220);
    selectSet(spring);
    selectRows({2});
    ASSERT_TRUE(uitest::WaitExposed(&window));
    // The heading and four rows: Ann, Bo, Brown and Hall.
    ASSERT_EQ(page->GetGrid()->GetRowCount(false), 5);
    uitest::ExpectWindowShot(window, folder + "/preorders-page.png");
}

} // namespace
