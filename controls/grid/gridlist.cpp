/*
 * Turns a CGridCtrl into an editable list and carries out the row operations of the buttons beside
 * it. The functions keep no state of their own: the grid's focus row says which row a move or a
 * removal acts on, so adding and moving both leave the focus on the row concerned. Moving and
 * removing put the row through the same test before they change the grid.
 */
#include "controls/grid/gridlist.h"

#include "controls/widgets/flatbutton.h"
#include "platform/ui/dialogs/dialogunits.h"

#include <QAbstractButton>

namespace {

constexpr UINT IDB_ARROW_DOWN = 102;
constexpr UINT IDB_ARROW_UP = 103;
constexpr double kFocusColumnUnits = 6.5; // dialog units
constexpr int kUnitsPerBaseX = 4;

bool isListRow(const CGridCtrl &grid, int row)
{
    return row >= grid.GetFixedRowCount() && row < grid.GetRowCount(false);
}

bool movable(const CGridCtrl &grid, int row, const gridlist::RowTest &stays)
{
    // The range test comes first, so `stays` is not asked about a row outside the list.
    return isListRow(grid, row) && !(stays && stays(row));
}

} // namespace

namespace gridlist {

void SetUp(CGridCtrl &grid, int columns, int stretch)
{
    grid.m_bEditable = true;
    grid.m_bSingleRowSelection = true;
    grid.m_bFixedRowClicks = false;
    grid.SetColumnCount(columns);
    grid.SetFixedColumnCount(1);
    const double baseX = ui::GetDialogBaseUnits() & 0xFFFF;
    // The low word is the horizontal base unit, which is four dialog units: a base of 8 gives 8 *
    // 6.5 / 4 = 13 pixels.
    grid.SetColumnWidth(0, int(baseX * kFocusColumnUnits / kUnitsPerBaseX));
    grid.SetStretchColumn(stretch);
}

void SetArrowIcons(ui::Dialog &dialog, UINT up, UINT down)
{
    for (auto [id, picture] : {std::pair{up, IDB_ARROW_UP}, std::pair{down, IDB_ARROW_DOWN}})
        if (auto *button = qobject_cast<QAbstractButton *>(dialog.GetDlgItem(id)))
            button->setIcon(FlatButton::KeyedIcon(picture));
}

int AddRow(CGridCtrl &grid, int col, const std::function<void(int row)> &fill)
{
    const int row = grid.InsertRow(u"");
    if (row < 0)
        return row;
    if (fill)
        fill(row);
    grid.SetFocusRow(row);
    // SetFocusRow moves the focus with column -1, which EditFocusCell would refuse, so the column
    // is set here.
    grid.SetFocusCell(row, col);
    grid.EnsureVisible(row, col);
    grid.EditFocusCell();
    return row;
}

bool MoveFocusRow(CGridCtrl &grid, int by, const RowTest &stays)
{
    const int row = grid.GetFocusRow();
    const int other = row + by;
    if (!movable(grid, row, stays) || !movable(grid, other, stays))
        return false;
    grid.SwapRows(row, other);
    grid.SetFocusRow(other);
    return true;
}

bool RemoveFocusRow(CGridCtrl &grid, const RowTest &stays)
{
    const int row = grid.GetFocusRow();
    return movable(grid, row, stays) && grid.DeleteRow(row);
}

} // namespace gridlist
