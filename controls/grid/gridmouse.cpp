// CGridCtrl, part 5: focus, cell and row selection, the mouse state machine, header clicks that
// sort, border drags that resize, and the auto-scroll timer.
#include "controls/grid/gridctrl.h"

#include "controls/grid/gridtitletip.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/messagebox.h"

#include <QCursor>
#include <algorithm>
#include <functional>

// Focus ------------------------------------------------------------------------------------------

CPoint CGridCtrl::SetFocusCell(int row, int col)
{
    // A CPoint carries the column in x and the row in y, here and in the hit tests below. The old
    // focus is returned even when nothing changes.
    const CPoint old(m_focusCol, m_focusRow);
    if (row == m_focusRow && col == m_focusCol)
        return old;
    // Both members change before a message goes out, so a handler of GVN_SELCHANGING or
    // GVN_SELCHANGED already finds the new position in them. A handler learns the other cell from
    // the last two arguments.
    m_focusRow = row;
    m_focusCol = col;
    if (IsValidCell(old.y, old.x)) {
        SendMessageToParent(old.y, old.x, GVN_SELCHANGING, row, col);
        SetItemStateBit(old.y, old.x, GVIS_FOCUSED, false);
        InvalidateCell(old.y, old.x);
        // The cells in the fixed rows depend on the focus column and those in the fixed columns on
        // the focus row. Going from (3, 2) to (5, 2) therefore touches the row headers of 3 and 5
        // and no column header.
        if (old.x != col)
            for (int r = 0; r < m_nFixedRows; ++r)
                InvalidateCell(r, old.x);
        if (old.y != row)
            for (int c = 0; c < m_nFixedCols; ++c)
                InvalidateCell(old.y, c);
    }
    if (IsValidCell(row, col)) {
        SetItemStateBit(row, col, GVIS_FOCUSED, true);
        const auto headers = [&](const std::function<void(int, int)> &draw) {
            if (old.x != col)
                for (int r = 0; r < m_nFixedRows; ++r)
                    draw(r, col);
            if (old.y != row)
                for (int c = 0; c < m_nFixedCols; ++c)
                    draw(row, c);
        };
        // The new focus's headers wait to be drawn, so that the cell's immediate redraw, which
        // draws whatever waits, draws them in the same paint; with the cell out of view they are
        // drawn at once by themselves.
        headers([this](int r, int c) { InvalidateCell(r, c); });
        if (!RedrawCell(row, col))
            headers([this](int r, int c) { RedrawCell(r, c); });
        SendMessageToParent(row, col, GVN_SELCHANGED, old.y, old.x);
    }
    return old;
}

// Moves the focus to a row as a whole, with column -1, and then selects. The focus goes first
// because SelectRows does not move it. If the row already has the focus, nothing is done: its
// focus column stays and the selection is not renewed.
void CGridCtrl::SetFocusRow(int row, bool thisRowOnly)
{
    if (row == m_focusRow)
        return;
    SetFocusCell(row, -1);
    SelectRows(row, thisRowOnly);
}

// TRUE means that the focus was on a valid cell and OnEditCell was called, not that an editor
// opened.
BOOL CGridCtrl::EditFocusCell()
{
    if (!IsValidCell(m_focusRow, m_focusCol))
        return FALSE;
    OnEditCell(m_focusRow, m_focusCol, 0);
    return TRUE;
}

// Selection --------------------------------------------------------------------------------------

void CGridCtrl::SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, bool drawNow)
{
    if (!m_bEnableSelection)
        return;
    // The selection is worked out as a whole set first and then compared with the present one, so
    // that only cells whose state differs are changed and redrawn. Cells remembered in
    // m_prevSelectedCells are joined to the range, except in single-row selection.
    std::set<std::pair<int, int>> wanted;
    if (!m_bSingleRowSelection)
        wanted = m_prevSelectedCells;
    // An invalid range adds no cell, so (-1, -1, -1, -1) clears everything but the remembered
    // cells.
    const bool valid = minRow >= 0 && minCol >= 0 && maxRow < GetRowCount() && maxCol < GetColumnCount() &&
                       minRow <= maxRow && minCol <= maxCol;
    if (valid)
        for (int r = minRow; r <= maxRow; ++r)
            for (int c = minCol; c <= maxCol; ++c)
                wanted.insert({r, c});
    if (wanted == m_selectedCells)
        return;
    auto redraw = [&](int r, int c) { drawNow ? (void)RedrawCell(r, c) : InvalidateCell(r, c); };
    // The loops walk a copy because m_selectedCells loses and gains elements meanwhile, and the
    // second loop must still compare with the state before the first.
    const std::set<std::pair<int, int>> before = m_selectedCells;
    for (const auto &[r, c] : before)
        if (!wanted.count({r, c})) {
            SetItemStateBit(r, c, GVIS_SELECTED, false);
            m_selectedCells.erase({r, c});
            redraw(r, c);
        }
    // The range has been checked against the grid's size but the remembered cells have not, hence
    // the test of each cell here.
    for (const auto &[r, c] : wanted)
        if (!before.count({r, c}) && IsValidCell(r, c)) {
            SetItemStateBit(r, c, GVIS_SELECTED, true);
            m_selectedCells.insert({r, c});
            redraw(r, c);
        }
    SendMessageToParent(-1, -1, GVN_SELECTIONCHANGED);
}

// Same scheme as SetSelectedRange, for whole rows: remembered rows are joined unless only one row
// may be selected. A range whose last row lies before its first, such as (-1, -2), adds nothing
// and so clears the selection.
void CGridCtrl::SetSelectedRows(int firstRow, int lastRow, bool drawNow)
{
    if (!m_bEnableSelection)
        return;
    std::set<int> wanted;
    if (!m_bSingleRowSelection)
        wanted = m_prevSelectedRows;
    // The range is cut to the rows below the fixed ones, and rows of height 0 are left out, so
    // hidden rows do not get selected by a range that spans them.
    for (int r = std::max(firstRow, m_nFixedRows); r <= std::min(lastRow, GetRowCount() - 1); ++r)
        if (GetRowHeight(r) > 0)
            wanted.insert(r);
    std::vector<int> changed;
    // Yields the rows that are in just one of the two sets: with 2 to 4 selected and 3 to 6
    // wanted, these are 2, 5 and 6. Both sets are sorted, as the algorithm requires.
    std::set_symmetric_difference(wanted.begin(), wanted.end(), m_selectedRows.begin(), m_selectedRows.end(),
                                  std::back_inserter(changed));
    // The new set is in place before anything is redrawn, because RedrawCell draws at once and has
    // to find the new state.
    m_selectedRows = std::move(wanted);
    for (int r : changed) {
        if (drawNow)
            for (int c = 0; c < GetColumnCount(); ++c)
                RedrawCell(r, c);
        else
            InvalidateRow(r);
    }
    if (!changed.empty())
        SendMessageToParent(-1, -1, GVN_SELECTIONCHANGED);
}

// Changes one row without touching the others. The row is not checked and no message is sent;
// OnLButtonDown sends the messages itself around this call.
BOOL CGridCtrl::SetRowSelected(int row, bool selected)
{
    if (selected)
        m_selectedRows.insert(row);
    else
        m_selectedRows.erase(row);
    InvalidateRow(row);
    return TRUE;
}

// Finds the first selected row strictly after the given one, so a loop can start with -1: with
// rows 2 and 5 selected, -1 gives 2, 2 gives 5, and 5 gives -1 for the end.
int CGridCtrl::GetNextSelectedRow(int row) const
{
    const auto next = m_selectedRows.upper_bound(row);
    return next == m_selectedRows.end() ? -1 : *next;
}

// The smallest range around the selected cells; it does not tell whether there are gaps in it.
// With nothing selected the minima stay at the row and column counts and the maxima at -1, which
// equals no real range.
CGridCtrl::CellRange CGridCtrl::GetSelectedCellRange() const
{
    CellRange range{GetRowCount(), GetColumnCount(), -1, -1};
    for (const auto &[r, c] : m_selectedCells) {
        range.minRow = std::min(range.minRow, r);
        range.minCol = std::min(range.minCol, c);
        range.maxRow = std::max(range.maxRow, r);
        range.maxCol = std::max(range.maxCol, c);
    }
    return range;
}

CGridCtrl::CellRange CGridCtrl::GetSelectedRowRange() const
{
    if (m_selectedRows.empty())
        return CellRange{};
    // The set is sorted, so its ends are the smallest and largest row. Rows 2 and 5 alone also
    // give 2 to 5, which is why SelectRows compares the number of rows as well.
    return CellRange{*m_selectedRows.begin(), -1, *m_selectedRows.rbegin(), -1};
}

void CGridCtrl::SelectAllCells()
{
    const int rows = GetRowCount(), cols = GetColumnCount();
    const size_t all = size_t(std::max(0, rows - m_nFixedRows)) * size_t(std::max(0, cols - m_nFixedCols));
    const CellRange now = GetSelectedCellRange();
    // The set holds no cell twice, so the right bounds together with the right count prove that
    // the whole area is selected: 3 rows by 4 columns need 12 cells.
    if (m_selectedCells.size() == all && now.minRow == m_nFixedRows && now.minCol == m_nFixedCols &&
        now.maxRow == rows - 1 && now.maxCol == cols - 1)
        return;
    SetSelectedRange(m_nFixedRows, m_nFixedCols, rows - 1, cols - 1);
}

void CGridCtrl::SetAllRowsSelected(bool select)
{
    if (!select) {
        // The remembered cells and rows have to go first, since the two calls below would
        // otherwise join them to their empty ranges and keep them selected.
        m_prevSelectedCells.clear();
        m_prevSelectedRows.clear();
        SetSelectedRange(-1, -1, -1, -1);
        SetSelectedRows(-1, -2);
        SetFocusCell(-1, -1);
        return;
    }
    if (!m_bListMode) {
        SelectAllCells();
        return;
    }
    const CellRange rows = GetSelectedRowRange();
    if (m_bSingleRowSelection || (rows.minRow == m_nFixedRows && rows.maxRow == GetRowCount() - 1))
        return;
    SetSelectedRows(m_nFixedRows, GetRowCount() - 1);
}

void CGridCtrl::OnEditSelectAll()
{
    SelectAllCells();
}

// Selects from the anchor row m_selStartRow to the given row, in either direction: anchor 6 and
// row 3 give 3 to 6. Outside list mode these are the cells of the rows without the fixed columns,
// and `thisRowOnly` has no effect there. Neither the anchor nor the focus is changed.
void CGridCtrl::SelectRows(int row, bool thisRowOnly)
{
    if (!m_bEnableSelection || row < m_nFixedRows)
        return;
    if (!m_bListMode) {
        const int first = std::min(m_selStartRow, row), last = std::max(m_selStartRow, row);
        const int lastCol = GetColumnCount() - 1;
        const CellRange now = GetSelectedCellRange();
        const size_t area = size_t(last - first + 1) * size_t(std::max(0, lastCol - m_nFixedCols + 1));
        if (now.minRow == first && now.maxRow == last && now.minCol == m_nFixedCols && now.maxCol == lastCol &&
            m_selectedCells.size() == area)
            return;
        SetSelectedRange(first, m_nFixedCols, last, lastCol);
        return;
    }
    int first = row, last = row;
    // The row stands alone in single-row selection, when the caller asks for it, or when there is
    // no anchor yet.
    if (!m_bSingleRowSelection && !thisRowOnly && m_selStartRow >= 0) {
        first = std::min(m_selStartRow, row);
        last = std::max(m_selStartRow, row);
    }
    const CellRange now = GetSelectedRowRange();
    if (now.minRow == first && now.maxRow == last && int(m_selectedRows.size()) == last - first + 1)
        return;
    // The two messages enclose the change, and both carry the first row that was selected before
    // it. SetSelectedRows sends GVN_SELECTIONCHANGED between them if the set really differs.
    SendMessageToParent(row, -1, GVN_ROWSCHANGING, now.minRow, -1);
    SetSelectedRows(first, last);
    SendMessageToParent(row, -1, GVN_ROWSCHANGED, now.minRow, -1);
}

// Extends the selection from the anchor to the given cell in the way the mouse mode demands. It is
// called on presses, on moves and from the timer, so an unchanged range is recognised by its
// bounds and count and left alone. Modes that do not select fall through to the default and change
// nothing.
void CGridCtrl::SelectionStep(int mode, int row, int col)
{
    switch (mode) {
    case MOUSE_SELECT_ALL:
        SelectAllCells();
        break;
    case MOUSE_SELECT_COL: {
        // The row may be a fixed one here, since a column is picked by its header; only the column
        // must lie outside the fixed ones.
        if (!IsValidCell(row, col) || col < m_nFixedCols)
            break;
        const int first = std::min(m_selStartCol, col), last = std::max(m_selStartCol, col);
        const CellRange now = GetSelectedCellRange();
        const size_t area = size_t(std::max(0, GetRowCount() - m_nFixedRows)) * size_t(last - first + 1);
        if (now.minRow == m_nFixedRows && now.maxRow == GetRowCount() - 1 && now.minCol == first &&
            now.maxCol == last && m_selectedCells.size() == area)
            break;
        SetSelectedRange(m_nFixedRows, first, GetRowCount() - 1, last);
        break;
    }
    case MOUSE_SELECT_ROW:
        SelectRows(row, false);
        break;
    case MOUSE_SELECT_CELLS: {
        if (!IsValidCell(row, col) || row < m_nFixedRows || col < m_nFixedCols)
            break;
        const int r1 = std::min(m_selStartRow, row), r2 = std::max(m_selStartRow, row);
        const int c1 = std::min(m_selStartCol, col), c2 = std::max(m_selStartCol, col);
        const CellRange now = GetSelectedCellRange();
        if (now.minRow == r1 && now.maxRow == r2 && now.minCol == c1 && now.maxCol == c2 &&
            m_selectedCells.size() == size_t(r2 - r1 + 1) * size_t(c2 - c1 + 1))
            break;
        SetSelectedRange(r1, c1, r2, c2);
        break;
    }
    default:
        break;
    }
}

// Mouse ------------------------------------------------------------------------------------------

int CGridCtrl::columnBorderAt(CPoint point, bool *leftEdge) const
{
    // Borders of columns can be caught only within the height of the fixed rows. The result is the
    // column under the point, or -1 away from a border, in which case *leftEdge is not written.
    if (point.y < 0 || point.y >= GetFixedRowsHeight())
        return -1;
    const CPoint cell = HitTestCell(point, true);
    CRect rect;
    if (cell.x < m_nFixedCols || cell.y < 0 || !GetCellRect(cell.y, cell.x, rect))
        return -1;
    const int right = rect.left + GetColumnWidth(cell.x);
    // With a capture range of 3 and a column from 100 to 180, x from 177 on catches the right
    // border and x below 103 the left one. The right border is tested first and so wins in a
    // column too narrow for both.
    if (point.x >= right - m_nResizeCaptureRange) {
        *leftEdge = false;
        return cell.x;
    }
    // A hit on the left edge means the border of the column before, and callers subtract 1 for it.
    // The first scrolled column has no such edge, because the column before it in number need not
    // be the one drawn beside it.
    if (cell.x != GetFirstScrolledCell().x && point.x < rect.left + m_nResizeCaptureRange) {
        *leftEdge = true;
        return cell.x;
    }
    return -1;
}

// The counterpart of columnBorderAt for rows, caught within the width of the fixed columns;
// *topEdge likewise means the border of the row before.
int CGridCtrl::rowBorderAt(CPoint point, bool *topEdge) const
{
    if (point.x < 0 || point.x >= GetFixedColumnsWidth())
        return -1;
    const CPoint cell = HitTestCell(point, true);
    CRect rect;
    if (cell.y < m_nFixedRows || cell.x < 0 || !GetCellRect(cell.y, cell.x, rect))
        return -1;
    const int bottom = rect.top + GetRowHeight(cell.y);
    if (point.y >= bottom - m_nResizeCaptureRange) {
        *topEdge = false;
        return cell.y;
    }
    if (cell.y != GetFirstScrolledCell().y && point.y < rect.top + m_nResizeCaptureRange) {
        *topEdge = true;
        return cell.y;
    }
    return -1;
}

// Fixed cells do not take the focus: a press in a fixed row gives (-1, -1), one in a fixed column
// of row 5 gives (5, -1), and any other gives the cell itself.
void CGridCtrl::FocusPressedCell(CPoint cell)
{
    const bool fixedRow = cell.y < m_nFixedRows;
    const bool fixedCol = cell.x < m_nFixedCols;
    SetFocusCell(fixedRow ? -1 : cell.y, fixedRow || fixedCol ? -1 : cell.x);
}

// Decides what a press starts, in order: a button cell, a second press on the focus cell, taking a
// row out with Ctrl, a drag of the selection, a border drag, and last a new selection. Each
// earlier case returns, so the order is the priority. The outcome is kept in m_nMouseMode for
// OnMouseMove, OnTimer and OnLButtonUp, and the mode left by the last move is read here too.
void CGridCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    const bool ctrl = flags & MK_CONTROL, shift = flags & MK_SHIFT;
    // Read before setFocus below, because only a press on a grid that already had the focus may
    // start a drag.
    const bool hadFocus = viewport()->hasFocus() || hasFocus();
    m_pressPoint = point;
    m_pressCell = HitTestCell(point, true);
    SendMessageToParent(m_pressCell.y, m_pressCell.x, GVN_CLICK);
    if (!IsValidCell(m_pressCell.y, m_pressCell.x))
        return;
    // Shift keeps the earlier anchor: a press on row 3 and then one with Shift on row 7 select 3
    // to 7.
    if (!shift) {
        m_selStartRow = m_pressCell.y;
        m_selStartCol = m_pressCell.x;
    }
    // Asked before EndEditing, which would change the answer. A press on the focus cell that only
    // ends its editor then does not prepare to open it again.
    const bool editorHadFocus = IsEditorFocused();
    EndEditing();
    setFocus(Qt::MouseFocusReason);
    const int row = m_pressCell.y, col = m_pressCell.x;
    if (GetItemType(row, col) == GVT_BUTTON)
        return;
    // The editor is opened by OnLButtonUp, not here, so that the press can still turn into a drag.
    // With Ctrl in list mode the press goes on instead, since it may have to take the row out of
    // the selection.
    if (row == m_focusRow && col == m_focusCol && !(ctrl && m_bListMode)) {
        if (!editorHadFocus)
            m_nMouseMode = MOUSE_PREPARE_EDIT;
        return;
    }
    // A press on a border leaves focus and selection as they are, and it gets past the test for
    // fixed-row clicks, so columns can be resized where header clicks are switched off.
    if (m_nMouseMode != MOUSE_OVER_ROW_DIVIDE && m_nMouseMode != MOUSE_OVER_COL_DIVIDE) {
        if (!m_bFixedRowClicks && row < m_nFixedRows)
            return;
        if (ctrl && m_bListMode && !m_bSingleRowSelection && IsRowSelected(row)) {
            // SetRowSelected sends nothing, so the messages that SelectRows and SetSelectedRows
            // would send are sent by hand.
            SendMessageToParent(row, -1, GVN_ROWSCHANGING, -1, -1);
            SetRowSelected(row, false);
            SendMessageToParent(row, -1, GVN_ROWSCHANGED, -1, -1);
            SendMessageToParent(-1, -1, GVN_SELECTIONCHANGED);
            if (m_focusRow == row)
                SetFocusCell(-1, -1);
            m_nMouseMode = MOUSE_NOTHING;
            return;
        }
        FocusPressedCell(m_pressCell);
    }
    // The selection is left untouched for now, otherwise pressing on one of several selected rows
    // would reduce it to that row before a drag could begin. If the button comes up over a valid
    // cell, OnLButtonUp makes the selection then.
    if (m_bAllowDragAndDrop && hadFocus &&
        (IsRowSelected(row) ||
         ((GetItemState(row, col) & GVIS_SELECTED) && !(GetItemState(row, col) & GVIS_SINGLECLICKEDIT)))) {
        m_nMouseMode = MOUSE_PREPARE_DRAG;
        return;
    }
    m_bCapture = true;
    // Covers a press that no move over the same border preceded, so that the mode does not yet
    // tell of it.
    if (m_nMouseMode == MOUSE_NOTHING) {
        bool edge = false;
        if (m_bAllowColumnResize && columnBorderAt(point, &edge) >= 0) {
            m_nMouseMode = MOUSE_OVER_COL_DIVIDE;
            viewport()->setCursor(Qt::SizeHorCursor);
        } else if (m_bAllowRowResize && rowBorderAt(point, &edge) >= 0) {
            m_nMouseMode = MOUSE_OVER_ROW_DIVIDE;
            viewport()->setCursor(Qt::SizeVerCursor);
        }
    }
    if (m_nMouseMode == MOUSE_OVER_COL_DIVIDE) {
        m_nMouseMode = MOUSE_SIZING_COL;
        bool leftEdge = false;
        // The border is looked up again because the mode may come from an earlier point; if none
        // is found, the pressed column is sized. A hit on the left edge of column 4 sizes column
        // 3, unless column 4 has width 0.
        const int border = columnBorderAt(point, &leftEdge);
        m_sizingIndex = border >= 0 ? border : col;
        if (leftEdge && GetColumnWidth(m_sizingIndex) != 0)
            --m_sizingIndex;
        m_resizeLine = point.x;
        Invalidate();
    } else if (m_nMouseMode == MOUSE_OVER_ROW_DIVIDE) {
        m_nMouseMode = MOUSE_SIZING_ROW;
        bool topEdge = false;
        const int border = rowBorderAt(point, &topEdge);
        m_sizingIndex = border >= 0 ? border : row;
        if (topEdge && GetRowHeight(m_sizingIndex) != 0)
            --m_sizingIndex;
        m_resizeLine = point.y;
        Invalidate();
    } else {
        // With Ctrl the present selection is remembered, and SetSelectedRange and SetSelectedRows
        // add the new range to it. Both sets are cleared again after this one step.
        if (ctrl) {
            m_prevSelectedCells = m_selectedCells;
            m_prevSelectedRows = m_selectedRows;
        }
        if (row < m_nFixedRows) {
            OnFixedRowClick(m_pressCell, ctrl, shift);
        } else if (col < m_nFixedCols) {
            OnFixedColumnClick(m_pressCell);
        } else {
            SelectionStep(m_bListMode ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS, row, col);
            // After a press on an ordinary cell, moves inside the grid count as hovering and do
            // not extend the selection. Presses on fixed cells can leave a selecting mode that
            // does.
            m_nMouseMode = MOUSE_NOTHING;
        }
        m_prevSelectedCells.clear();
        m_prevSelectedRows.clear();
        if (IsValidCell(m_focusRow, m_focusCol) && m_focusRow >= m_nFixedRows && m_focusCol >= m_nFixedCols &&
            (m_bEditOnClick || (GetItemState(m_focusRow, m_focusCol) & GVIS_SINGLECLICKEDIT))) {
            // Without the capture flag OnLButtonUp neither stops a timer nor imitates a move,
            // which fits, as the timer is not started on this path.
            m_bCapture = false;
            OnEditCell(m_focusRow, m_focusCol, VK_LBUTTON);
        } else {
            SetTimer(kAutoScrollTimer, UINT(m_nAutoScrollInterval), Qt::PreciseTimer);
        }
    }
    // OnTimer may run before the first move arrives and needs a point from this press.
    m_lastPoint = m_pressPoint;
}

// The mode stays MOUSE_SELECT_ROW after the step, so dragging along the row headers goes on
// extending the selection from the anchor row.
void CGridCtrl::OnFixedColumnClick(CPoint cell)
{
    m_nMouseMode = MOUSE_SELECT_ROW;
    SelectionStep(m_nMouseMode, cell.y, cell.x);
}

// Outside list mode a header selects: the corner everything, other headers their column. In list
// mode it sorts: a plain click makes the column the only key, ascending or with Shift descending,
// and a click on the only key reverses it, whatever Shift says.
void CGridCtrl::OnFixedRowClick(CPoint cell, bool ctrl, bool shift)
{
    if (!m_bListMode) {
        m_nMouseMode = cell.x < m_nFixedCols ? MOUSE_SELECT_ALL : MOUSE_SELECT_COL;
        SelectionStep(m_nMouseMode, cell.y, cell.x);
        return;
    }
    if (!m_bFixedRowClicks || cell.x < m_nFixedCols || (GetColumnFlags(cell.x) & GVCF_NOSORT))
        return;
    ui::WaitCursor wait;
    const bool ascending = !shift;
    std::vector<SortPair> order = m_sortOrder;
    // Ctrl builds up several keys. With columns 1, 3, 5 as the order, Ctrl on 5 reverses it, on 7
    // appends it, and on 3 cuts the order back to 1 and appends 3 afresh.
    if (ctrl) {
        if (order.empty()) {
            order = {{cell.x, ascending}};
        } else if (order.back().column == cell.x) {
            order.back().ascending = !order.back().ascending;
        } else {
            const auto same =
                std::find_if(order.begin(), order.end(), [&](const SortPair &p) { return p.column == cell.x; });
            // If the column is not a key yet, `same` is the end and the erase removes nothing.
            order.erase(same, order.end());
            order.push_back({cell.x, ascending});
        }
    } else if (order.size() == 1 && order.front().column == cell.x) {
        order.front().ascending = !order.front().ascending;
    } else {
        order = {{cell.x, ascending}};
    }
    m_sortOrder = std::move(order);
    ApplySortOrder();
    Invalidate();
}

// The line is only drawn in painting, so repainting everything also removes it from its old place.
void CGridCtrl::moveResizeLine(int to)
{
    m_resizeLine = to;
    Invalidate();
}

// Follows the mouse in the mode the press has set. Without the left button, or with no mode, it
// looks for a border under the mouse and notes it in m_nMouseMode, where OnLButtonDown and
// OnLButtonDblClk find it. Outside the client area only the border drags go on.
void CGridCtrl::OnMouseMove(UINT flags, CPoint point)
{
    const CRect client = ClientRect();
    if (point.x < client.left || point.x >= client.right || point.y < client.top || point.y >= client.bottom) {
        if (m_bCapture && m_nMouseMode != MOUSE_SIZING_COL && m_nMouseMode != MOUSE_SIZING_ROW) {
            m_nMouseMode = MOUSE_PREPARE_DRAG;
            if (m_bAllowDragAndDrop) {
                const CellRange range = GetSelectedCellRange();
                SendMessageToParent(range.minRow, range.minCol, GVN_BEGINDRAG);
            }
        }
        // The point is kept even though it lies outside, because OnTimer tells from it which way
        // to scroll.
        m_lastPoint = point;
        if (m_nMouseMode != MOUSE_SIZING_COL && m_nMouseMode != MOUSE_SIZING_ROW)
            return;
    }
    if (!(flags & MK_LBUTTON) || m_nMouseMode == MOUSE_NOTHING) {
        bool edge = false;
        if (m_bAllowColumnResize && columnBorderAt(point, &edge) >= 0) {
            m_nMouseMode = MOUSE_OVER_COL_DIVIDE;
        } else if (m_bAllowRowResize && rowBorderAt(point, &edge) >= 0) {
            m_nMouseMode = MOUSE_OVER_ROW_DIVIDE;
        } else {
            m_nMouseMode = MOUSE_NOTHING;
            const CPoint cell = HitTestCell(point, false);
            if (m_bTitleTips && cell.x >= 0 && cell.y >= 0)
                ShowTitleTip(cell.y, cell.x);
        }
        // Called directly so that the cursor matches the mode just found.
        OnSetCursor(this, HTCLIENT, WM_MOUSEMOVE);
        m_lastPoint = point;
        return;
    }
    switch (m_nMouseMode) {
    case MOUSE_SELECT_ALL:
    case MOUSE_SELECT_COL:
    case MOUSE_SELECT_ROW:
    case MOUSE_SELECT_CELLS: {
        if (!m_bCapture)
            break;
        const CPoint cell = HitTestCell(point, true);
        if (!IsValidCell(cell.y, cell.x))
            return;
        // Moves within the focus cell need no work. Over a fixed column the focus column is -1, so
        // this test passes on each move, and the comparison in SelectRows stops the repeated
        // selection.
        if (cell.y != m_focusRow || cell.x != m_focusCol) {
            FocusPressedCell(cell);
            SelectionStep(m_nMouseMode, cell.y, cell.x);
        }
        break;
    }
    case MOUSE_SIZING_ROW: {
        // The cursor stays inside the client from the row's top down.
        CRect rect;
        const int top = GetCellRect(m_sizingIndex, 0, rect) ? rect.top : 0;
        moveResizeLine(std::clamp(point.y, top, client.bottom - 1));
        break;
    }
    case MOUSE_SIZING_COL: {
        CRect rect;
        const int left = GetCellRect(0, m_sizingIndex, rect) ? rect.left : 0;
        moveResizeLine(std::clamp(point.x, left, client.right - 1));
        break;
    }
    case MOUSE_PREPARE_EDIT: {
        const CPoint cell = HitTestCell(point, true);
        // Leaving the pressed cell turns the pending edit into a drag, so releasing the button no
        // longer opens the editor.
        if (m_bAllowDragAndDrop && cell != m_pressCell) {
            m_nMouseMode = MOUSE_PREPARE_DRAG;
            const CellRange range = GetSelectedCellRange();
            SendMessageToParent(range.minRow, range.minCol, GVN_BEGINDRAG);
        }
        break;
    }
    case MOUSE_PREPARE_DRAG:
        if (m_bAllowDragAndDrop) {
            const CellRange range = GetSelectedCellRange();
            SendMessageToParent(range.minRow, range.minCol, GVN_BEGINDRAG);
        }
        break;
    default:
        break;
    }
    m_lastPoint = point;
}

// Finishes what the press and the moves have prepared: opens the editor, makes the selection that
// was put off, or applies the new size. The capture flag is dropped first but remembered, because
// the imitated move at the end depends on it.
void CGridCtrl::OnLButtonUp(UINT flags, CPoint point)
{
    ScrollWnd::OnLButtonUp(flags, point);
    const bool captured = m_bCapture;
    if (m_bCapture) {
        m_bCapture = false;
        KillTimer(kAutoScrollTimer);
    }
    const int selectMode = m_bListMode ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
    switch (m_nMouseMode) {
    case MOUSE_PREPARE_EDIT:
        // The second press on a focus cell that cannot be edited selects instead.
        if (IsCellEditable(m_focusRow, m_focusCol))
            OnEditCell(m_focusRow, m_focusCol, VK_LBUTTON);
        else
            SelectionStep(selectMode, m_focusRow, m_focusCol);
        break;
    case MOUSE_PREPARE_DRAG: {
        m_pressCell = HitTestCell(point, true);
        if (!IsValidCell(m_pressCell.y, m_pressCell.x))
            return;
        SelectionStep(selectMode, m_pressCell.y, m_pressCell.x);
        break;
    }
    case MOUSE_SIZING_COL:
    case MOUSE_SIZING_ROW: {
        const bool columns = m_nMouseMode == MOUSE_SIZING_COL;
        // A negative position stands for no line, so paintResizeLine stops drawing it.
        m_resizeLine = -1;
        // A click on a border without any movement must not change the size, not even by the few
        // pixels between the mouse and the true border.
        if (point != m_pressPoint) {
            // The release point is kept inside the client, from the column's left (row's top) on.
            const CRect client = ClientRect();
            CRect rect;
            // With the column's left at 100 and the client's right at 500, a release at 620 is
            // taken as 499 and gives width 399; one at 60 is taken as 100 and gives width 0, which
            // hides the column.
            if (columns && GetCellRect(0, m_sizingIndex, rect))
                SetColumnWidth(m_sizingIndex, std::clamp(point.x, rect.left, client.right - 1) - rect.left);
            else if (!columns && GetCellRect(m_sizingIndex, 0, rect))
                SetRowHeight(m_sizingIndex, std::clamp(point.y, rect.top, client.bottom - 1) - rect.top);
            ApplySizingMode();
            ResetScrollBars();
        }
        Invalidate();
        break;
    }
    default:
        break;
    }
    m_nMouseMode = MOUSE_NOTHING;
    viewport()->setCursor(Qt::ArrowCursor);
    if (IsValidCell(m_pressCell.y, m_pressCell.x)) {
        QWidget *owner = GetOwner() ? GetOwner() : parentWidget();
        // The message is posted, not sent, so the owner deals with it after this method has
        // finished with the grid's state. Without an owner the parent widget gets it.
        if (ui::WndCore *target = ui::WndCore::FromWidget(owner))
            target->PostMessage(WM_COMMAND, GetDlgCtrlID(), LPARAM(GetSafeHwnd()));
    }
    // Giving the mouse back makes the window system report a move where the mouse is, so a
    // border under it is noticed again (a double click on it then sizes).
    if (captured)
        OnMouseMove(flags & ~MK_LBUTTON, point);
}

// Sizes a column or row to its content on a border, and edits the focus cell elsewhere below and
// beside the fixed cells. The mode read here is the one that the release of the first click left
// behind through its imitated move. The parent is told first, whatever was hit.
void CGridCtrl::OnLButtonDblClk(UINT flags, CPoint point)
{
    const CPoint cell = HitTestCell(point, true);
    SendMessageToParent(cell.y, cell.x, GVN_DBLCLICK);
    bool edge = false;
    if (m_nMouseMode == MOUSE_OVER_COL_DIVIDE) {
        int col = columnBorderAt(point, &edge);
        if (col >= 0) {
            // As in the border drag, the left edge belongs to the column before.
            if (edge)
                --col;
            AutoSizeColumn(col);
            Invalidate();
        }
    } else if (m_nMouseMode == MOUSE_OVER_ROW_DIVIDE) {
        int row = rowBorderAt(point, &edge);
        if (row >= 0) {
            if (edge)
                --row;
            AutoSizeRow(row);
            Invalidate();
        }
    } else if (m_nMouseMode == MOUSE_NOTHING && IsValidCell(m_pressCell.y, m_pressCell.x) &&
               m_pressCell.y >= m_nFixedRows && m_pressCell.x >= m_nFixedCols) {
        OnEditCell(m_focusRow, m_focusCol, VK_LBUTTON);
    }
    ScrollWnd::OnLButtonDblClk(flags, point);
}

// Picks the cursor from the mouse mode alone, so the mode has to be up to date before the call.
// Outside the client area it returns false and sets nothing.
bool CGridCtrl::OnSetCursor(QWidget *, UINT hitTest, UINT)
{
    if (hitTest != HTCLIENT)
        return false;
    const Qt::CursorShape shape =
        m_nMouseMode == MOUSE_OVER_ROW_DIVIDE || m_nMouseMode == MOUSE_SIZING_ROW   ? Qt::SizeVerCursor
        : m_nMouseMode == MOUSE_OVER_COL_DIVIDE || m_nMouseMode == MOUSE_SIZING_COL ? Qt::SizeHorCursor
                                                                                    : Qt::ArrowCursor;
    // Setting the cursor only when its shape differs spares the widget a change on each move.
    if (viewport()->cursor().shape() != shape)
        viewport()->setCursor(shape);
    return true;
}

// Scrolls while the button is held beyond an edge: HandleKey moves as an arrow key would, and
// SelectionStep then extends the selection to the cell now at that edge. Both directions are
// handled in one tick, so a point beyond a corner scrolls diagonally.
void CGridCtrl::OnTimer(UINT_PTR id)
{
    if (id != kAutoScrollTimer)
        return;
    // The last point the mouse reported while the grid holds it (moves outside the window come too).
    const CPoint point = m_lastPoint;
    const CRect client = ClientRect();
    if (point.y >= client.bottom) {
        HandleKey(VK_DOWN, 0);
        // The mouse lies outside, so the hit test uses the nearest point on the last pixel row: x
        // = -20 becomes 0.
        const CPoint cell = HitTestCell(CPoint(std::clamp(point.x, 0, client.right - 1), client.bottom - 1), true);
        SelectionStep(m_nMouseMode, cell.y, cell.x);
    } else if (point.y < GetFixedRowsHeight()) {
        HandleKey(VK_UP, 0);
        // The fixed rows' height is the first y below the headers, so the test finds the topmost
        // scrolled row. Resting on the headers already counts as being above the list.
        const CPoint cell = HitTestCell(CPoint(std::clamp(point.x, 0, client.right - 1), GetFixedRowsHeight()), true);
        SelectionStep(m_nMouseMode, cell.y, cell.x);
    }
    // In list mode whole rows are selected, so moving sideways would not change the selection.
    if (m_bListMode)
        return;
    if (point.x >= client.right) {
        HandleKey(VK_RIGHT, 0);
        const CPoint cell = HitTestCell(CPoint(client.right - 1, std::clamp(point.y, 0, client.bottom - 1)), true);
        SelectionStep(m_nMouseMode, cell.y, cell.x);
    } else if (point.x < GetFixedColumnsWidth()) {
        HandleKey(VK_LEFT, 0);
        const CPoint cell =
            HitTestCell(CPoint(GetFixedColumnsWidth(), std::clamp(point.y, 0, client.bottom - 1)), true);
        SelectionStep(m_nMouseMode, cell.y, cell.x);
    }
}

// The focus cell is all the focus changes in the grid's drawing: the default handling, which
// repaints the whole control, is left out, so that an in-place editor taking and giving back the
// focus redraws one cell.
void CGridCtrl::OnSetFocus(QWidget *)
{
    InvalidateCell(m_focusRow, m_focusCol);
}

void CGridCtrl::OnKillFocus(QWidget *)
{
    InvalidateCell(m_focusRow, m_focusCol);
}

void CGridCtrl::OnEnable(bool enabled)
{
    ScrollWnd::OnEnable(enabled);
    Invalidate();
}

void CGridCtrl::paintResizeLine(CDC *dc)
{
    // Both tests are needed: the position is negative when no drag is on, and the mode tells
    // whether the line is vertical or horizontal.
    if (m_resizeLine < 0 || (m_nMouseMode != MOUSE_SIZING_COL && m_nMouseMode != MOUSE_SIZING_ROW))
        return;
    // The inverted two-pixel line across the client, painted over everything else.
    const CRect client = ClientRect();
    // The right and bottom sides of a CRect are exclusive, so + 2 covers the pixels m_resizeLine
    // and m_resizeLine + 1.
    const CRect line = m_nMouseMode == MOUSE_SIZING_COL ? CRect(m_resizeLine, 0, m_resizeLine + 2, client.bottom)
                                                        : CRect(0, m_resizeLine, client.right, m_resizeLine + 2);
    dc->InvertRect(line);
}
