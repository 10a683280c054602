// The grid's cells, records, flags and notifications.
#include "controls/grid/gridctrl.h"
#include "platform/ui/dialogs/dataexchange.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "tests/controls/gridtest.h"

#include <gtest/gtest.h>

using gridtest::GridWindow;
using gridtest::Note;

TEST(GridCtrl, ItemRecordCopiesOnlyTheMaskedParts)
{
    GridWindow w(2, 2);
    GRIDITEM item;
    item.row = 1;
    item.col = 1;
    // The mask leaves out text and type, though both are filled in below. The cell must therefore
    // keep "1,1" and GVT_TEXT.
    item.mask = GVIF_BKCLR | GVIF_IMAGE | GVIF_USERVALUE | GVIF_USERDATA;
    item.crBkClr = RGB(1, 2, 3);
    item.iImage = 4;
    item.nUserValue = 99;
    item.varUserData = Variant(int32_t(5));
    item.strText = CString("not copied");
    item.nType = GVT_INTEGER;
    ASSERT_TRUE(w.grid->SetItem(item));
    const CGridCell *cell = w.grid->GetCell(1, 1);
    EXPECT_EQ(cell->bkColour, RGB(1, 2, 3));
    EXPECT_EQ(cell->image, 4);
    EXPECT_EQ(w.grid->GetItemUserValue(1, 1), 99);
    EXPECT_EQ(Variant(cell->UserData()), Variant(int32_t(5)));
    EXPECT_EQ(w.grid->GetItemText(1, 1), CString("1,1"));
    EXPECT_EQ(cell->type, GVT_TEXT);

    GRIDITEM out;
    out.row = 1;
    out.col = 1;
    // The background colour is not asked for, so the record keeps the CLR_DEFAULT it was built
    // with, although the cell now has a colour of its own.
    out.mask = GVIF_TEXT | GVIF_FONT;
    ASSERT_TRUE(w.grid->GetItem(out));
    EXPECT_EQ(out.strText, CString("1,1"));
    // The cell was given no font, so the grid's font is returned. Comparing bytes demands that the
    // whole record match, the unused tail of the face name included.
    EXPECT_EQ(std::memcmp(&out.lfFont, &w.grid->GetFont(), sizeof(LOGFONT)), 0);
    EXPECT_EQ(out.crBkClr, CLR_DEFAULT) << "unmasked parts are left alone";

    // Row 2 is one past the end of a two-row grid and -1 lies before its start; both are refused
    // with false.
    item.row = 2;
    EXPECT_FALSE(w.grid->SetItem(item));
    out.row = -1;
    EXPECT_FALSE(w.grid->GetItem(out));
}

TEST(GridCtrl, BadCellsGiveDefaults)
{
    GridWindow w(2, 2);
    EXPECT_EQ(w.grid->GetItemText(5, 0), CString());
    EXPECT_TRUE(w.grid->GetItemValue(0, -1).isEmpty());
    EXPECT_TRUE(w.grid->GetRowData(9).isEmpty());
    EXPECT_TRUE(w.grid->GetColumnData(9).isEmpty());
    EXPECT_EQ(w.grid->GetColumnFlags(9), 0);
    // Even for a bad column the result can be dereferenced and is simply empty.
    EXPECT_TRUE(w.grid->GetColumnValues(9)->empty());
    const LOGFONT badCellFont = w.grid->GetItemFont(7, 7);
    EXPECT_EQ(std::memcmp(&badCellFont, &w.grid->GetFont(), sizeof(LOGFONT)), 0);
    EXPECT_FALSE(w.grid->SetItemText(2, 0, CString("x")));
    // A refused state change must not reach the selected set, or the set would name a cell that
    // does not exist.
    EXPECT_FALSE(w.grid->SetItemState(0, 2, GVIS_SELECTED));
    EXPECT_TRUE(w.grid->GetSelectedCells().empty());
    w.grid->SetRowData(9, Variant(int32_t(1))); // ignored
    w.grid->SetRowData(1, Variant(int32_t(3)));
    EXPECT_EQ(w.grid->GetRowData(1), Variant(int32_t(3)));
}

TEST(GridCtrl, StateKeepsTheSelectedCellsInStep)
{
    GridWindow w(3, 3);
    // The state word and the set of selected cells are two records of one fact. The read-only bit
    // goes in with the same call and must not end up in the way of the selection.
    w.grid->SetItemState(2, 1, GVIS_SELECTED | GVIS_READONLY);
    w.grid->SetItemState(0, 2, GVIS_SELECTED);
    EXPECT_EQ(w.grid->GetSelectedCells(), (std::set<std::pair<int, int>>{{0, 2}, {2, 1}}));
    EXPECT_TRUE(w.grid->IsItemReadOnly(2, 1));
    EXPECT_FALSE(w.grid->IsCellEditable(2, 1));
    EXPECT_TRUE(w.grid->IsCellEditable(0, 2));
    // SetItemState replaces the whole state, so leaving out GVIS_SELECTED deselects the cell and
    // must take it out of the set.
    w.grid->SetItemState(2, 1, GVIS_READONLY);
    EXPECT_EQ(w.grid->GetSelectedCells(), (std::set<std::pair<int, int>>{{0, 2}}));
    w.grid->m_bEditable = false;
    EXPECT_FALSE(w.grid->IsCellEditable(0, 2));
}

TEST(GridCtrl, ModifiedFlags)
{
    // The steps run in order on one grid, each starting from the flags the last one left. In the
    // fourth, (0, 0) stands for the whole grid; in the fifth, row -1 names no cell, so the grid's
    // own flag is set and the cells stay clear.
    struct Step {
        const char *what;
        bool modified;
        int row, col;
        bool grid, cell11, cell22;
    } steps[] = {
        {"a cell set marks the grid", true, 1, 1, true, true, false},
        {"another cell", true, 2, 2, true, true, true},
        {"clearing a cell while the grid is marked clears that cell only", false, 1, 1, true, false, true},
        {"clearing the grid clears every cell", false, 0, 0, false, false, false},
        {"the grid alone", true, -1, 5, true, false, false},
    };
    GridWindow w(3, 3);
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        w.grid->SetModified(s.modified, s.row, s.col);
        EXPECT_EQ(bool(w.grid->IsModified()), s.grid);
        EXPECT_EQ(bool(w.grid->IsModified(1, 1)), s.cell11);
        EXPECT_EQ(bool(w.grid->IsModified(2, 2)), s.cell22);
    }
    // A cell cleared while the grid flag is clear clears them all.
    GridWindow v(3, 3);
    v.grid->SetModified(true, 1, 1);
    v.grid->SetModified(true, 2, 2);
    v.grid->SetModified(false); // grid clear: cells too
    // Setting the bit through the state leaves the grid's own flag clear, which gives marked cells
    // in an unmarked grid. Clearing (1, 1) then clears (2, 2) as well, unlike the third step
    // above.
    v.grid->SetItemState(1, 1, GVIS_MODIFIED);
    v.grid->SetItemState(2, 2, GVIS_MODIFIED);
    v.grid->SetModified(false, 1, 1);
    EXPECT_FALSE(v.grid->IsModified(2, 2));
}

TEST(GridCtrl, NewCellsTakeTheColumnDefaultsAndTheFormatAbove)
{
    // The grid starts without rows, so the defaults are in place before the first cell is made.
    GridWindow w(0, 2);
    GRIDITEM defaults;
    defaults.mask = GVIF_TYPE | GVIF_STATE | GVIF_FGCLR;
    defaults.nType = GVT_CHECKBOX;
    // The selected bit is included on purpose: new cells take the read-only bit from the defaults
    // but must drop this one.
    defaults.nState = GVIS_READONLY | GVIS_SELECTED;
    defaults.crFgClr = RGB(9, 9, 9);
    w.grid->SetColumnDefaults(1, defaults);
    w.grid->SetRowCount(1);
    // The format is set on row 0 alone. Rows 1 and 2, added next, take it over from the row above,
    // which is how it reaches (2, 0).
    w.grid->SetItemFormat(0, 0, DT_RIGHT | DT_SINGLELINE);
    w.grid->SetRowCount(3);
    EXPECT_EQ(w.grid->GetItemType(2, 1), GVT_CHECKBOX);
    EXPECT_TRUE(w.grid->IsItemReadOnly(2, 1));
    EXPECT_FALSE(w.grid->GetItemState(2, 1) & GVIS_SELECTED) << "the selected set does not hold it";
    EXPECT_EQ(w.grid->GetCell(2, 1)->fgColour, RGB(9, 9, 9));
    EXPECT_EQ(w.grid->GetItemFormat(2, 0), UINT(DT_RIGHT | DT_SINGLELINE));
    EXPECT_EQ(w.grid->GetItemType(2, 0), GVT_TEXT);
}

TEST(GridCtrl, FontsAreSharedThroughOneTable)
{
    GridWindow w(3, 3);
    // Starting from the grid's font leaves the weight as the one difference.
    LOGFONT bold = w.grid->GetFont();
    bold.lfWeight = FW_BOLD;
    w.grid->SetItemFont(0, 0, bold);
    w.grid->SetItemFont(2, 2, bold);
    // The cells hold a reference into the table rather than a font record, so equal fonts compare
    // equal here and a different one does not.
    EXPECT_EQ(w.grid->GetCell(0, 0)->font, w.grid->GetCell(2, 2)->font);
    EXPECT_NE(w.grid->GetCell(0, 0)->font, w.grid->GetCell(1, 1)->font);
    EXPECT_EQ(w.grid->GetItemFont(2, 2).lfWeight, FW_BOLD);
    // A font given to the window goes to every cell.
    LOGFONT large = w.grid->GetFont();
    large.lfHeight = -30;
    // Read before the font changes, because SetFont works out the default row height anew. Cell
    // (0, 0) also loses the bold font it was given above.
    const int rowHeight = w.grid->GetDefaultRowHeight();
    w.grid->SetFont(large);
    EXPECT_EQ(w.grid->GetItemFont(0, 0).lfHeight, -30);
    EXPECT_GT(w.grid->GetDefaultRowHeight(), rowHeight);
    EXPECT_GT(w.grid->GetMargin(), 0);
}

TEST(GridCtrl, NotificationsPassTheFilterExceptKeyAndDraw)
{
    GridWindow w(1, 1);
    EXPECT_EQ(w.grid->SendMessageToParent(1, 2, GVN_SELCHANGED, 3, 4), 0);
    ASSERT_EQ(w.owner.notes.size(), 1u);
    EXPECT_EQ(w.owner.notes[0], (Note{GVN_SELCHANGED, 1, 2, 3}));
    // With the filter answering, the caller gets 77 and the owner hears nothing, so its list stays
    // at one note.
    w.grid->filterAll = true;
    EXPECT_EQ(w.grid->SendMessageToParent(1, 2, GVN_SELCHANGED), 77) << "the filter's answer";
    EXPECT_EQ(w.owner.notes.size(), 1u);
}

TEST(GridCtrl, DestroyingSendsEachRowBeforeItsCells)
{
    GridWindow w(2, 2);
    w.grid->DestroyWindow();
    // A row's note carries -1 for the column. The whole list is compared, so a note sent while the
    // grid was set up, or a second one for any cell, would fail the test too.
    const std::vector<Note> expected = {
        {GVN_DELETEROW, 0, -1, -1}, {GVN_DELETEITEM, 0, 0, -1}, {GVN_DELETEITEM, 0, 1, -1},
        {GVN_DELETEROW, 1, -1, -1}, {GVN_DELETEITEM, 1, 0, -1}, {GVN_DELETEITEM, 1, 1, -1},
    };
    EXPECT_EQ(w.owner.notes, expected);
    EXPECT_EQ(w.grid->GetRowCount(), 0);
}

TEST(GridCtrl, RegisteredForDialogTemplates)
{
    uitest::AppReady app;
    ui::Wnd dialog;
    ui::DialogTemplate tpl;
    tpl.child = true;
    tpl.cx = 200;
    tpl.cy = 100;
    tpl.controls.push_back({100, ui::ControlKind::Custom, CString(), 5, 5, 150, 80, 0, CString("jzbGridCtl")});
    // The template names the control by its class string alone, so the class must be registered
    // before the dialog is built.
    ASSERT_TRUE(CGridCtrl::RegisterWindowClass()); // as the application does at start-up
    ui::TemplateBuilder::Build(tpl, &dialog);
    EXPECT_NE(dynamic_cast<CGridCtrl *>(ui::GetDlgItem(&dialog, 100)), nullptr);

    // A grid member put in the place of a placeholder takes the dialog's font.
    ui::Wnd other;
    // A class name that is not registered yields a placeholder, which the exchange then replaces
    // with the member under the same id.
    tpl.controls[0].className = CString("NoSuchClass");
    ui::TemplateBuilder::Build(tpl, &other);
    CGridCtrl member;
    ui::DataExchange dx(&other, false);
    DDX_GridControl(dx, 100, member);
    EXPECT_EQ(ui::GetDlgItem(&other, 100), &member);
    EXPECT_EQ(member.GetFont().lfHeight, LogFontFromQFont(other.font()).lfHeight);
    EXPECT_NE(member.GetTitleTip(), nullptr);
    // A Qt parent deletes its children, and this one is a local object, so it is detached from the
    // dialog.
    member.setParent(nullptr);
    ui::DataExchange missing(&other, false);
    CGridCtrl orphan;
    // An id without a control in the dialog has no placeholder to replace, and the exchange
    // throws.
    EXPECT_THROW(DDX_GridControl(missing, 555, orphan), std::invalid_argument);
}
