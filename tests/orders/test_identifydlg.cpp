// The order item identification dialog over a recording job file store: loading, the suggestion
// pass with its query sequences, filters and search, keys, the found table's merge, the actions and
// what they store, the settings, and identifications that survive saving and reopening the job.
#include "orders/identify/ordersitemsidentifydlg.h"

#include "tests/model/details/detailstesting.h"
#include "tests/orders/identifytest.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QSplitter>
#include <QTest>

namespace {

using namespace identifytest;
using Queries = std::vector<std::string>;

TEST_F(IdentifyTest, LoadSkipsItemsWithoutDataButCountsThem)
{
    // An item without identification still earns a row when it has contact data. A-2 has neither
    // and gets none.
    COrderItem contact = Item("A-3", nullptr);
    contact.contact.name = CString("Ann Lee");
    contact.contact.email = CString("ann@example.org");
    AddOrder("A", {Item("A-1", Folder("Room 4")), Item("A-2", nullptr), contact});
    Run([&](Dlg &dlg) {
        QTableWidget *table = ItemsTable(dlg);
        ASSERT_EQ(table->rowCount(), 2);
        // The position and the total come from the order, not from the table: A-3 is in row 1 but
        // reads "3 of 3".
        EXPECT_TRUE(table->item(0, 0)->text().contains("A: (1 of 3) ")) << table->item(0, 0)->text().toStdString();
        EXPECT_TRUE(table->item(1, 0)->text().contains("A: (3 of 3) "));
        EXPECT_EQ(table->item(1, 1)->text(), "Ann Lee, ann@example.org");
        EXPECT_TRUE(Button(dlg, "Next")->isEnabled());
        EXPECT_EQ(table->currentRow(), -1);
    });
}

TEST_F(IdentifyTest, NoOrdersDisablesNavigationAndAsksNothing)
{
    Run([&](Dlg &dlg) {
        EXPECT_EQ(ItemsTable(dlg)->rowCount(), 0);
        EXPECT_FALSE(Button(dlg, "Next")->isEnabled());
        EXPECT_FALSE(Button(dlg, "Previous")->isEnabled());
        EXPECT_FALSE(Button(dlg, "Confirm All")->isEnabled());
        // Called directly, since a click on the disabled button would do nothing. With no rows it
        // must return without a question.
        dlg.confirmAll();
    });
    EXPECT_TRUE(rec().queries.empty());
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(IdentifyTest, RunModalDisablesTheParentAndCentresOverIt)
{
    parent.show();
    Run([&](Dlg &dlg) {
        EXPECT_FALSE(parent.isEnabled());
        EXPECT_TRUE(dlg.isEnabled());
        EXPECT_EQ(dlg.windowTitle(), "Identify order entities");
        // Within the rounding of the two centres.
        EXPECT_LE((dlg.geometry().center() - parent.geometry().center()).manhattanLength(), 4);
        // The dialog is closed from inside the callback. The parent is checked only after Run,
        // when the modal state has ended.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible()) << "Escape closes it";
    });
    EXPECT_TRUE(parent.isEnabled());
}

TEST_F(IdentifyTest, RunModalEnablesTheParentAgainWhenLoadingFails)
{
    rec().failLoading = true;
    // The dialog is built here because the exception has to be caught around RunModal itself.
    Dlg dlg(document.get(), &parent);
    EXPECT_THROW(dlg.RunModal(), std::runtime_error);
    EXPECT_TRUE(parent.isEnabled());
    // The second round shows that RunModal puts back the state it found, and does not simply
    // enable the parent.
    parent.setEnabled(false);
    EXPECT_THROW(dlg.RunModal(), std::runtime_error);
    EXPECT_FALSE(parent.isEnabled()); // disabled before, so left disabled
}

// One supplied identification, the candidates scripted for each query text, the exact queries the
// pass must ask in order, and whether the row ends up with a suggestion.
struct SuggestCase {
    const char *name;
    OrderItemIdentification supplied;
    std::map<std::string, std::vector<Candidate>> answers;
    Queries expected;
    bool suggests;
};

TEST_F(IdentifyTest, SuggestionQuerySequences)
{
    const Candidate one{CObjectID(2, CString("7")), CString("one")};
    const Candidate two{CObjectID(2, CString("8")), CString("two")};
    const Candidate family{CObjectID(4, CString("7")), CString("fam")};
    // A query gives a suggestion only with exactly one candidate; with none or two the pass asks a
    // wider one. "two then one" gets two for "S Lee|Ann|5|", none with the names swapped, and one
    // for "S Lee|Ann||", where it stops without asking "S Ann|Lee||". With all four fields
    // supplied, as in "all none or two", the order is both last fields, the third alone, the
    // fourth alone, neither, each followed by its swapped form: eight queries.
    const SuggestCase cases[] = {
        {"swapped names",
         Subject(" Smith ", "Ann"),
         {{"S Ann|Smith||", {one}}},
         {"S Smith|Ann||", "S Ann|Smith||"},
         true},
        {"two then one",
         Subject("Lee", "Ann", "5"),
         {{"S Lee|Ann|5|", {one, two}}, {"S Lee|Ann||", {one}}},
         {"S Lee|Ann|5|", "S Ann|Lee|5|", "S Lee|Ann||"},
         true},
        {"all none or two",
         Subject("Lee", "Ann", "5", "4B"),
         {{"S Lee|Ann|5|4B", {one, two}}},
         {"S Lee|Ann|5|4B", "S Ann|Lee|5|4B", "S Lee|Ann|5|", "S Ann|Lee|5|", "S Lee|Ann||4B", "S Ann|Lee||4B",
          "S Lee|Ann||", "S Ann|Lee||"},
         false},
        {"family without id", Family("Brown", "Tom"), {}, {"F Brown|", "F |Brown"}, false},
        {"folder without id", Folder("Room 4"), {}, {"D Room 4|", "D |Room 4"}, false},
        {"family with id",
         Family("Brown", "", "9", "4B"),
         {{"F |9", {family}}},
         {"F Brown|9", "F 9|Brown", "F Brown|", "F |Brown", "F 9|", "F |9"},
         true},
    };
    for (const SuggestCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a job of its own, so row 0 is that case's only item and no earlier order
        // adds queries.
        ASSERT_TRUE(document->CreateJob(path((std::string(c.name) + ".gqv").c_str()), 0, {}, false));
        rec().answers = c.answers;
        // The pass runs when the dialog opens, so the record has to be emptied before Run.
        rec().queries.clear();
        AddOrder("A", {Item("A-1", c.supplied)});
        Run([&](Dlg &dlg) {
            EXPECT_EQ(rec().queries, c.expected);
            EXPECT_EQ(Cell(dlg, 0)->suggested, c.suggests);
            // The map is sorted by query text, so its last entry is the one that gave the single
            // candidate. In "two then one", '5' sorts before '|', which puts "S Lee|Ann||" after
            // "S Lee|Ann|5|".
            if (c.suggests)
                EXPECT_EQ(Cell(dlg, 0)->object, c.answers.rbegin()->second.front().object);
        });
    }
}

TEST_F(IdentifyTest, SuggestionPassSkipsIdentifiedRowsAndRunsOverHiddenOnes)
{
    rec().answers = {{"S Lee|Ann||", {{CObjectID(2, CString("7")), CString("Ann")}}}};
    AddOrder("A", {Item("A-1", Subject("Lee", "Ann"), 1), Item("A-2", Subject("Lee", "Ann"), 2)});
    Run([&](Dlg &dlg) {
        // Both rows hold the same data, so a single query proves that the identified row was
        // passed over.
        EXPECT_EQ(rec().queries, (Queries{"S Lee|Ann||"}));
        EXPECT_EQ(Cell(dlg, 0)->status, 1);
        EXPECT_FALSE(Cell(dlg, 0)->suggested);
        // The deferred row, hidden by "Folders only", becomes a suggestion that is not identified.
        EXPECT_TRUE(ItemsTable(dlg)->isRowHidden(1));
        EXPECT_TRUE(Cell(dlg, 1)->suggested);
        // The row was deferred (2) when the dialog opened. A suggestion found by the pass sets it
        // back to 0.
        EXPECT_EQ(Cell(dlg, 1)->status, 0);
    });
}

// Rows: 0 subject not identified, 1 family deferred, 2 folder voided, 3 subject identified, 4 a
// contact without identification.
class IdentifyFilterTest : public IdentifyTest {
protected:
    void SetUp() override
    {
        // The phone number alone makes this a row. It belongs to no kind, so any of the "only"
        // boxes hides it.
        COrderItem contact = Item("A-5", nullptr);
        contact.contact.phone = CString("555-0199");
        AddOrder("A", {Item("A-1", Subject("Lee", "Ann")), Item("A-2", Family("Brown"), 2),
                       Item("A-3", Folder("Room 4"), 3), Item("A-4", Subject("Ray", "Bo"), 1), contact});
    }
};

TEST_F(IdentifyFilterTest, FirstRunShowsOnlyFolders)
{
    Run([&](Dlg &dlg) {
        for (const char *box : {"&Unidentified", "&Deferred", "&Voided", "Id&entified", "Folders only"})
            EXPECT_TRUE(Box(dlg, box)->isChecked()) << box;
        EXPECT_FALSE(Box(dlg, "Subjects only")->isChecked());
        EXPECT_FALSE(Box(dlg, "Families only")->isChecked());
        // Row 2 is voided, but all four status boxes are on, so only the kind filter decides here.
        EXPECT_EQ(Visible(dlg), (std::vector<int>{2}));
    });
}

TEST_F(IdentifyFilterTest, StatusAndKindFilters)
{
    // A row shows when a checked status box covers it and the kind box, if one is checked, fits
    // it. The deferred row 1 shows under "Unidentified" as well as under "Deferred", while rows 2
    // and 3 need their own box. With no status box checked nothing shows.
    struct Case {
        std::vector<const char *> checked;
        std::vector<int> visible;
    } const cases[] = {
        {{}, {}},
        {{"&Unidentified"}, {0, 1, 4}},
        {{"&Deferred"}, {1}},
        {{"&Voided", "Id&entified"}, {2, 3}},
        {{"&Unidentified", "&Deferred", "&Voided", "Id&entified", "Subjects only"}, {0, 3}},
        {{"&Unidentified", "&Deferred", "&Voided", "Id&entified", "Families only"}, {1}},
    };
    Run([&](Dlg &dlg) {
        for (const Case &c : cases) {
            // Every box is set in every case, so no case inherits a state from the one before.
            for (const char *box : {"Subjects only", "Families only", "Folders only", "&Unidentified", "&Deferred",
                                    "&Voided", "Id&entified"}) {
                // Compared as std::string, because comparing the two char pointers would compare
                // addresses.
                const bool on = std::find_if(c.checked.begin(), c.checked.end(),
                                             [&](const char *b) { return std::string(b) == box; }) != c.checked.end();
                Box(dlg, box)->setChecked(on);
            }
            EXPECT_EQ(Visible(dlg), c.visible) << (c.checked.empty() ? "none" : c.checked.back());
        }
    });
}

TEST_F(IdentifyFilterTest, KindBoxesAreExclusive)
{
    Run([&](Dlg &dlg) {
        Box(dlg, "Subjects only")->setChecked(true);
        EXPECT_FALSE(Box(dlg, "Folders only")->isChecked());
        Box(dlg, "Families only")->setChecked(true);
        EXPECT_FALSE(Box(dlg, "Subjects only")->isChecked());
        // The kind boxes may all be off, unlike radio buttons. Then every kind shows, including
        // the contact in row 4.
        Box(dlg, "Families only")->setChecked(false);
        EXPECT_EQ(Visible(dlg), (std::vector<int>{0, 1, 2, 3, 4}));
    });
}

TEST_F(IdentifyFilterTest, SearchMatchesHiddenColumnsAndSuspendsStatusBoxes)
{
    Run([&](Dlg &dlg) {
        auto *search = dlg.findChild<QLabel *>(QString(), Qt::FindChildrenRecursively);
        (void)search;
        QLineEdit *box = nullptr;
        // The search box is told apart from the find fields by its class: it is the line edit that
        // is not an OrdersItemsIdentifyDlgFindLineEdit.
        for (QLineEdit *edit : dlg.findChildren<QLineEdit *>())
            if (!qobject_cast<OrdersItemsIdentifyDlgFindLineEdit *>(edit))
                box = edit;
        ASSERT_TRUE(box);
        // Part of "555-0199" is enough for a match. Row 4 appears although "Folders only" is still
        // checked, so a search sets the kind filter aside too.
        QTest::keyClicks(box, "555-01");
        EXPECT_EQ(Visible(dlg), (std::vector<int>{4})); // the hidden Contact column
        EXPECT_FALSE(Box(dlg, "&Unidentified")->isEnabled());
        box->clear();
        // Lower case on purpose: the Order text starts with "A: ", and the search ignores case.
        QTest::keyClicks(box, "a: ");
        EXPECT_EQ(Visible(dlg), (std::vector<int>{0, 1, 2, 3, 4})); // the hidden Order column
        Box(dlg, "Id&entified")->setChecked(false);                 // not applied meanwhile
        EXPECT_EQ(Visible(dlg).size(), 5u);
        // Ending the search brings the boxes back into force: "Folders only" again leaves just row
        // 2.
        dlg.searchItemsClear();
        EXPECT_TRUE(Box(dlg, "&Unidentified")->isEnabled());
        EXPECT_EQ(Visible(dlg), (std::vector<int>{2}));
    });
}

TEST_F(IdentifyFilterTest, ABurstOfChangesUpdatesTheControlsOnce)
{
    struct Counter : QObject {
        bool eventFilter(QObject *, QEvent *e) override
        {
            // The comparison adds 1 for an update event and 0 for any other.
            count += e->type() == Dlg::UpdateControlsEvent;
            // Returning false lets the event go on to the dialog, so counting does not change what
            // it does.
            return false;
        }
        int count = 0;
    } counter;
    constexpr int kChanges = 100;
    Run([&](Dlg &dlg) {
        dlg.installEventFilter(&counter);
        // No events are processed inside the loop. The requests must therefore merge into the one
        // event that is already waiting.
        for (int i = 0; i < kChanges; ++i)
            dlg.resetState();
        // The update is a posted event, so without this the count would still be 0.
        Drain();
        EXPECT_EQ(counter.count, 1);
    });
}

// Three subjects: rows 0 and 1 suggested (Ann, Bo), row 2 (Cy) not; candidate search answers.
class IdentifyActionTest : public IdentifyTest {
protected:
    void SetUp() override
    {
        document->SetItemDetailFields(Fields({Field(CString("id-First"), CString("First"), SpecialFirstName),
                                              Field(CString("id-Last"), CString("Last"), SpecialLastName)}));
        const CString folder = document->AddFolder(CString(), CString("4B"), CDetailsValues());
        ann = document->AddItem(folder, CString("Ann Lee"), TextValues({{"id-First", "Ann"}, {"id-Last", "Lee"}}));
        bo = document->AddItem(folder, CString("Bo Ray"), TextValues({{"id-First", "Bo"}, {"id-Last", "Ray"}}));
        // The answers name the ids AddItem has just returned, so a confirmed row refers to a real
        // object whose name can be looked up. Cy's query has two candidates, which is why row 2
        // gets no suggestion.
        rec().answers = {
            {"S Lee|Ann||", {{CObjectID(2, ann), CString("Ann Lee")}}},
            {"S Ray|Bo||", {{CObjectID(2, bo), CString("Bo Ray")}}},
            {"S Cox|Cy||", {{CObjectID(2, ann), CString("Ann Lee")}, {CObjectID(2, bo), CString("Bo Ray")}}}};
        AddOrder("A", {Item("A-1", Subject("Lee", "Ann")), Item("A-2", Subject("Ray", "Bo")),
                       Item("A-3", Subject("Cox", "Cy"))});
    }
    CString ann, bo;
};

TEST_F(IdentifyActionTest, ConfirmChangesOnlySuggestedRows)
{
    Run([&](Dlg &dlg) {
        ShowAll(dlg);
        // Selected out of order on purpose: SelectedRows returns the rows ascending, and the
        // actions store in that order.
        Select(dlg, {2, 0});
        ASSERT_EQ(dlg.SelectedRows(), (QList<int>{0, 2}));
        dlg.confirm();
        // A stored entry reads item key, status, object kind, object id. "A-1:1:2:" and Ann's id
        // means that item A-1 is identified (1) with the subject (2) Ann.
        EXPECT_EQ(rec().stored, (std::vector<std::string>{"A-1:1:2:" + ann.toUtf8()}));
        EXPECT_EQ(Cell(dlg, 0)->status, 1);
        EXPECT_FALSE(Cell(dlg, 0)->suggested);
        EXPECT_EQ(Cell(dlg, 0)->text(), document->GetObjectName(CObjectID(2, ann)).qstring());
        // Without this, two empty names would satisfy the comparison above.
        EXPECT_FALSE(Cell(dlg, 0)->text().isEmpty());
        EXPECT_FALSE(Cell(dlg, 2)->suggested);
    });
}

TEST_F(IdentifyActionTest, ConfirmAllLeavesDeferredRows)
{
    Run([&](Dlg &dlg) {
        ShowAll(dlg);
        Select(dlg, {1});
        // Deferred after the suggestion pass has run, so the row keeps status 2 instead of being
        // set back to 0.
        dlg.defer();
        prompter.answers = {IDNO};
        dlg.confirmAll();
        // The one entry is the deferral. Answering No stores nothing.
        EXPECT_EQ(rec().stored.size(), 1u);
        prompter.answers = {IDYES};
        dlg.confirmAll();
        // Only row 0 is added on Yes: row 1 is deferred and row 2 has no suggestion.
        EXPECT_EQ(rec().stored, (std::vector<std::string>{"A-2:2:0:", "A-1:1:2:" + ann.toUtf8()}));
        EXPECT_EQ(Cell(dlg, 1)->status, 2);
        EXPECT_EQ(prompter.boxes.back().caption, CString("Identify order entities"));
    });
}

TEST_F(IdentifyActionTest, IdentifyComparesTheFoundWithTheSuggestion)
{
    Run([&](Dlg &dlg) {
        ShowAll(dlg);
        Select(dlg, {0});
        Dlg::FoundTableWidget *found = FoundTable(dlg);
        // Making a row current searches with its data, so the table is already filled before
        // anything is typed.
        ASSERT_EQ(found->rowCount(), 1);
        EXPECT_EQ(found->currentRow(), 0); // a single candidate is selected
        // Another object in the found table: only the message.
        FindEdit(dlg, "&Last name")->setText("Ray");
        FindEdit(dlg, "First &name")->setText("Bo");
        // Called directly after both fields are set, so the search is for "Ray" and "Bo" together.
        // Drain lets the queued search run before the table is read.
        dlg.findChanged();
        Drain();
        ASSERT_EQ(found->rowCount(), 1) << rec().queries.back();
        ASSERT_EQ(found->item(0, 0)->text(), "Bo Ray");
        // The found object is Bo and the suggestion is Ann. On such a mismatch identify only shows
        // a message and leaves the row as it is.
        dlg.identify();
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_TRUE(prompter.boxes[0].text.qstring().startsWith("The entity you have found does not match"));
        EXPECT_TRUE(rec().stored.empty());
        // The suggested object found: identified with it.
        FindEdit(dlg, "&Last name")->setText("Lee");
        FindEdit(dlg, "First &name")->setText("Ann");
        dlg.findChanged();
        Drain();
        dlg.identify();
        EXPECT_EQ(rec().stored, (std::vector<std::string>{"A-1:1:2:" + ann.toUtf8()}));
        EXPECT_EQ(ItemsTable(dlg)->currentRow(), 1); // moved on to the next not identified row
    });
}

TEST_F(IdentifyActionTest, FoundTableMergeKeepsTheSelectedRow)
{
    Run([&](Dlg &dlg) {
        ShowAll(dlg);
        Select(dlg, {2});
        Dlg::FoundTableWidget *found = FoundTable(dlg);
        ASSERT_EQ(found->rowCount(), 2);
        // The second row, so that a table falling back to its first row would be noticed.
        found->setCurrentCell(1, 0);
        // The item's address is kept to show that the merge leaves the existing item in place. A
        // rebuilt table would have the same text in a new item.
        QTableWidgetItem *kept = found->item(1, 0);
        const size_t asked = rec().queries.size();
        dlg.findChanged(); // the same query, the same candidates
        Drain();
        // The search did run again, so the kept item is the work of the merge and not of a skipped
        // search.
        EXPECT_EQ(rec().queries.size(), asked + 1);
        EXPECT_EQ(found->item(1, 0), kept);
        EXPECT_EQ(found->currentRow(), 1);
        EXPECT_TRUE(kept->isSelected());
        // Another column of the current row starts no search.
        ItemsTable(dlg)->setCurrentCell(2, 3);
        Drain();
        EXPECT_EQ(rec().queries.size(), asked + 1);
        // A search that hands over no iterator empties the found table.
        rec().noIterator = {"S Lee|Ann||"};
        Select(dlg, {0});
        EXPECT_EQ(found->rowCount(), 0);
        // With nothing in the found table there is nothing to identify with, and accept must store
        // nothing.
        dlg.accept();
        EXPECT_TRUE(rec().stored.empty());
    });
}

TEST_F(IdentifyActionTest, UnidentifySuggestsAgain)
{
    Run([&](Dlg &dlg) {
        ShowAll(dlg);
        Select(dlg, {0});
        dlg.confirm();
        // Selected again, since an action may move on to another row.
        Select(dlg, {0});
        dlg.unidentify();
        // Status 0 with kind 0 and no id: the link to the object is removed in the store as well.
        EXPECT_EQ(rec().stored.back(), "A-1:0:0:");
        EXPECT_EQ(Cell(dlg, 0)->status, 0);
        // Ann returns as the suggestion because the row, no longer identified, is looked up again.
        EXPECT_TRUE(Cell(dlg, 0)->suggested);
        EXPECT_EQ(Cell(dlg, 0)->object, CObjectID(2, ann));
    });
}

TEST_F(IdentifyActionTest, DeferAndVoidStoreNoObject)
{
    Run([&](Dlg &dlg) {
        ShowAll(dlg);
        Select(dlg, {2, 0});
        dlg.voided();
        // Both rows are stored in row order, with kind 0 and an empty id, although row 0 has a
        // suggestion.
        EXPECT_EQ(rec().stored, (std::vector<std::string>{"A-1:3:0:", "A-3:3:0:"}));
        EXPECT_TRUE(Cell(dlg, 0)->suggested); // the mark stays
        // The current row moves on to row 1, the only one not voided.
        EXPECT_EQ(ItemsTable(dlg)->currentRow(), 1);
    });
}

TEST_F(IdentifyActionTest, KeysOnTheFilteredWidgets)
{
    // The keys go to the items table, not to a button, so the dialog has to pick them up on the
    // way. The expected entries show the action: with Shift, F5 confirms all suggested rows
    // instead of the selected one, and F7 unidentifies instead of deferring.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> stored;
    };
    const std::string a = "A-1:1:2:" + ann.toUtf8();
    const Case cases[] = {
        {Qt::Key_F5, Qt::NoModifier, {a}},
        {Qt::Key_F5, Qt::ShiftModifier, {a, "A-2:1:2:" + bo.toUtf8()}},
        {Qt::Key_F6, Qt::NoModifier, {a}},
        {Qt::Key_F7, Qt::NoModifier, {"A-1:2:0:"}},
        {Qt::Key_F7, Qt::ShiftModifier, {"A-1:0:0:"}},
        {Qt::Key_F8, Qt::NoModifier, {"A-1:3:0:"}},
        {Qt::Key_Return, Qt::NoModifier, {a}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QTest::toString(QKeySequence(int(c.key) | int(c.modifiers))));
        // This also drops the entries the previous case wrote while putting its rows back.
        rec().stored.clear();
        // Shift+F5 asks before confirming all, so an answer has to be ready.
        prompter.answers = {IDYES};
        Run([&](Dlg &dlg) {
            ShowAll(dlg);
            Select(dlg, {0});
            QTest::keyClick(ItemsTable(dlg), c.key, c.modifiers);
            EXPECT_EQ(rec().stored, c.stored);
            // Put the row back for the next case.
            Select(dlg, {0, 1});
            dlg.unidentify();
        });
    }
}

TEST_F(IdentifyActionTest, TabAndArrowKeys)
{
    Run([&](Dlg &dlg) {
        ShowAll(dlg);
        QTableWidget *items = ItemsTable(dlg);
        Select(dlg, {0});
        QTest::keyClick(items, Qt::Key_Tab);
        EXPECT_EQ(items->currentRow(), 1);
        QTest::keyClick(items, Qt::Key_Backtab);
        EXPECT_EQ(items->currentRow(), 0);
        // Tab in a find field is left to the focus chain.
        QLineEdit *edit = FindEdit(dlg, "&Last name");
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(items->currentRow(), 0);

        // Row 2 is the one with two candidates, which gives the arrow keys somewhere to move.
        Select(dlg, {2});
        Dlg::FoundTableWidget *found = FoundTable(dlg);
        ASSERT_EQ(found->rowCount(), 2);
        found->setCurrentCell(0, 0);
        // Up and Down in the items table move through the found table. At its first row Up can
        // only beep.
        QTest::keyClick(items, Qt::Key_Up);
        EXPECT_EQ(prompter.beeps, 1);
        QTest::keyClick(items, Qt::Key_Down);
        EXPECT_EQ(found->currentRow(), 1);
        // With several items selected the arrows leave the found table alone: its row stays 1 and
        // there is no second beep.
        Select(dlg, {1, 2});
        QTest::keyClick(items, Qt::Key_Up);
        EXPECT_EQ(found->currentRow(), 1);
        EXPECT_EQ(prompter.beeps, 1);
    });
}

// The dialog for a person to look at (ctest OrdersModeUnderXvfb): two suggestions, a deferred and a
// voided row, and the two candidates of the current row.
TEST_F(IdentifyActionTest, ScreenshotUnderXvfb)
{
    // The pictures need a real window on a display, so an ordinary test run skips this.
    if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
        GTEST_SKIP() << "needs an X server: ctest -R OrdersModeUnderXvfb";
    const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    QDir().mkpath(folder);
    COrderItem contact = Item("B-1", Family("Brown", "Tom, Sue"), 2);
    contact.contact.name = CString("Sue Brown");
    AddOrder("B", {contact, Item("B-2", Folder("Room 4", "R4"), 3)});
    parent.show();
    Run([&](Dlg &dlg) {
        dlg.setGeometry(40, 40, 1100, 520); // whole on the screen, which the picture needs
        ShowAll(dlg);
        // Row 2 has two candidates and no suggestion, so the found table has both names to show.
        Select(dlg, {2});
        ASSERT_TRUE(uitest::WaitExposed(&dlg));
        // The window manager answers the resize on its own time.
        QTest::qWaitFor([&] { return dlg.windowHandle()->geometry().size() == QSize(1100, 520); });
        QTest::qWait(200);
        uitest::ExpectShowsText(dlg, "Contact details");
        uitest::ExpectListsText(dlg, "Bo Ray");
        uitest::ExpectWindowShot(dlg, folder + "/identify-dialog.png");
    });
}

TEST_F(IdentifyTest, CreateMakesOneObjectPerSuppliedData)
{
    document->SetItemDetailFields(Fields({Field(CString("id-First"), CString("First"), SpecialFirstName),
                                          Field(CString("id-Last"), CString("Last"), SpecialLastName),
                                          Field(CString("id-Id"), CString("Id"), SpecialUnique)}));
    document->AddFolder(CString(), CString("4B"), CDetailsValues());
    // The two names differ only in case and folder lookup ignores case, so "4B" is ambiguous.
    // "room 4" finds "Room 4" for the same reason.
    document->AddFolder(CString(), CString("4b"), CDetailsValues());
    const CString room = document->AddFolder(CString(), CString("Room 4"), CDetailsValues());
    AddOrder("A", {Item("A-1", Subject("Lee", "Ann", "77", "4B")), Item("A-2", Subject("Lee", "Ann", "77", "4B")),
                   Item("A-3", Family(" Smith ", "Ann, Bob", "", "room 4")), Item("A-4", Family("Ray"))});
    Run([&](Dlg &dlg) {
        ShowAll(dlg);
        Select(dlg, {0, 1, 2, 3});
        prompter.answers = {IDYES};
        dlg.create();
        // A-1 and A-2 supply the same data, so the second row reuses the subject made for the
        // first.
        ASSERT_EQ(document->GetItems().size(), 1);
        const CString subject = document->GetItems().front();
        EXPECT_EQ(Cell(dlg, 0)->object, CObjectID(2, subject));
        EXPECT_EQ(Cell(dlg, 1)->object, CObjectID(2, subject));
        EXPECT_TRUE(document->GetItemHomeFolder(subject).IsEmpty()); // "4B" names two folders
        const IdList families = document->GetFamilies();
        ASSERT_EQ(families.size(), 2);
        // The name is built from the trimmed last name with the members in brackets. A family
        // without members gets the bare name, as "Ray" does below.
        EXPECT_EQ(document->GetFamilyName(Cell(dlg, 2)->object.id), CString("Smith (Ann, Bob)"));
        EXPECT_EQ(document->GetObjectHomeFolder(Cell(dlg, 2)->object), room);
        EXPECT_EQ(document->GetFamilyName(Cell(dlg, 3)->object.id), CString("Ray"));
        // One entry for each row, not for each object: four rows share three objects.
        EXPECT_EQ(rec().stored.size(), 4u);
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(Cell(dlg, row)->status, 1);
    });
}

TEST_F(IdentifyTest, CreateAsksBeforeSeveralRows)
{
    AddOrder("A", {Item("A-1", Folder("Gym")), Item("A-2", Folder("Hall"))});
    Run([&](Dlg &dlg) {
        // ShowAll is not needed, as the first run shows folders.
        Select(dlg, {0, 1});
        prompter.answers = {IDNO};
        dlg.create();
        // No has to stop the action before the first object is made.
        EXPECT_TRUE(document->GetFolders().isEmpty());
        EXPECT_EQ(prompter.boxes.at(0).text, CString("Are you sure you want to create for all selected?"));
    });
}

TEST_F(IdentifyTest, IdentificationsSurviveSavingAndReopening)
{
    // With the script off the search runs over the job's own items. No answers are given, so the
    // one candidate found below is the subject added here.
    rec().scripted = false;
    document->SetItemDetailFields(Fields({Field(CString("id-First"), CString("First"), SpecialFirstName),
                                          Field(CString("id-Last"), CString("Last"), SpecialLastName)}));
    const CString ann =
        document->AddItem(CString(), CString("Ann Lee"), TextValues({{"id-First", "Ann"}, {"id-Last", "Lee"}}));
    AddOrder("A", {Item("A-1", Subject("Lee", "Ann")), Item("A-2", Subject("Cox", "Cy"))});
    // Read before the job is closed: the order item stores the object's key, and the reopened item
    // is compared with that.
    const CString key = document->GetObjectKey(CObjectID(2, ann));
    Run([&](Dlg &dlg) {
        ShowAll(dlg);
        Select(dlg, {0});
        ASSERT_EQ(FoundTable(dlg)->rowCount(), 1);
        dlg.accept();
        Select(dlg, {1});
        dlg.defer();
    });
    ASSERT_TRUE(document->SaveJob());
    // Closing before reopening makes sure that the order below is read from the file and not from
    // memory.
    ASSERT_TRUE(document->CloseJob());
    ASSERT_TRUE(document->OpenJob(path("identify.gqv"), 0));
    const COrder order = document->GetOrder(CString("A"));
    ASSERT_EQ(order.items.size(), 2);
    EXPECT_EQ(order.items[0].identifyStatus, 1);
    EXPECT_EQ(order.items[0].targetKey, key);
    EXPECT_EQ(order.items[1].identifyStatus, 2);
}

TEST_F(IdentifyTest, SettingsAreSavedAndRestored)
{
    Run([&](Dlg &dlg) {
        // This also unchecks "Folders only", which is on at the first run. Its saved 0 therefore
        // shows that a changed value was written, not the default.
        Box(dlg, "Subjects only")->setChecked(true);
        Box(dlg, "&Voided")->setChecked(false);
        Box(dlg, "First &name")->setChecked(false);
    });
    // QSettings may hold its writes back, and the script below reads the file from another
    // process.
    QSettings().sync();
    // The script searches the whole tree for the dialog's group, so it does not depend on where
    // the group is nested. Flags are compared by value; for the splitters and the header only
    // their presence is checked.
    const QString check = QStringLiteral(R"(
import json, sys
s = json.load(open(sys.argv[1]))
def find(d):
    if isinstance(d, dict):
        if 'OrdersItemsIdentify' in d: return d['OrdersItemsIdentify']
        for v in d.values():
            r = find(v)
            if r is not None: return r
k = find(s)
assert k is not None, s
k = k['values']
want = {'ShowUnidentified': 1, 'ShowVoided': 0, 'SubjectsOnly': 1, 'FoldersOnly': 0, 'FindSubjectLastname': 1,
        'FindSubjectFirstname': 0, 'FindFamilyFolder': 1, 'FindFolderID': 1}
for name, value in want.items():
    assert name in k and int(k[name]['data']) == value, (name, k.get(name))
for name in ['MainSplitter', 'ItemsTableHeader', 'SubjectSplitter', 'FamilySplitter', 'FolderSplitter']:
    assert name in k, name
)");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), check, profile.file()});
    python.waitForFinished(30000);
    // A failed assert ends Python with a nonzero code, and the message printed here names the
    // setting.
    EXPECT_EQ(python.exitCode(), 0) << (python.readAllStandardOutput() + python.readAllStandardError()).toStdString();
    Run([&](Dlg &dlg) {
        EXPECT_TRUE(Box(dlg, "Subjects only")->isChecked());
        EXPECT_FALSE(Box(dlg, "Folders only")->isChecked());
        EXPECT_FALSE(Box(dlg, "&Voided")->isChecked());
        EXPECT_FALSE(Box(dlg, "First &name")->isChecked());
    });
}

} // namespace

namespace {

using namespace identifytest;

TEST_F(IdentifyTest, AMissingSplitterKeyRestoresNothing)
{
    QList<int> fresh;
    Run([&](Dlg &dlg) {
        QSplitter *main = dlg.findChild<QSplitter *>(); // the main splitter is a direct child
        // The sizes of a dialog that has no saved state, taken as the measure for the second run.
        fresh = main->sizes();
        // The sum stays the same, so the splitter need not rescale: 600 and 500 would become 100
        // and 1000.
        main->setSizes({100, fresh[0] + fresh[1] - 100});
        Box(dlg, "&Deferred")->setChecked(false);
    });
    // Removed only after the first dialog has closed, since closing is what writes the key.
    QSettings().remove(QStringLiteral("OrdersItemsIdentify/MainSplitter"));
    Run([&](Dlg &dlg) {
        // The default sizes return, not the 100 set in the first run.
        EXPECT_EQ(dlg.findChild<QSplitter *>()->sizes(), fresh);
        EXPECT_FALSE(Box(dlg, "&Deferred")->isChecked()); // the other keys still apply
    });
}

} // namespace
