// The names view over a job file store, through its real grids, find edit and pick list: loading,
// the count and name cells, finding and assigning, the commands, scans, and the write after every
// completed edit.
#include "groups/names/groupnamesdataview.h"

#include "controls/appchannel.h"
#include "controls/grid/gridctrl.h"
#include "controls/widgets/menulist.h"
#include "controls/widgets/picklist.h"
#include "filestore/documentgqv.h"
#include "foundation/archive/archive.h"
#include "foundation/events/events.h"
#include "model/groups/groupslist.h"
#include "platform/ui/window/cmdrouter.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/strings.h"
#include "tests/groups/grouppagetest.h"
#include "tests/groups/placedsubjectstest.h"
#include "tests/platform/ui/uitest.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <random>

namespace grouppagetest {
namespace {

using View = CGroupNamesDataView;
using POSITION = CGroupNames::POSITION;
constexpr COLORREF kRed = RGB(255, 0, 0);

class GroupNamesDataView : public GroupPageTest {
protected:
    void SetUp() override
    {
        GroupPageTest::SetUp();
        ann = subject("Ann", "Cole", room);
        ben = subject("Ben", "Cole", room);
        cid = subject("Cid", "Dunn", room);
        dora = subject("Dora", "Cole");
        key = group(room, "Class", base(""), {},
                    rows({{"Front", {person(ann), POSITION(), typed("Guest"), POSITION(), POSITION()}},
                          {"Back", {person(ben, "Dr. ")}}}));
        view = std::make_unique<View>(document.get());
        view->resize(view->GetTemplateSize() * 2);
        view->ViaList().SelectValue(MenuListInt(kViaName));
        view->SetGroup(key);
    }
    void TearDown() override
    {
        view.reset();
        GroupPageTest::TearDown();
    }

    void selectRow(int line)
    {
        view->RowsGrid().SetFocusCell(line, 0);
        view->RowsGrid().SetSelectedRows(line, line);
        view->RowsGrid().SendMessageToParent(line, 0, GVN_SELCHANGED);
    }
    void edit(CGridCtrl &grid, int line, int column, const char *text)
    {
        if (line >= grid.GetRowCount(false))
            line = grid.GetRowCount(false); // the new-entry line
        grid.SetItemText(line, column, CString(text));
        grid.SendMessageToParent(line, column, GVN_ENDLABELEDIT);
    }
    CString stored(UINT row, UINT position) { return Describe(document->GetGroupPageNames(key), row, position); }
    UINT storedCount(UINT row) { return document->GetGroupPageNames(key).GetRow(row).Positions.size(); }
    static CString Describe(const CGroupNames &names, UINT row, UINT position)
    {
        if (row >= names.GetRowCount() || position >= names.GetPositionCount(row))
            return CString("none");
        const POSITION &place = names.GetRow(row).Positions[position];
        return CString(std::to_string(place.Type).c_str()) + ":" + place.Text + place.SubjectKey;
    }
    bool enabled(UINT id)
    {
        ui::CmdUI state(id);
        ui::UpdateCommand(*view, state);
        return state.enabled;
    }
    std::vector<std::string> pickLines()
    {
        std::vector<std::string> out;
        for (int i = 0; i < view->PickList().GetCount(); ++i)
            out.push_back(view->PickList().IsSeparator(i) ? "--" : subjectstest::u8(view->PickList().GetItemText(i)));
        return out;
    }

    // A subject's description without a job format: its details in field order (First, Last,
    // Colour, Number, Full), empty ones included.
    static std::string described(const char *first, const char *last)
    {
        return std::string(first) + ", " + last + ", , , ";
    }

    uitest::ScriptedPrompter prompter;
    CString ann, ben, cid, dora, key;
    std::unique_ptr<View> view;
};

TEST_F(GroupNamesDataView, LoadsRowsAndShowsARowsPlaces)
{
    CGridCtrl &rows = view->RowsGrid();
    ASSERT_EQ(rows.GetRowCount(false), 3);
    EXPECT_EQ(rows.GetItemText(1, 0), CString("Front"));
    EXPECT_EQ(rows.GetItemText(1, 1), CString("5"));
    EXPECT_EQ(rows.GetItemText(2, 1), CString("1"));
    EXPECT_TRUE(rows.IsNewRowShown());
    EXPECT_FALSE(view->FindEdit().isEnabled());

    selectRow(1);
    CGridCtrl &names = view->NamesGrid();
    ASSERT_EQ(names.GetRowCount(false), 6);
    EXPECT_EQ(names.GetItemText(1, 1), CString(described("Ann", "Cole").c_str()));
    EXPECT_TRUE(names.IsItemReadOnly(1, 1));
    EXPECT_EQ(names.GetItemText(3, 1), CString("Guest"));
    EXPECT_FALSE(names.IsItemReadOnly(3, 1));
    EXPECT_EQ(names.GetFocusRow(), 2) << "the first empty place";
    EXPECT_TRUE(view->FindEdit().isEnabled());
}

// The position and count texts are plain decimals for every number, the small ones the view keeps
// made and the large ones it makes each time alike.
TEST_F(GroupNamesDataView, PositionsAndCountsShowTheirNumbers)
{
    CGridCtrl &rows = view->RowsGrid();
    edit(rows, 2, 1, "1030");
    EXPECT_EQ(u8(rows.GetItemText(2, 1)), "1030");
    selectRow(2);
    CGridCtrl &names = view->NamesGrid();
    ASSERT_EQ(names.GetRowCount(false), 1031);
    for (int line : {1, 9, 10, 999, 1023, 1024, 1025, 1030})
        EXPECT_EQ(u8(names.GetItemText(line, 0)), std::to_string(line)) << "line " << line;
}

// A row without places shows no count, not "0": made on the new-entry line, typed down to no places,
// and loaded again.
TEST_F(GroupNamesDataView, ARowWithoutPlacesShowsNoCount)
{
    CGridCtrl &rows = view->RowsGrid();
    edit(rows, 3, 0, "Middle");
    ASSERT_EQ(view->WorkingCopy().GetPositionCount(2), 0u);
    EXPECT_EQ(u8(rows.GetItemText(3, 1)), "");
    edit(rows, 3, 1, "2");
    EXPECT_EQ(u8(rows.GetItemText(3, 1)), "2");
    edit(rows, 3, 1, "0");
    ASSERT_EQ(view->WorkingCopy().GetPositionCount(2), 0u);
    EXPECT_EQ(u8(rows.GetItemText(3, 1)), "");
    view->SetGroup(key);
    ASSERT_EQ(u8(rows.GetItemText(3, 0)), "Middle");
    EXPECT_EQ(u8(rows.GetItemText(3, 1)), "");
    EXPECT_EQ(u8(rows.GetItemText(1, 1)), "5") << "a row with places keeps its count";
}

// A new-entry line never keeps what an earlier line showed there: not the rows grid's after a
// reload, nor the names grid's colours and lock after a row with a subject first.
TEST_F(GroupNamesDataView, NewEntryLinesStartEmpty)
{
    view->SetGroup(key);
    CGridCtrl &rows = view->RowsGrid();
    ASSERT_EQ(rows.GetRowCount(false), 3);
    for (int column = 0; column < 2; ++column)
        EXPECT_EQ(u8(rows.GetItemText(3, column)), "") << "column " << column;

    // A row caption typed into the new-entry line, as the user types it.
    view->show();
    QApplication::setActiveWindow(view.get());
    rows.SetFocusCell(3, 0);
    rows.setFocus();
    QTest::keyClick(&rows, 'M');
    ASSERT_TRUE(rows.IsEditorFocused());
    QTest::keyClicks(QApplication::focusWidget(), "iddle");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(view->WorkingCopy().GetRowCount(), 3u);
    ASSERT_EQ(rows.GetRowCount(false), 4) << "one line for the row, none more";
    EXPECT_EQ(u8(rows.GetItemText(3, 0)), "Middle");
    EXPECT_EQ(u8(rows.GetItemText(4, 0)), "") << "the new-entry line below it";
    selectRow(2); // Ben, a subject, on the first line
    selectRow(3); // no places
    CGridCtrl &names = view->NamesGrid();
    ASSERT_EQ(names.GetRowCount(false), 1);
    ASSERT_TRUE(names.IsNewRowShown());
    EXPECT_EQ(names.GetItemText(1, 1), CString());
    EXPECT_FALSE(names.IsItemReadOnly(1, 1));
    EXPECT_EQ(names.GetCell(1, 1)->bkColour, CLR_DEFAULT);
    edit(names, 1, 1, "Visitor");
    EXPECT_EQ(stored(2, 0), CString("1:Visitor"));
}

// The narrow columns are widened to their headings, which show whole in the view's font.
TEST_F(GroupNamesDataView, NarrowColumnsShowTheirHeadingsWhole)
{
    for (CGridCtrl *grid : {&view->RowsGrid(), &view->NamesGrid()}) {
        CFont font;
        ASSERT_TRUE(font.CreateFontIndirect(&grid->GetFont()));
        EXPECT_EQ(QFontInfo(font.GetQFont()).pixelSize(), ui::MulDiv(8, ui::LogicalDpi(), 72));
        const int column = grid == &view->RowsGrid() ? 1 : 0;
        const int text = QFontMetrics(font.GetQFont()).horizontalAdvance(grid->GetItemText(0, column).qstring());
        EXPECT_GE(grid->GetColumnWidth(column), text + 2 * grid->GetMargin()) << u8(grid->GetItemText(0, column));
    }
}

// A typed count never drops a non-empty place; refused texts beep and show the count kept.
TEST_F(GroupNamesDataView, CountCell)
{
    struct Case {
        const char *typed;
        UINT kept;
        bool beeps;
    } cases[] = {{"2", 3, true},   {"4", 4, false},    {"6", 6, false}, {"-1", 6, true},
                 {"abc", 6, true}, {"10000", 6, true}, {"3", 3, false}};
    for (const Case &c : cases) {
        const int beeps = prompter.beeps;
        edit(view->RowsGrid(), 1, 1, c.typed);
        EXPECT_EQ(view->WorkingCopy().GetPositionCount(0), c.kept) << c.typed;
        EXPECT_EQ(view->RowsGrid().GetItemText(1, 1), CString(std::to_string(c.kept).c_str())) << c.typed;
        EXPECT_EQ(prompter.beeps > beeps, c.beeps) << c.typed;
        EXPECT_EQ(storedCount(0), c.kept) << "written at once: " << c.typed;
    }
    // The new-entry line: a row with no caption and that many empty places.
    edit(view->RowsGrid(), 3, 1, "2");
    ASSERT_EQ(view->WorkingCopy().GetRowCount(), 3u);
    EXPECT_EQ(view->WorkingCopy().GetRowDescription(2), CString());
    EXPECT_EQ(storedCount(2), 2u);
}

TEST_F(GroupNamesDataView, NameCells)
{
    selectRow(1);
    edit(view->NamesGrid(), 3, 2, "Mr. ");
    edit(view->NamesGrid(), 3, 1, "");
    const POSITION &cleared = view->WorkingCopy().GetPosition(0, 2);
    EXPECT_EQ(cleared.Type, POSITION::TypeEmpty);
    EXPECT_EQ(cleared.Prefix, CString());
    // A subject's prefix is its own field.
    edit(view->NamesGrid(), 1, 3, " Jr.");
    EXPECT_EQ(view->WorkingCopy().GetPosition(0, 0).Suffix, CString(" Jr."));
    EXPECT_EQ(view->WorkingCopy().GetPosition(0, 0).Type, POSITION::TypeSubject);
    // A name typed on the new-entry line appends a place.
    edit(view->NamesGrid(), 99, 1, "Visitor");
    EXPECT_EQ(view->WorkingCopy().GetPositionCount(0), 6u);
    EXPECT_EQ(view->RowsGrid().GetItemText(1, 1), CString("6"));
    EXPECT_EQ(stored(0, 5), CString("1:Visitor"));
}

TEST_F(GroupNamesDataView, FindAndAssign)
{
    selectRow(1);
    view->FindEdit().setText("cole");
    EXPECT_EQ(pickLines(), (std::vector<std::string>{described("Ann", "Cole"), described("Ben", "Cole"), "--",
                                                     described("Dora", "Cole")}));
    view->FindEdit().setText("dun");
    EXPECT_EQ(view->PickList().GetCurSel(), 0) << "a single folder match is selected";
    QTest::keyClick(&view->FindEdit(), Qt::Key_Return);
    EXPECT_EQ(stored(0, 1), CString("2:") + cid);
    EXPECT_EQ(view->FindEdit().text(), QString());
    EXPECT_EQ(view->NamesGrid().GetFocusRow(), 3) << "the next line";
    // Ann a second time: both red, a beep; emptying one returns the other to black.
    view->FindEdit().setText("cole a"); // last name first
    const int beeps = prompter.beeps;
    QTest::keyClick(&view->FindEdit(), Qt::Key_Return);
    EXPECT_GT(prompter.beeps, beeps);
    EXPECT_EQ(view->NamesGrid().GetCell(1, 1)->fgColour, kRed);
    EXPECT_EQ(view->NamesGrid().GetCell(3, 1)->fgColour, kRed);
    view->NamesGrid().SetFocusCell(3, 1);
    view->NamesGrid().SetSelectedRows(3, 3);
    EXPECT_TRUE(ui::ExecuteCommand(*view, View::ID_EMPTY_POSITIONS));
    EXPECT_NE(view->NamesGrid().GetCell(1, 1)->fgColour, kRed);
    // Enter with nothing picked beeps and changes nothing.
    const int before = prompter.beeps;
    QTest::keyClick(&view->FindEdit(), Qt::Key_Return);
    EXPECT_EQ(prompter.beeps, before + 1);
}

// A subject without a label (added in the Details mode, or imported without a label column) is
// named by its description like every other.
TEST_F(GroupNamesDataView, ASubjectWithoutALabelShowsItsDescription)
{
    const CString eve = document->AddItem(room, CString(),
                                          CDetailsValues()
                                              .With(CString("id-First"), Variant(CString("Eve")))
                                              .With(CString("id-Last"), Variant(CString("Lane"))));
    ASSERT_TRUE(document->GetItemLabel(eve).IsEmpty());
    selectRow(1);
    view->FindEdit().setText("lane");
    EXPECT_EQ(pickLines(), (std::vector<std::string>{described("Eve", "Lane"), "--"}));
    QTest::keyClick(&view->FindEdit(), Qt::Key_Return);
    EXPECT_EQ(stored(0, 1), CString("2:") + eve);
    EXPECT_EQ(subjectstest::u8(view->NamesGrid().GetItemText(2, 1)), described("Eve", "Lane"));
}

// The find answers from the job's subjects as they are when it is asked: one added while a text is
// typed, another group loaded, another Via choice.
TEST_F(GroupNamesDataView, FindFollowsTheSubjectsAndTheViaChoice)
{
    selectRow(1);
    view->FindEdit().setText("cole");
    subject("Eve", "Cole", room);
    EXPECT_EQ(pickLines(), (std::vector<std::string>{described("Ann", "Cole"), described("Ben", "Cole"),
                                                     described("Eve", "Cole"), "--", described("Dora", "Cole")}));

    const CString other = group(CString(), "Visitors", base(""), {}, rows({{"Front", {}}}));
    view->SetGroup(other);
    selectRow(1);
    view->FindEdit().setText("cole");
    EXPECT_EQ(pickLines(), (std::vector<std::string>{"--", described("Ann", "Cole"), described("Ben", "Cole"),
                                                     described("Dora", "Cole"), described("Eve", "Cole")}))
        << "a group without a folder: every subject is another's";

    view->ViaList().SelectValue(MenuListInt(kViaFirstField)); // "First"
    view->ViaList().NotifyParent(MLN_SELCHANGE);
    view->FindEdit().setText("e");
    EXPECT_EQ(pickLines(), (std::vector<std::string>{"--", described("Eve", "Cole")}));
}

TEST_F(GroupNamesDataView, CommandsKeepPlacedSubjectsInStep)
{
    selectRow(1);
    view->NamesGrid().SetFocusCell(1, 1);
    view->NamesGrid().SetSelectedRows(1, 1);
    EXPECT_FALSE(enabled(View::ID_MOVE_NAME_UP));
    ASSERT_TRUE(enabled(View::ID_MOVE_NAME_DOWN));
    ui::ExecuteCommand(*view, View::ID_MOVE_NAME_DOWN);
    EXPECT_EQ(view->NamesGrid().GetFocusRow(), 2);
    EXPECT_EQ(stored(0, 1), CString("2:") + ann);
    ui::ExecuteCommand(*view, View::ID_EMPTY_POSITIONS);
    EXPECT_FALSE(view->WorkingCopy().IsPlaced(ann));
    ASSERT_TRUE(enabled(View::ID_FILL_WITH_MISSING));
    ui::ExecuteCommand(*view, View::ID_FILL_WITH_MISSING);
    EXPECT_EQ(view->WorkingCopy().GetPositionCount(0), 7u) << "Ann and Cid; Ben is in the back row";
    ui::ExecuteCommand(*view, View::ID_FILL_WITH_MISSING);
    EXPECT_EQ(view->WorkingCopy().GetPositionCount(0), 7u) << "every folder subject placed";
    EXPECT_FALSE(enabled(View::ID_REMOVE_ROW)) << "the row has places";
    ui::ExecuteCommand(*view, View::ID_MOVE_ROW_DOWN);
    EXPECT_EQ(view->RowsGrid().GetItemText(2, 0), CString("Front"));
    EXPECT_EQ(document->GetGroupPageNames(key).GetRow(1).Description, CString("Front"));
    ASSERT_EQ(view->WorkingCopy().GetPlacedCount(ben), 1u);
    EXPECT_EQ(view->WorkingCopy().GetPlaces(ben).first->row, 0u);
    // A subject removed from the job empties its places everywhere.
    document->RaiseEvent(RemoveItemEvent(ann));
    EXPECT_FALSE(view->WorkingCopy().IsPlaced(ann));
}

TEST_F(GroupNamesDataView, PlacedSubjectsMatchARecountAfterRandomCommands)
{
    std::mt19937 random(7);
    const std::vector<UINT> commands = {View::ID_INSERT_POSITION, View::ID_DELETE_POSITIONS, View::ID_EMPTY_POSITIONS,
                                        View::ID_MOVE_NAME_UP,    View::ID_MOVE_NAME_DOWN,   View::ID_MOVE_ROW_UP,
                                        View::ID_MOVE_ROW_DOWN,   View::ID_FILL_WITH_MISSING};
    const CString subjects[] = {ann, ben, cid, dora};
    for (int step = 0; step < 300; ++step) {
        selectRow(1 + int(random() % view->WorkingCopy().GetRowCount()));
        const int line = 1 + int(random() % (view->NamesGrid().GetRowCount(true) - 1));
        view->NamesGrid().SetFocusCell(line, 1);
        view->NamesGrid().SetSelectedRows(line, line);
        if (random() % 3 == 0)
            view->AssignSubject(subjects[random() % 4]);
        else
            ui::ExecuteCommand(*view, commands[random() % commands.size()]);
        const CGroupNamesWorkingCopy &copy = view->WorkingCopy();
        ASSERT_EQ(groupstest::LookedUpPlaces(copy), groupstest::RecountPlaces(copy)) << "step " << step;
        ASSERT_FALSE(copy.IsModified()) << "written after every command";
    }
}

TEST_F(GroupNamesDataView, ScansOnlyWhileActive)
{
    selectRow(2);
    BCKeyEvent scan(document->GetItemKey(cid));
    AppChannel().Broadcast(scan);
    EXPECT_EQ(view->WorkingCopy().GetPositionCount(1), 1u) << "inactive";
    view->SetActive(true);
    AppChannel().Broadcast(scan);
    EXPECT_EQ(stored(1, 1), CString("2:") + cid);
    BCKeyEvent unknown(CString("nobody"));
    const int beeps = prompter.beeps;
    AppChannel().Broadcast(unknown);
    EXPECT_EQ(prompter.beeps, beeps) << "the beep waits";
    QTest::qWait(View::kScanBeepDelayMs + 100);
    EXPECT_EQ(prompter.beeps, beeps + 1);
}

TEST_F(GroupNamesDataView, OwnWritesDoNotReloadAndOthersDo)
{
    selectRow(1);
    edit(view->NamesGrid(), 3, 1, "Host");
    EXPECT_EQ(view->NamesGrid().GetRowCount(false), 6) << "the row stays shown after its own write";
    document->SetGroupPageRow(key, rows({{"Only", {}}}));
    EXPECT_EQ(view->RowsGrid().GetRowCount(false), 2);
    EXPECT_EQ(view->RowsGrid().GetItemText(1, 0), CString("Only"));
}

// The saved job as another program sees it: olefile copies the groups' list stream out of the
// compound file and the model's reader reads the groups from those bytes.
CGroupsList SavedGroups(const QString &job, const QString &copy)
{
    const char *const script = R"(
import olefile, sys
ole = olefile.OleFileIO(sys.argv[1])
print('\n'.join('/'.join(entry) for entry in ole.listdir()))
open(sys.argv[2], 'wb').write(ole.openstream(['#Group', '@List']).read())
)";
    const QString listed = RunTool("/usr/bin/python3", {"-c", script, job, copy});
    EXPECT_TRUE(listed.split('\n').contains("#Group/@List")) << listed.toStdString();
    QFile file(copy);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    ar.ReadSchema();
    CGroupsList groups;
    ReadGroups(ar, groups);
    return groups;
}

// A name typed into an empty place, its editor still open, then File Close: the question comes
// because the edit reached the job, and the saved file holds the name.
TEST_F(GroupNamesDataView, ANameTypedIsSavedWhenTheJobCloses)
{
    ASSERT_TRUE(document->SaveJob());
    view->show();
    QApplication::setActiveWindow(view.get());
    selectRow(1);
    CGridCtrl &names = view->NamesGrid();
    ASSERT_EQ(names.GetFocusRow(), 2) << "the first empty place";
    names.setFocus();
    QTest::keyClick(&names, 'H');
    ASSERT_TRUE(names.IsEditorFocused());
    QTest::keyClicks(QApplication::focusWidget(), "ost");
    prompter.answers = {IDYES};
    document->OnFileClose();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes.front().text, ui::LoadString(IDS_SAVE_MODIFIED));
    EXPECT_FALSE(document->IsOpen());

    const CGroupsList groups = SavedGroups(path("subjects.gqv").qstring(), dir.filePath("list.bin"));
    const CGroupNames &saved = groups.GetGroup(key).Names;
    EXPECT_EQ(u8(Describe(saved, 0, 1)), "1:Host");
    EXPECT_EQ(u8(Describe(saved, 0, 0)), "2:" + u8(ann)) << "the rest as it was";
    EXPECT_EQ(u8(Describe(saved, 0, 2)), "1:Guest");
}

TEST_F(GroupNamesDataView, TooSmall)
{
    view->show();
    view->resize(view->GetTemplateSize().width() - 1, view->GetTemplateSize().height());
    EXPECT_TRUE(view->IsTooSmall());
    EXPECT_FALSE(view->RowsGrid().isVisibleTo(view.get()));
    view->resize(view->GetTemplateSize());
    EXPECT_FALSE(view->IsTooSmall());
    EXPECT_TRUE(view->RowsGrid().isVisibleTo(view.get()));
}

} // namespace
} // namespace grouppagetest
