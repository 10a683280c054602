// The subjects page's populate and double entry over a job file, driven through the page's commands,
// the grid's real in-place editor, a populate dialog double and the scripted message boxes: the
// subjects the populate scope names and the order the grid's sort gives them (read back from the
// values written), the sort keys made from the grid's sort columns; double entry's answers as a
// table (equal text, Yes, No, Cancel) with what is written, shown and confirmed, the switch hiding
// the new-entry row and heading sorts and bringing them back, the image sort and the present sort
// kept without the image column, an open edit stored under the new setting, the confirmations kept
// over off and on and dropped with the job, and what a save and reopen keeps.
#include "details/dialogs/detailspopulatedlg.h"
#include "foundation/events/events.h"
#include "model/details/detailvalue.h"
#include "tests/details/detailseditingtest.h"

#include <algorithm>

namespace {

// A stored value of a field the double-entry cases never type into.
constexpr int kOtherCount = 41;

using namespace detailseditingtest;
using ItemsPage = CDetailsDataItemsPage;

// The populate dialog: its OK or Cancel, with the folder it ends on (the page's when `folder` is
// empty); remembers the folder it was given.
class PopulateDialog {
public:
    PopulateDialog()
        : m_previous(ItemsPage::SetPopulateDialogRunner(
              [this](CTheDocument &, const CString &folderId, QWidget *, CString &chosen) {
                  ++runs;
                  given = folderId;
                  chosen = folder.IsEmpty() ? folderId : folder;
                  return ok;
              }))
    {
    }
    ~PopulateDialog() { ItemsPage::SetPopulateDialogRunner(m_previous); }

    bool ok = true;
    CString folder;
    CString given;
    int runs = 0;

private:
    ItemsPage::PopulateDialogRunner m_previous;
};

// Counts the subjects' multiple-change brackets: each populate run raises one.
class SubjectBrackets : public EventSink {
public:
    int OnEvent(EventSource *, Event &event) override
    {
        if (EventAs<ItemMultipleBeginEvent>(event))
            ++begun;
        return 0;
    }
    int begun = 0;
};

class SubjectsCommands : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        GetPopulateSettings() = PopulateSettings();
        GetPopulateScope() = PopulateScope();
        // Image, folder, key, label and the job's fields.
        showColumns({{2, true}, {1, true}, {3, true}, {12, true}, {11, true}});
        room = folder("Room");
        hall = folder("Hall");
        ann = subject("Ann", room);
        ben = subject("Ben", hall);
        setNote(ann, "red");
        setNote(ben, "green");
        document->Attach(&brackets);
        subjects().ShowAll();
        view->SelectTab(0);
        saveJob();
    }
    void TearDown() override
    {
        document->Detach(&brackets);
        GetPopulateSettings() = PopulateSettings();
        GetPopulateScope() = PopulateScope();
    }

    void showColumns(std::vector<std::pair<int, bool>> list)
    {
        GetOptions().DetailsColumns = std::move(list);
        subjects().BuildColumns();
        subjects().ReloadRows();
    }
    void setNote(const CString &id, const char *note)
    {
        document->SetItemDetailValue(id, CString("S1"), Variant(CString(note)));
    }
    std::string note(const CString &id) { return u8(DetailValueToText(document->GetItemDetailValue(id, CString("S1")))); }
    // The command through the data view, as the frame sends it.
    void command(UINT id)
    {
        ui::CmdCall call;
        ASSERT_TRUE(view->OnCmdMsg(id, call));
    }
    ui::CmdUI update(UINT id)
    {
        ui::CmdUI cmd(id);
        ui::CmdCall call{ui::CN_UPDATE_COMMAND_UI, &cmd};
        EXPECT_TRUE(view->OnCmdMsg(id, call));
        return cmd;
    }
    int rowOf(const CString &id) { return subjects().FindRow(id); }
    // A click on the heading of column `column`.
    void clickHeading(int column)
    {
        CGridCtrl &grid = subjects().Grid();
        CRect heading;
        ASSERT_TRUE(grid.GetCellRect(0, column, heading));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          QPoint((heading.left + heading.right) / 2, (heading.top + heading.bottom) / 2));
    }
    // The text the subject's cell of `field` shows.
    std::string shown(const CString &id, const char *field)
    {
        return u8(text(subjects(), rowOf(id), col(subjects(), field)));
    }
    // The same after the rows are filled again from the job.
    std::string shownAfterRefill(const CString &id, const char *field)
    {
        subjects().ReloadRows();
        return shown(id, field);
    }
    void typeNote(const CString &id, const char *typed)
    {
        type(subjects(), rowOf(id), col(subjects(), "S1"), QString::fromUtf8(typed));
    }
    // Sequential numbers from 1 without zeros into "Note", replacing what is there.
    static void numberNotes()
    {
        PopulateSettings &settings = GetPopulateSettings();
        settings.fieldName = CString("NOTE");
        settings.mode = PopulateSettings::Sequential;
        settings.start = 1;
        settings.leadingZeros = false;
        settings.overwriteAll = true;
    }

    CString room, hall, ann, ben;
    PopulateDialog dialog;
    SubjectBrackets brackets;
};

TEST_F(SubjectsCommands, EnabledWithAJobOpenAndDoubleEntryChecked)
{
    EXPECT_TRUE(update(ItemsPage::ID_POPULATE_FIELD).enabled);
    ui::CmdUI before = update(ItemsPage::ID_DOUBLE_ENTRY);
    EXPECT_TRUE(before.enabled);
    EXPECT_EQ(before.check, 0);
    command(ItemsPage::ID_DOUBLE_ENTRY);
    EXPECT_EQ(update(ItemsPage::ID_DOUBLE_ENTRY).check, 1);
    // Another tab shown: the subjects page still answers.
    view->SelectTab(1);
    command(ItemsPage::ID_DOUBLE_ENTRY);
    EXPECT_EQ(update(ItemsPage::ID_DOUBLE_ENTRY).check, 0);

    ASSERT_TRUE(document->CloseJob());
    EXPECT_FALSE(update(ItemsPage::ID_POPULATE_FIELD).enabled);
    EXPECT_FALSE(update(ItemsPage::ID_DOUBLE_ENTRY).enabled);
}

TEST_F(SubjectsCommands, PopulateTakesTheSubjectsOfTheScope)
{
    const CString cy = subject("Cy", room);
    setNote(cy, "blue");
    keepJob();
    struct Case {
        const char *what;
        PopulateScope scope;
        const CString *pageFolder; // null: the page lists all subjects
        std::vector<CString> selected;
        CString dialogFolder; // empty: the page's
        std::vector<std::string> notes; // Ann, Ben, Cy
        bool anyOrder = false;          // unsorted: the numbers follow the store's id order
    };
    const Case cases[] = {
        {"selected only, none selected: nothing", {false, true}, nullptr, {}, {}, {"red", "green", "blue"}},
        {"selected only", {false, true}, nullptr, {ben}, {}, {"red", "1", "blue"}},
        {"the folder the dialog chose", {true, false}, nullptr, {ann}, hall, {"red", "1", "blue"}},
        {"the page's folder", {true, false}, &room, {}, {}, {"1", "green", "2"}, true},
        {"all", {}, &room, {ann}, {}, {"1", "2", "3"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        restoreJob();
        if (c.pageFolder)
            subjects().ShowFolder(*c.pageFolder);
        else
            subjects().ShowAll();
        for (const CString &id : c.selected)
            subjects().Grid().SetRowSelected(rowOf(id), true);
        GetPopulateScope() = c.scope;
        numberNotes();
        dialog.folder = c.dialogFolder;
        brackets.begun = 0;
        command(ItemsPage::ID_POPULATE_FIELD);
        EXPECT_EQ(dialog.given, c.pageFolder ? *c.pageFolder : CString()) << "the dialog starts from the page's folder";
        EXPECT_EQ(brackets.begun, 1) << "the document's populate ran";
        std::vector<std::string> notes{note(ann), note(ben), note(cy)}, expected = c.notes;
        if (c.anyOrder) {
            std::sort(notes.begin(), notes.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(notes, expected);
        // Only a list with subjects writes: the saved job stays unmodified otherwise.
        EXPECT_EQ(document->IsModified(), c.notes[0] != "red" || c.notes[1] != "green");
    }
}

TEST_F(SubjectsCommands, PopulateCancelledDoesNothing)
{
    numberNotes();
    dialog.ok = false;
    command(ItemsPage::ID_POPULATE_FIELD);
    EXPECT_EQ(dialog.runs, 1);
    EXPECT_EQ(brackets.begun, 0);
    EXPECT_EQ(note(ann), "red");
    EXPECT_FALSE(document->IsModified());
}

TEST_F(SubjectsCommands, PopulateNumbersInTheGridsSortOrder)
{
    // Folder ascending, then label descending, then "Count" ascending: each key decides somewhere.
    const CString alpha = folder("Alpha"), beta = folder("Beta");
    struct Made {
        const char *name;
        CString folder;
        const char *label;
        int count;
    };
    const Made made[] = {{"p1", beta, "Cy", 1}, {"p2", alpha, "Bo", 2}, {"p3", alpha, "Bo", 1},
                         {"p4", alpha, "Al", 5}, {"p5", beta, "Cy", 0}};
    std::map<std::string, CString> ids;
    for (const Made &m : made) {
        const CString id = subject(m.name, m.folder);
        document->SetItemLabel(id, CString(m.label));
        document->SetItemDetailValue(id, CString("S2"), Variant(int32_t(m.count)));
        ids[m.name] = id;
    }
    for (const CString &id : {ann, ben})
        document->DeleteItem(id);
    subjects().ShowAll();
    CGridCtrl &grid = subjects().Grid();
    grid.SetSortOrder({{col(subjects(), u"\tfolder"), true}, {col(subjects(), u"\tlabel"), false},
                       {col(subjects(), "S2"), true}});
    grid.ApplySortOrder();
    GetPopulateScope() = {};
    numberNotes();
    command(ItemsPage::ID_POPULATE_FIELD);
    const std::map<std::string, std::string> expected = {{"p3", "1"}, {"p2", "2"}, {"p4", "3"}, {"p5", "4"}, {"p1", "5"}};
    for (const auto &[name, value] : expected)
        EXPECT_EQ(note(ids[name]), value) << name;
    // The multiple-change end shows the written values in the rows.
    EXPECT_EQ(shown(ids["p3"], "S1"), "1");
    EXPECT_TRUE(document->IsModified());
    saveJob();
    reopen();
    for (const auto &[name, value] : expected)
        EXPECT_EQ(note(ids[name]), value) << name << " after save and reopen";
}

TEST_F(SubjectsCommands, PopulateSortKeysFromTheGridsSortColumns)
{
    CGridCtrl &grid = subjects().Grid();
    const int folderCol = col(subjects(), u"\tfolder"), imageCol = col(subjects(), u"\timage"),
              labelCol = col(subjects(), u"\tlabel"), keyCol = col(subjects(), u"\tkey"),
              noteCol = col(subjects(), "S1"), countCol = col(subjects(), "S2");
    struct Key {
        LONG type;
        const char *field;
        bool ascending;
    };
    struct Case {
        const char *what;
        std::vector<CGridCtrl::SortPair> order;
        std::vector<Key> keys; // the rest stay default
    };
    const Case cases[] = {
        {"no sort", {}, {}},
        {"folder, image, label, field with their directions",
         {{folderCol, false}, {imageCol, true}, {labelCol, false}, {noteCol, true}},
         {{2, "", false}, {1, "{image:tag}", true}, {1, "{label}", false}, {1, "Note", true}}},
        {"another column takes only the direction", {{keyCol, false}, {countCol, true}}, {{0, "", false}, {1, "Count", true}}},
        {"a fifth column is left out",
         {{countCol, true}, {noteCol, true}, {labelCol, true}, {imageCol, true}, {folderCol, false}},
         {{1, "Count", true}, {1, "Note", true}, {1, "{label}", true}, {1, "{image:tag}", true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        grid.SetSortOrder(c.order);
        const CItemsSort sort = subjects().GetPopulateSort();
        for (size_t i = 0; i < sort.keys.size(); ++i) {
            SCOPED_TRACE(i);
            const Key expected = i < c.keys.size() ? c.keys[i] : Key{0, "", true};
            EXPECT_EQ(sort.keys[i].Type, expected.type);
            EXPECT_EQ(u8(sort.keys[i].Field), expected.field);
            EXPECT_EQ(sort.keys[i].Ascending, expected.ascending);
        }
    }
    // A column whose field is no longer defined sorts by an empty name.
    CDetailsFields &fields = *document->GetItemDetailFields();
    fields.RemoveAt(0);
    grid.SetSortOrder({{noteCol, false}});
    const CItemsSort sort = subjects().GetPopulateSort();
    EXPECT_EQ(sort.keys[0].Type, 1);
    EXPECT_EQ(u8(sort.keys[0].Field), "");
    EXPECT_FALSE(sort.keys[0].Ascending);
}

TEST_F(SubjectsCommands, DoubleEntryAnswers)
{
    struct Case {
        const char *what;
        const char *stored; // null: no value
        const char *typed;
        int answer;         // 0: no question expected
        const char *after;  // the value the job holds
        const char *cell;   // the cell at once
        bool confirmed;     // the cell shows the stored value after a refill
    };
    const Case cases[] = {
        {"the stored text again", "red", "red", 0, "red", "red", true},
        {"another text, Yes", "red", "blue", IDYES, "blue", "blue", true},
        {"another text, No", "red", "blue", IDNO, "red", "red", true},
        {"another text, Cancel", "red", "blue", IDCANCEL, "red", "", false},
        {"only the case differs", "red", "Red", IDNO, "red", "red", true},
        {"a value where none is stored, Yes", nullptr, "new", IDYES, "new", "new", true},
        {"a text holding the second marker", "a", "%2!s!", IDCANCEL, "a", "", false},
    };
    command(ItemsPage::ID_DOUBLE_ENTRY);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CString id = subject(c.what, room);
        if (c.stored)
            setNote(id, c.stored);
        document->SetItemDetailValue(id, CString("S2"), Variant(int32_t(kOtherCount)));
        saveJob();
        ASSERT_EQ(shown(id, "S1"), "") << "the stored value is hidden";
        prompter.boxes.clear();
        prompter.answers = {c.answer};
        typeNote(id, c.typed);
        if (c.answer == 0) {
            EXPECT_TRUE(prompter.boxes.empty());
        } else {
            ASSERT_EQ(prompter.boxes.size(), 1u);
            const QString question = QString("Previous value was '%1'. Replace with '%2'?")
                                         .arg(QString::fromUtf8(c.stored ? c.stored : ""), QString::fromUtf8(c.typed));
            EXPECT_EQ(prompter.boxes[0].text.qstring(), question);
            EXPECT_EQ(prompter.boxes[0].flags, UINT(MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3));
        }
        EXPECT_EQ(note(id), c.after);
        EXPECT_EQ(shown(id, "S1"), c.cell);
        EXPECT_EQ(document->IsModified(), c.answer == IDYES) << "only Yes writes";
        EXPECT_EQ(shownAfterRefill(id, "S1"), c.confirmed ? c.after : "");
        EXPECT_NE(shown(id, "S2"), std::to_string(kOtherCount)) << "the other fields stay hidden";
    }
}

TEST_F(SubjectsCommands, DoubleEntryComparesTheValuesText)
{
    // A whole number typed with a leading zero is the stored number.
    document->SetItemDetailValue(ann, CString("S2"), Variant(int32_t(7)));
    saveJob();
    command(ItemsPage::ID_DOUBLE_ENTRY);
    type(subjects(), rowOf(ann), col(subjects(), "S2"), "07");
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(shownAfterRefill(ann, "S2"), "7");
}

TEST_F(SubjectsCommands, DoubleEntryYesSurvivesSaveAndReopen)
{
    command(ItemsPage::ID_DOUBLE_ENTRY);
    prompter.answers = {IDYES};
    typeNote(ann, "blue");
    EXPECT_TRUE(document->IsModified());
    saveJob();
    reopen();
    EXPECT_EQ(note(ann), "blue");
    // Closing the job ended double entry and dropped the confirmations.
    EXPECT_EQ(update(ItemsPage::ID_DOUBLE_ENTRY).check, 0);
    subjects().ShowAll();
    EXPECT_EQ(shown(ann, "S1"), "blue");
    command(ItemsPage::ID_DOUBLE_ENTRY);
    EXPECT_EQ(shown(ann, "S1"), "");
}

TEST_F(SubjectsCommands, DoubleEntryOffAndOnKeepsTheConfirmations)
{
    command(ItemsPage::ID_DOUBLE_ENTRY);
    typeNote(ann, "red");
    command(ItemsPage::ID_DOUBLE_ENTRY);
    EXPECT_EQ(shown(ann, "S1"), "red");
    EXPECT_EQ(shown(ben, "S1"), "green") << "off shows every value at once";
    command(ItemsPage::ID_DOUBLE_ENTRY);
    EXPECT_EQ(shown(ann, "S1"), "red");
    EXPECT_EQ(shown(ben, "S1"), "") << "on hides the unconfirmed values at once";
}

TEST_F(SubjectsCommands, DoubleEntryHidesTheNewRowAndHeadingSorts)
{
    CGridCtrl &grid = subjects().Grid();
    const int label = col(subjects(), u"\tlabel");
    const int dataRows = grid.GetRowCount(false);
    ASSERT_TRUE(grid.IsNewRowShown());
    command(ItemsPage::ID_DOUBLE_ENTRY);
    EXPECT_FALSE(grid.IsNewRowShown());
    EXPECT_EQ(grid.GetRowCount(false), dataRows);
    clickHeading(label);
    ASSERT_EQ(grid.GetSortOrder().size(), 1u);
    EXPECT_NE(grid.GetSortOrder()[0].column, label) << "a heading click does not sort";
    // A reload keeps the new-entry row away.
    subjects().ShowFolder(room);
    EXPECT_FALSE(grid.IsNewRowShown());
    command(ItemsPage::ID_DOUBLE_ENTRY);
    EXPECT_TRUE(grid.IsNewRowShown());
    clickHeading(label);
    ASSERT_EQ(grid.GetSortOrder().size(), 1u);
    EXPECT_EQ(grid.GetSortOrder()[0].column, label);
    // With nothing listed, off brings no new-entry row.
    command(ItemsPage::ID_DOUBLE_ENTRY);
    subjects().ShowNothing();
    command(ItemsPage::ID_DOUBLE_ENTRY);
    EXPECT_FALSE(grid.IsNewRowShown());
}

TEST_F(SubjectsCommands, DoubleEntrySortsByTheImageColumnOrKeepsThePresentSort)
{
    CGridCtrl &grid = subjects().Grid();
    grid.SetSortOrder({{col(subjects(), u"\tlabel"), false}});
    grid.ApplySortOrder();
    command(ItemsPage::ID_DOUBLE_ENTRY);
    ASSERT_EQ(grid.GetSortOrder().size(), 1u);
    EXPECT_EQ(grid.GetSortOrder()[0].column, col(subjects(), u"\timage"));
    EXPECT_TRUE(grid.GetSortOrder()[0].ascending);
    command(ItemsPage::ID_DOUBLE_ENTRY);

    // Without the image column the label sort stays, and so do the rows.
    showColumns({{1, true}, {3, true}, {12, true}, {11, true}});
    const int label = col(subjects(), u"\tlabel");
    grid.SetSortOrder({{label, false}});
    grid.ApplySortOrder();
    ASSERT_EQ(rows(subjects()), (Rows{"Ben", "Ann"}));
    command(ItemsPage::ID_DOUBLE_ENTRY);
    ASSERT_EQ(grid.GetSortOrder().size(), 1u);
    EXPECT_EQ(grid.GetSortOrder()[0].column, label);
    EXPECT_FALSE(grid.GetSortOrder()[0].ascending);
    EXPECT_EQ(rows(subjects()), (Rows{"Ben", "Ann"}));
    EXPECT_EQ(shown(ann, "S1"), "") << "the values hide without the image column too";
}

TEST_F(SubjectsCommands, DoubleEntryStoresTheOpenEditUnderTheNewSetting)
{
    CGridCtrl &grid = subjects().Grid();
    const int row = rowOf(ann), noteCol = col(subjects(), "S1");
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    grid.setFocus();
    grid.SetFocusCell(row, noteCol);
    grid.OnEditCell(row, noteCol, VK_LBUTTON);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "blue");
    prompter.answers = {IDNO};
    command(ItemsPage::ID_DOUBLE_ENTRY);
    QCoreApplication::processEvents();
    ASSERT_EQ(prompter.boxes.size(), 1u) << "the edit ends under double entry";
    EXPECT_EQ(note(ann), "red");
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(shown(ann, "S1"), "red");
}

} // namespace
