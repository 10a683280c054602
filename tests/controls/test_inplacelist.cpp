// The list editor: its starting choice, what it reports for each way of ending, and the grid
// moving on after it.
#include "controls/grid/inplacelist.h"
#include "tests/controls/gridinput.h"

#include <gtest/gtest.h>

using namespace gridtest;

namespace {

// A grid whose column 1 has the value list 1 "one", 2 "two", 3 "three" and list cells.
struct ListGrid : LiveGrid {
    // Fills rows 1 to 3 and leaves row 0 alone. Each cell starts with the value 2, which is index
    // 1 in the list, so there is a neighbour to move to on either side.
    ListGrid() : LiveGrid(4, 4)
    {
        auto values = std::make_shared<GridValueList>();
        values->push_back({Variant(int32_t(1)), CString("one")});
        values->push_back({Variant(int32_t(2)), CString("two")});
        values->push_back({Variant(int32_t(3)), CString("three")});
        grid->SetColumnValues(1, values);
        for (int r = 1; r < 4; ++r) {
            grid->SetItemType(r, 1, GVT_LIST);
            grid->SetItemValue(r, 1, Variant(int32_t(2)));
        }
    }
};

// The unlisted 99 does not survive: with no choice in the list, Enter writes an empty value over
// it and marks the cell as modified.
TEST(InPlaceList, AValueNotInTheListStartsWithNoneAndEnterReportsEmpty)
{
    ListGrid g;
    g.grid->SetItemValue(1, 1, Variant(int32_t(99)));
    g.grid->OnEditCell(1, 1, VK_LBUTTON);
    CInPlaceList *list = focusedEditor<CInPlaceList>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_EQ(list->GetCount(), 3);
    key(list, Qt::Key_Return, {}, "\r");
    EXPECT_EQ(g.grid->GetItemValue(1, 1).vt, VT_EMPTY);
    EXPECT_TRUE(g.grid->IsModified(1, 1));
    settle();
}

// Each case starts on "two" and ends the edit in another way. Down moves to index 2, so Enter
// reports 3; the ways that choose nothing new report 2 again.
TEST(InPlaceList, EndingsReportTheirChoice)
{
    struct Case {
        const char *what;
        std::function<void(ListGrid &, CInPlaceList *)> act;
        int expectedValue;
        // A CPoint holds the column in x and the row in y, so {2, 1} is one cell to the right of
        // the start and {1, 2} is one below it.
        CPoint expectedFocus;
    };
    const Case cases[] = {
        {"Down and Enter",
         [](ListGrid &, CInPlaceList *l) { key(l, Qt::Key_Down), key(l, Qt::Key_Return, {}, "\r"); },
         3,
         {1, 1}},
        {"Escape reports the start after hot tracking",
         [](ListGrid &, CInPlaceList *l) {
             // The point lies on the first item, "one". Hovering there must not count as a choice,
             // so Escape still reports 2.
             moveTo(l->viewport(), QPoint(10, 2));
             key(l, Qt::Key_Escape, {}, "\x1b");
         },
         2,
         {1, 1}},
        {"a click on an item",
         [](ListGrid &, CInPlaceList *l) {
             press(l->viewport(), QPoint(10, 2));
             release(l->viewport(), QPoint(10, 2));
         },
         1,
         {1, 1}},
        {"Right ends and the grid moves right", [](ListGrid &, CInPlaceList *l) { key(l, Qt::Key_Right); }, 2, {2, 1}},
        {"Ctrl+Down ends and the grid moves down, a list opens on no code",
         [](ListGrid &, CInPlaceList *l) { key(l, Qt::Key_Down, Qt::ControlModifier); },
         2,
         {1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ListGrid g;
        g.grid->SetFocusCell(1, 1);
        g.grid->OnEditCell(1, 1, VK_LBUTTON);
        CInPlaceList *list = focusedEditor<CInPlaceList>();
        ASSERT_NE(list, nullptr);
        // Pins the start at index 1, on which the expected values of all cases rest.
        ASSERT_EQ(list->GetCurSel(), 1);
        c.act(g, list);
        EXPECT_EQ(g.grid->GetItemValue(1, 1), Variant(int32_t(c.expectedValue)));
        EXPECT_EQ(g.focus(), c.expectedFocus);
        // The list is still read after the edit has ended, so this relies on its being hidden
        // first and not deleted on the spot.
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(focusedEditor<CInPlaceList>(), nullptr) << "a list opens only for a click or F2";
        settle();
    }
}

// These cells are not set to GVT_LIST, yet opening them with Ctrl held gives the list. They take
// the chosen text and not its value: "green" is stored, not 2.
TEST(InPlaceList, TextsReportTheChosenText)
{
    LiveGrid g(3, 3);
    auto values = std::make_shared<GridValueList>();
    values->push_back({Variant(int32_t(1)), CString("red")});
    values->push_back({Variant(int32_t(2)), CString("green")});
    g.grid->SetColumnValues(1, values);
    g.grid->SetItemText(1, 1, CString("blue"));
    g.grid->SetFocusCell(1, 1);
    holdKeys(Qt::ControlModifier);
    g.grid->OnEditCell(1, 1, VK_SPACE);
    // Ctrl is held just around the opening call, so that the keys that follow count as plain ones.
    holdKeys({});
    CInPlaceList *list = focusedEditor<CInPlaceList>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCurSel(), -1) << "a text not in the list";
    key(list, Qt::Key_Return, {}, "\r");
    EXPECT_EQ(text(g.grid->GetItemText(1, 1)), "") << "nothing chosen: no text";
    g.grid->SetItemText(1, 1, CString("red"));
    holdKeys(Qt::ControlModifier);
    g.grid->OnEditCell(1, 1, VK_SPACE);
    holdKeys({});
    list = focusedEditor<CInPlaceList>();
    ASSERT_NE(list, nullptr);
    // "red" is found at index 0, so one Down reaches "green", and Tab both reports it and moves on
    // to column 2.
    key(list, Qt::Key_Down);
    key(list, Qt::Key_Tab, {}, "\t");
    EXPECT_EQ(text(g.grid->GetItemText(1, 1)), "green");
    EXPECT_EQ(g.focus(), CPoint(2, 1)) << "Tab moves on";
    settle();
}

} // namespace
