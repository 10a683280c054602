// The button list: its set-up on subclassing (once), the rows it adds, and the owner calls that
// replace the grid's notifications, of which the parent window receives none.
#include "controls/grid/buttonlistctl.h"
#include "platform/ui/dialogs/dataexchange.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "tests/controls/gridinput.h"
#include "tests/controls/ownerdrawshots.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <gtest/gtest.h>

using namespace gridtest;

// Screenshots for a person, under Xvfb only (ctest ChoosersUnderXvfb).
class ButtonListXvfb : public OwnerDrawXvfb {};

namespace {

// Writes the owner calls as strings into one list, so a test compares their order as well as their
// number.
class Recorder : public CButtonListCtlOwner {
public:
    std::vector<std::string> calls;
    void OnListSelect(CButtonListCtl &, const CString &key) override
    {
        calls.push_back("select " + key.qstring().toStdString());
    }
    void OnListClick(CButtonListCtl &) override { calls.push_back("click"); }
    void OnListDblClick(CButtonListCtl &) override { calls.push_back("double click"); }
};

// A small dialog with a single custom control, whose id the caller picks so that two dialogs can
// be told apart.
ui::DialogTemplate listTemplate(UINT id)
{
    return ui::DialogTemplate{0,
                              CString("Pages"),
                              140,
                              120,
                              CString("MS Shell Dlg 2"),
                              8,
                              false,
                              true,
                              {{id, ui::ControlKind::Custom, CString(), 7, 7, 120, 100, WS_TABSTOP | WS_BORDER,
                                CString("hvzButtonListCtl")}}};
}

// A shown window whose template control 3134 is the list, put in its place by DDX_GridControl.
struct ListDialog {
    uitest::AppReady app;
    Recorder recorder;
    Owner parent; // logs any WM_NOTIFY it gets
    // DDX_GridControl makes the list a child of parent, which then deletes it. The recorder is
    // declared before parent and so outlives the list that calls it.
    CButtonListCtl *list = new CButtonListCtl(&recorder);

    ListDialog()
    {
        // Registered before Build because the template refers to the class by its name.
        CButtonListCtl::RegisterButtonListClass();
        ui::TemplateBuilder::Build(listTemplate(3134), &parent);
        ui::DataExchange dx(&parent, false);
        DDX_GridControl(dx, 3134, *list);
        parent.show();
        QApplication::setActiveWindow(&parent);
        list->setFocus();
        // Cleared here and in the destructor, so no held key passes from one test to the next.
        holdKeys({});
    }
    ~ListDialog() { holdKeys({}); }
    QPoint at(int row) const
    {
        // The centre of the row's only column, in viewport coordinates. The row must exist, since
        // the result of GetCellRect is not looked at.
        CRect rect;
        list->GetCellRect(row, 0, rect);
        return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
};

TEST(ButtonList, SetUpOnSubclassing)
{
    ListDialog d;
    CButtonListCtl &list = *d.list;
    EXPECT_FALSE(list.m_bEditable);
    EXPECT_TRUE(list.m_bListMode);
    EXPECT_TRUE(list.m_bSingleRowSelection);
    EXPECT_EQ(list.m_nGridLines, 1);
    EXPECT_TRUE(list.m_bNoFocusRect);
    EXPECT_EQ(list.GetColumnCount(), 1);
    EXPECT_EQ(list.GetFixedRowCount(), 0);

    // 11 and 7.5 vertical dialog units, truncated.
    const int baseY = ui::DialogUnits::Standard().BaseY();
    // A vertical unit is an eighth of the base height, and 7.5 / 8 is written as 15 / 16 to stay
    // with integers. A baseY of 13 would give 143 / 8 = 17 and 195 / 16 = 12 pixels.
    EXPECT_EQ(CButtonListCtl::RowHeight(), baseY * 11 / 8);
    EXPECT_EQ(CButtonListCtl::CaptionFontHeight(), baseY * 15 / 16);
    EXPECT_EQ(list.GetDefaultRowHeight(), CButtonListCtl::RowHeight());

    list.AddEntry(CString("p1"), CString("Page one"));
    GRIDITEM item;
    item.row = 0;
    item.col = 0;
    // The mask names the fields GetItem has to fill in, so a field checked below needs its flag
    // here.
    item.mask = GVIF_TEXT | GVIF_FORMAT | GVIF_FONT;
    ASSERT_TRUE(list.GetItem(item));
    EXPECT_EQ(item.strText.qstring(), "Page one");
    EXPECT_EQ(item.nFormat, int(DT_VCENTER | DT_SINGLELINE));
    EXPECT_EQ(item.lfFont.lfWeight, FW_BOLD);
    EXPECT_EQ(item.lfFont.lfHeight, CButtonListCtl::CaptionFontHeight());
    EXPECT_EQ(list.GetRowHeight(0), CButtonListCtl::RowHeight());
    CRect cell;
    list.GetCellRect(0, 0, cell);
    EXPECT_NEAR(cell.Width(), list.viewport()->width(), 1) << "the one column takes the whole width";
}

TEST(ButtonList, SubclassingAgainKeepsTheSetUp)
{
    ListDialog d;
    // These values differ from what the set-up gives (1, false and one column), so a second run of
    // the set-up would show in the checks below.
    d.list->m_nGridLines = 3;
    d.list->m_bEditable = true;
    d.list->SetColumnCount(2);
    Owner other;
    ui::TemplateBuilder::Build(listTemplate(77), &other);
    ui::DataExchange dx(&other, false);
    // Moves the list into the other dialog, which now owns it. That dialog is declared later and
    // destroyed first, taking the list along, so d.list must not be used after that.
    DDX_GridControl(dx, 77, *d.list);
    EXPECT_EQ(d.list->parentWidget(), &other);
    EXPECT_EQ(d.list->m_nGridLines, 3);
    EXPECT_TRUE(d.list->m_bEditable);
    EXPECT_EQ(d.list->GetColumnCount(), 2);
}

TEST(ButtonList, EntriesCarryKeysSelectionAndEllipsis)
{
    ListDialog d;
    CButtonListCtl &list = *d.list;
    EXPECT_EQ(list.AddEntry(CString("a"), CString("Alpha")), 0);
    // The third argument selects the new row; without it the row is added unselected. The return
    // value is the row's index.
    EXPECT_EQ(list.AddEntry(CString("b"), CString("Bravo"), true), 1);
    // Applies to entries added from now on: rows 0 and 1 keep GVE_END, and only row 2 gets
    // GVE_NONE.
    list.SetEntryEllipsis(GVE_NONE);
    EXPECT_EQ(list.AddEntry(CString("c"), CString("Charlie")), 2);

    // The key is kept as the row's data, in a string variant, and is what OnListSelect later
    // passes to the owner.
    const Variant key = list.GetRowData(1);
    EXPECT_EQ(key.vt, VT_BSTR);
    EXPECT_EQ(CString(key.bstrVal).qstring(), "b");
    EXPECT_FALSE(list.IsRowSelected(0));
    EXPECT_TRUE(list.IsRowSelected(1));
    EXPECT_TRUE(d.recorder.calls.empty()) << "adding tells the owner nothing";

    struct Case {
        int row;
        int ellipsis;
    };
    for (const Case &c : {Case{0, GVE_END}, Case{1, GVE_END}, Case{2, GVE_NONE}}) {
        SCOPED_TRACE(c.row);
        GRIDITEM item;
        item.row = c.row;
        item.mask = GVIF_ELLIPSIS;
        ASSERT_TRUE(list.GetItem(item));
        EXPECT_EQ(item.nEllipsis, c.ellipsis);
    }

    list.RemoveAllEntries();
    EXPECT_EQ(list.GetRowCount(), 0);
}

TEST(ButtonList, UserInputReachesTheOwnerAndNotTheParent)
{
    struct Case {
        const char *what;
        std::function<void(ListDialog &)> act;
        // Exact calls in order: for a mouse press on a row "click" comes before "select", and a
        // double click adds its own call after both.
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"a click on a row",
         [](ListDialog &d) {
             press(d.list->viewport(), d.at(1));
             release(d.list->viewport(), d.at(1));
         },
         {"click", "select b"}},
        {"a double click",
         [](ListDialog &d) { doubleClick(d.list->viewport(), d.at(0)); },
         {"click", "select a", "double click"}},
        {"Down from the first row",
         [](ListDialog &d) {
             press(d.list->viewport(), d.at(0));
             release(d.list->viewport(), d.at(0));
             // Drops the calls made by the preparing click, so that only what the Down key causes
             // is compared.
             d.recorder.calls.clear();
             key(d.list, Qt::Key_Down);
         },
         {"select b"}},
        {"a click below the rows",
         [](ListDialog &d) {
             // Three pixels above the bottom edge, where the two rows do not reach. The owner
             // hears of the click, but there is no row to select.
             const QPoint below(5, d.list->viewport()->height() - 3);
             press(d.list->viewport(), below);
             release(d.list->viewport(), below);
         },
         {"click"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for every case, so neither the selection nor the recorded calls of one case
        // reach the next. Adding the entries records nothing, which leaves the list to the action
        // alone.
        ListDialog d;
        d.list->AddEntry(CString("a"), CString("Alpha"));
        d.list->AddEntry(CString("b"), CString("Bravo"));
        c.act(d);
        EXPECT_EQ(d.recorder.calls, c.calls);
        // Only the grid's key-down record, which never passes the filter, reaches the parent.
        for (const Note &note : d.parent.notes)
            EXPECT_EQ(note.code, GVN_KEYDOWN);
    }
}

TEST(ButtonList, WithoutOwnerNothingGoesOut)
{
    uitest::AppReady app;
    Owner parent;
    CButtonListCtl *list = new CButtonListCtl(nullptr);
    list->Create(CRect(0, 0, 120, 100), &parent, 5);
    // The list was made with Create and not put in place by DDX_GridControl, so the set-up is
    // called by hand before the first entry is added.
    list->PreSubclassWindow();
    list->AddEntry(CString("a"), CString("Alpha"));
    parent.show();
    CRect cell;
    list->GetCellRect(0, 0, cell);
    // With a null owner the click, selection and double click have nobody to go to. The row is
    // still selected, and the parent must not get them as notifications instead. No key is
    // pressed, so not even a key-down record is expected.
    doubleClick(list->viewport(), QPoint(cell.left + 5, cell.top + 5));
    EXPECT_TRUE(list->IsRowSelected(0));
    EXPECT_TRUE(parent.notes.empty());
}

TEST_F(ButtonListXvfb, ButtonListWithASelectedRow)
{
    ListDialog d;
    d.list->AddEntry(CString("1"), CString("Front cover"));
    // Too long for the column and selected, so one picture shows both the shortened caption and
    // the look of a selected row.
    d.list->AddEntry(CString("2"), CString("Inside pages with a caption too long to fit"), true);
    d.list->AddEntry(CString("3"), CString("Back cover"));
    // The window must be on screen before the grab, or the picture could be taken before anything
    // is drawn.
    EXPECT_TRUE(uitest::WaitExposed(&d.parent));
    const QImage shot = grab(d.parent, "buttonlist.png");
    uitest::ExpectAreaShows(shot, d.list->geometry());
}

} // namespace
