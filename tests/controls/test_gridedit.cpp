// The grid's editing protocol: which editor a cell opens, what the grid stores from the record the
// editor sends, the new-entry row becoming a real row, and moving on with the closing key.
#include "controls/grid/inplaceedit.h"
#include "controls/grid/inplacelist.h"
#include "tests/controls/gridinput.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace gridtest;

namespace {

// Drives a live grid with synthetic keys and clicks and checks what an edit leaves in the cells,
// the focus and the owner's notes. A test opens an editor with F2, a typed character or
// OnEditCell, finds it as the focused widget and sends the closing key to that widget, not to the
// grid. The stored value and the moved focus must be in place when the key returns. The editor
// object may go later, so checks that it is gone come after settle.
TEST(GridEdit, F2OpensAnEditorAndEnterStoresItsText)
{
    LiveGrid g(4, 4);
    g.grid->SetFocusCell(1, 1);
    key(g.grid, Qt::Key_F2);
    CInPlaceEdit *edit = focusedEditor<CInPlaceEdit>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->selectedText(), "1,1") << "F2 selects the whole text";
    EXPECT_TRUE(g.grid->IsEditorFocused());
    EXPECT_TRUE(g.noted(GVN_BEGINLABELEDIT));
    type(edit, "new");
    key(edit, Qt::Key_Return, {}, "\r");
    EXPECT_EQ(text(g.grid->GetItemText(1, 1)), "new");
    EXPECT_TRUE(g.grid->IsModified(1, 1));
    EXPECT_EQ(g.focus(), CPoint(1, 1)) << "Enter does not move on";
    EXPECT_TRUE(g.grid->hasFocus());
    EXPECT_FALSE(g.grid->IsEditorFocused());
    // Enter has closed the editor but its object still exists, so a QPointer can be taken here; it
    // turns null once the widget is destroyed.
    QPointer<CInPlaceEdit> gone(edit);
    settle();
    EXPECT_TRUE(gone.isNull()) << "the editor deleted itself";
}

// The grid ending an edit itself (before a command, say) destroys the editor: the edit is stored
// and reported once, and the editor goes with nothing left queued for it.
TEST(GridEdit, TheGridEndingAnEditStoresItOnceAndTheEditorGoes)
{
    LiveGrid g(4, 4);
    g.grid->SetFocusCell(2, 2);
    key(g.grid, Qt::Key_F2);
    CInPlaceEdit *edit = focusedEditor<CInPlaceEdit>();
    ASSERT_NE(edit, nullptr);
    type(edit, "ended");
    // Taken before EndEditing, which may destroy the editor; after that call only this guarded
    // pointer may be asked about it, not edit.
    QPointer<CInPlaceEdit> gone(edit);
    // A count, not a yes or no, because the rule is one report per edit. It is taken again after
    // settle to catch a second one that was queued.
    const auto ends = [&g] {
        return std::count_if(g.owner.notes.begin(), g.owner.notes.end(),
                             [](const Note &n) { return n.code == GVN_ENDLABELEDIT; });
    };
    g.grid->EndEditing();
    EXPECT_EQ(text(g.grid->GetItemText(2, 2)), "ended");
    EXPECT_EQ(ends(), 1);
    settle();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(ends(), 1);
}

TEST(GridEdit, EditingTheNewEntryRowAddsARow)
{
    LiveGrid g(3, 3);
    g.grid->ShowNewRow(true);
    const int rows = g.grid->GetRowCount();
    const int newRow = rows - 1;
    g.grid->SetRowHeight(newRow, LiveGrid::kHeight);
    g.grid->SetFocusCell(newRow, 1);
    key(g.grid, Qt::Key_X, {}, "x");
    ASSERT_NE(focusedEditor<CInPlaceEdit>(), nullptr) << "typing opens the editor";
    key(focusedEditor<CInPlaceEdit>(), Qt::Key_Return, {}, "\r");
    // The edited row keeps its index and becomes a real row, and the new-entry row moves down by
    // one. Here the count goes from 4 to 5, row 3 holds the "x" and row 4 is the empty one.
    EXPECT_EQ(g.grid->GetRowCount(), rows + 1);
    EXPECT_EQ(text(g.grid->GetItemText(newRow, 1)), "x");
    EXPECT_EQ(text(g.grid->GetItemText(newRow + 1, 1)), "") << "a new empty new-entry row";

    // An unchanged edit of the new-entry row adds nothing.
    g.grid->SetFocusCell(newRow + 1, 1);
    key(g.grid, Qt::Key_F2);
    ASSERT_NE(focusedEditor<CInPlaceEdit>(), nullptr);
    key(focusedEditor<CInPlaceEdit>(), Qt::Key_Escape, {}, "\x1b");
    EXPECT_EQ(g.grid->GetRowCount(), rows + 1);
    settle();
}

// One closing key and where it leaves the grid. Points hold the column in x and the row in y; text
// is the character the key event carries, empty for the arrows. editorOpen tells whether a second
// editor must have the focus afterwards.
struct MoveCase {
    const char *what;
    CPoint from;
    std::vector<CPoint> readOnly;
    Qt::Key key;
    Qt::KeyboardModifiers keys;
    QString text;
    CPoint expectedFocus;
    bool editorOpen;
};

TEST(GridEdit, ClosingKeysMoveOnOverReadOnlyCells)
{
    // Row and column 0 are fixed, so the focus moves among cells 1 to 3. Tab from {1, 1} with {2,
    // 1} and {3, 1} read-only runs out of row 1 and lands on {1, 2}. Down does not look further:
    // it takes the read-only cell and opens nothing.
    const MoveCase cases[] = {
        {"Tab", {1, 1}, {}, Qt::Key_Tab, {}, "\t", {2, 1}, true},
        {"Tab over read-only cells", {1, 1}, {{2, 1}, {3, 1}}, Qt::Key_Tab, {}, "\t", {1, 2}, true},
        {"Right over a read-only cell", {1, 1}, {{2, 1}}, Qt::Key_Right, {}, "", {3, 1}, true},
        {"Left over a read-only cell", {3, 1}, {{2, 1}}, Qt::Key_Left, {}, "", {1, 1}, true},
        {"Ctrl+Enter to the next row, on over read-only cells",
         {2, 1},
         {{1, 2}},
         Qt::Key_Return,
         Qt::ControlModifier,
         "\r",
         {2, 2},
         true},
        {"Down onto a read-only cell stays there, no editor", {1, 1}, {{1, 2}}, Qt::Key_Down, {}, "", {1, 2}, false},
        {"Enter stays", {1, 1}, {}, Qt::Key_Return, {}, "\r", {1, 1}, false},
        {"Escape stays", {1, 1}, {}, Qt::Key_Escape, {}, "\x1b", {1, 1}, false},
    };
    for (const MoveCase &c : cases) {
        SCOPED_TRACE(c.what);
        LiveGrid g(4, 4);
        for (CPoint cell : c.readOnly)
            g.grid->SetItemReadOnly(cell.y, cell.x);
        g.grid->SetFocusCell(c.from.y, c.from.x);
        key(g.grid, Qt::Key_F2);
        CInPlaceEdit *first = focusedEditor<CInPlaceEdit>();
        ASSERT_NE(first, nullptr);
        key(first, c.key, c.keys, c.text);
        EXPECT_EQ(g.focus(), c.expectedFocus);
        CInPlaceEdit *next = focusedEditor<CInPlaceEdit>();
        EXPECT_EQ(next != nullptr && next != first, c.editorOpen);
        if (next && next != first) {
            EXPECT_EQ(next->selectedText(), QString("%1,%2").arg(c.expectedFocus.y).arg(c.expectedFocus.x))
                << "moving on selects the text";
            EXPECT_TRUE(next->ArrowExits());
        }
        settle();
    }
}

TEST(GridEdit, CellTypesOpenTheirEditors)
{
    LiveGrid g(3, 3);
    auto values = std::make_shared<GridValueList>();
    values->push_back({Variant(int32_t(1)), CString("one")});
    values->push_back({Variant(int32_t(2)), CString("two")});
    g.grid->SetColumnValues(1, values);

    g.grid->SetItemType(1, 1, GVT_LIST);
    g.grid->SetItemValue(1, 1, Variant(int32_t(2)));
    g.grid->OnEditCell(1, 1, 'a');
    EXPECT_EQ(focusedEditor<CInPlaceEdit>(), nullptr) << "a character opens no list";
    EXPECT_TRUE(g.noted(GVN_BEGINLABELEDIT));
    g.grid->OnEditCell(1, 1, VK_LBUTTON);
    auto *list = dynamic_cast<CInPlaceList *>(QApplication::focusWidget());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_TRUE(g.grid->IsEditorFocused());
    // Up goes from index 1 to 0; Return then stores that entry's value, 1, and the cell shows the
    // text paired with it.
    key(list, Qt::Key_Up);
    key(list, Qt::Key_Return, {}, "\r");
    EXPECT_EQ(g.grid->GetItemValue(1, 1), Variant(int32_t(1)));
    EXPECT_EQ(text(g.grid->GetItemText(1, 1)), "one");
    settle();

    g.grid->SetItemType(2, 2, GVT_CHECKBOX);
    g.grid->SetItemValue(2, 2, Variant(false));
    g.grid->OnEditCell(2, 2, VK_SPACE);
    EXPECT_EQ(g.grid->GetItemValue(2, 2), Variant(true));
    g.grid->OnEditCell(2, 2, 'x');
    EXPECT_EQ(g.grid->GetItemValue(2, 2), Variant(true)) << "only a click or F2 toggles";

    g.grid->SetItemReadOnly(2, 1);
    g.grid->OnEditCell(2, 1, VK_SPACE);
    EXPECT_EQ(focusedEditor<CInPlaceEdit>(), nullptr) << "read-only cells are not edited";

    // Ctrl with a click on a text cell of a column with a value list offers its texts.
    g.grid->SetItemText(2, 1, CString("two"));
    // Read-only stops editing, not SetItemText, which has just set the text; it has to be lifted
    // before the edit below can open.
    g.grid->SetItemReadOnly(2, 1, false);
    // The held modifier is state outside the grid, so it is released right after the call and does
    // not reach later keys.
    holdKeys(Qt::ControlModifier);
    g.grid->OnEditCell(2, 1, VK_LBUTTON);
    holdKeys({});
    list = dynamic_cast<CInPlaceList *>(QApplication::focusWidget());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCurSel(), 1);
    key(list, Qt::Key_Escape, {}, "\x1b");
    EXPECT_EQ(text(g.grid->GetItemText(2, 1)), "two");
    EXPECT_FALSE(g.grid->IsModified(2, 1));
    settle();
}

TEST(GridEdit, AClickElsewhereEndsTheEditWithItsText)
{
    LiveGrid g(4, 4);
    g.grid->SetFocusCell(1, 1);
    key(g.grid, Qt::Key_F2);
    ASSERT_NE(focusedEditor<CInPlaceEdit>(), nullptr);
    type(focusedEditor<CInPlaceEdit>(), "typed");
    // The click goes to the viewport while the editor is open, so the grid has to store the edit
    // in {1, 1} as well as take the focus to {2, 2}.
    press(g.client(), g.at(2, 2));
    release(g.client(), g.at(2, 2));
    EXPECT_EQ(text(g.grid->GetItemText(1, 1)), "typed");
    EXPECT_EQ(g.focus(), CPoint(2, 2));
    settle();
}

} // namespace
