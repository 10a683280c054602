// CGridCtrl, part 2: row and column counts, insertion, deletion, swapping, sizes, sizing modes,
// the font and its metrics, drawing suspension.
#include "controls/grid/gridctrl.h"

#include "platform/ui/dialogs/dialogunits.h"

#include <algorithm>

// Carries focus and both generations of selection over to new row numbers. The map takes an old
// index and returns the new one, or a negative number for a row that goes away. The rows
// themselves are not touched, so the caller has to move them to match.
void CGridCtrl::RemapRows(const std::function<int(int)> &map)
{
    rowsChanged();
    auto remapCells = [&](std::set<std::pair<int, int>> &cells) {
        // Built as a new set because the row is part of the ordering key and can't be changed in
        // place.
        std::set<std::pair<int, int>> moved;
        for (const auto &pair : cells)
            if (const int row = map(pair.first); row >= 0)
                moved.insert({row, pair.second});
        cells.swap(moved);
    };
    auto remapRows = [&](std::set<int> &rows) {
        std::set<int> moved;
        for (int r : rows)
            if (const int row = map(r); row >= 0)
                moved.insert(row);
        rows.swap(moved);
    };
    remapCells(m_selectedCells);
    remapCells(m_prevSelectedCells);
    remapRows(m_selectedRows);
    remapRows(m_prevSelectedRows);
    if (m_focusRow >= 0) {
        m_focusRow = map(m_focusRow);
        // Row and column of the focus are valid together or both -1.
        if (m_focusRow < 0)
            m_focusCol = -1;
    }
}

// While drawing is off nothing is noted for later; whoever turns it on again has to ask for the
// repaint and the scroll bars.
void CGridCtrl::RedrawIfOn()
{
    if (!m_bAllowDraw)
        return;
    ResetScrollBars();
    Invalidate();
}

// The new-entry row is stored as the last element of m_rows: with five real rows and that row
// shown the result is 5 or 6.
int CGridCtrl::GetRowCount(bool includeNewRow) const
{
    const int rows = int(m_rows.size());
    return m_bNewRow && !includeNewRow ? rows - 1 : rows;
}

// The argument counts real rows; the new-entry row, if shown, is added on top. Fixed rows are cut
// back when the grid gets shorter than their number.
BOOL CGridCtrl::SetRowCount(int rows)
{
    if (rows < 0)
        return FALSE;
    const int target = rows + (m_bNewRow ? 1 : 0);
    const int current = int(m_rows.size());
    if (target == current)
        return TRUE;
    m_nFixedRows = std::min(m_nFixedRows, target);
    if (m_focusRow >= target)
        m_focusRow = m_focusCol = -1;
    if (target < current) {
        // The cells are destroyed and the selection remapped while the old rows still exist; only
        // then is the array cut.
        for (int row = target; row < current; ++row)
            DestroyRowCells(row);
        RemapRows([target](int row) { return row < target ? row : -1; });
        m_rows.resize(size_t(target));
    } else {
        m_rows.resize(size_t(target));
        for (int row = current; row < target; ++row)
            MakeRow(row);
    }
    RedrawIfOn();
    return TRUE;
}

// Keeps each row with exactly one cell per column. Whatever names a column that goes, such as the
// focus, a sort key or the stretch column, is dropped or switched off first.
BOOL CGridCtrl::SetColumnCount(int cols)
{
    if (cols < 0)
        return FALSE;
    const int current = GetColumnCount();
    if (cols == current)
        return TRUE;
    m_nFixedCols = std::min(m_nFixedCols, cols);
    if (m_focusCol >= cols)
        m_focusRow = m_focusCol = -1;
    m_sortOrder.erase(std::remove_if(m_sortOrder.begin(), m_sortOrder.end(),
                                     [cols](const SortPair &pair) { return pair.column >= cols; }),
                      m_sortOrder.end());
    if (cols < current) {
        if (m_nSizingMode == 1 && m_nStretchColumn >= cols)
            m_nSizingMode = 0;
        // Cells are destroyed while their column's record still exists, and below new records are
        // made before the cells that belong to them.
        for (int row = 0; row < int(m_rows.size()); ++row)
            for (int col = cols; col < current; ++col)
                DestroyCell(m_rows[size_t(row)].cells[size_t(col)], row, col);
    }
    m_columns.resize(size_t(cols));
    for (int col = current; col < cols; ++col)
        m_columns[size_t(col)].width = m_nDefColWidth;
    for (int row = 0; row < int(m_rows.size()); ++row) {
        std::vector<CGridCell> &cells = m_rows[size_t(row)].cells;
        cells.resize(size_t(cols));
        for (int col = current; col < cols; ++col)
            CreateCell(cells[size_t(col)], row, col);
    }
    // Comes last, as the widths are shared out among the final set of columns.
    ApplySizingMode();
    RedrawIfOn();
    return TRUE;
}

BOOL CGridCtrl::SetFixedRowCount(int rows)
{
    if (rows < 0)
        return FALSE;
    // SetRowCount takes real rows, so the new-entry row is taken off: for 4 fixed rows with that
    // row shown it is asked for 3, and the array ends up with 4.
    if (rows > GetRowCount() && !SetRowCount(rows - (m_bNewRow ? 1 : 0)))
        return FALSE;
    // The focus may not rest on a fixed cell, so it is dropped if its row has become fixed.
    if (m_focusRow >= 0 && m_focusRow < rows)
        m_focusRow = m_focusCol = -1;
    m_nFixedRows = rows;
    RedrawIfOn();
    return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int cols)
{
    if (cols < 0)
        return FALSE;
    if (cols > GetColumnCount() && !SetColumnCount(cols))
        return FALSE;
    if (m_focusCol >= 0 && m_focusCol < cols)
        m_focusRow = m_focusCol = -1;
    m_nFixedCols = cols;
    RedrawIfOn();
    return TRUE;
}

BOOL CGridCtrl::ShowNewRow(bool show)
{
    if (show == m_bNewRow)
        return TRUE;
    // Must be read before the flag changes, as GetRowCount depends on it. With five real rows
    // SetRowCount then brings the array to six when the row is shown and back to five when it is
    // hidden.
    const int realRows = GetRowCount(false);
    m_bNewRow = show;
    // The count of real rows stays; the empty last row comes or goes.
    return SetRowCount(realRows);
}

// Returns the index of the row made, or -1 for an index out of range. An index of -1 appends after
// the last real row, which is still above the new-entry row: with five real rows the new one is 5
// and the entry row moves to 6.
int CGridCtrl::InsertRow(const char16_t *heading, int index)
{
    const int realRows = GetRowCount(false);
    if (index == -1)
        index = realRows;
    if (index < 0 || index > realRows)
        return -1;
    // The heading goes into column 0, so there has to be one.
    if (m_columns.empty())
        SetColumnCount(1);
    // Focus and selection at or below the index move down by one with their rows; the new row
    // itself starts unselected.
    RemapRows([index](int row) { return row >= index ? row + 1 : row; });
    m_rows.insert(m_rows.begin() + index, Row());
    MakeRow(index);
    SetItemText(index, 0, heading);
    RedrawIfOn();
    return index;
}

// Takes real rows only; the new-entry row is refused. Deleting a fixed row also lowers the number
// of fixed rows, so that no body row becomes fixed in its place.
BOOL CGridCtrl::DeleteRow(int row)
{
    if (row < 0 || row >= GetRowCount(false))
        return FALSE;
    // Editing ends while the row numbers still hold.
    EndEditing();
    DestroyRowCells(row);
    m_rows.erase(m_rows.begin() + row);
    if (row < m_nFixedRows)
        --m_nFixedRows;
    // Deleting row 2 drops what refers to 2, turns 3 into 2 and leaves 1 alone.
    RemapRows([row](int r) { return r == row ? -1 : r > row ? r - 1 : r; });
    RedrawIfOn();
    return TRUE;
}

// Sets a row up from scratch with the default height, no data and newly created cells. It doesn't
// destroy cells already there, so a row in use needs DestroyRowCells first.
void CGridCtrl::MakeRow(int row)
{
    Row &r = m_rows[size_t(row)];
    r.height = m_nDefRowHeight;
    rowsChanged();
    r.data.clear();
    r.cells.resize(m_columns.size());
    for (int col = 0; col < int(m_columns.size()); ++col)
        CreateCell(r.cells[size_t(col)], row, col);
}

// Ends editing and clears selection and focus ahead of a bulk change. The state bits are taken off
// the cells first, while the sets and the focus position still say which cells carry them.
void CGridCtrl::ForgetNonFixedRows()
{
    EndEditing();
    for (const auto &cell : m_selectedCells)
        m_rows[size_t(cell.first)].cells[size_t(cell.second)].state &= ~GVIS_SELECTED;
    if (CGridCell *focus = GetCell(m_focusRow, m_focusCol))
        focus->state &= ~GVIS_FOCUSED;
    m_selectedCells.clear();
    m_selectedRows.clear();
    m_focusRow = m_focusCol = -1;
}

// Replaces the rows below the fixed ones, keeping the row slots already there instead of deleting
// and inserting each in turn. The new-entry row stays at the end. The fill function must not add
// or remove rows, since the bounds are worked out beforehand.
void CGridCtrl::RefillNonFixedRows(int rows, const std::function<void(int row)> &fill)
{
    ForgetNonFixedRows();
    const bool wasOn = m_bAllowDraw;
    m_bAllowDraw = false;
    // Used on both ways out, so that an error in fill doesn't leave the grid with drawing off.
    const auto restoreDrawing = [this, wasOn] {
        m_bAllowDraw = wasOn;
        SetScrollPos(ui::SB_VERT, 0);
        RedrawIfOn();
    };
    const int first = m_nFixedRows;
    const int end = first + std::max(rows, 0);
    const int oldEnd = std::max(GetRowCount(false), first);
    // Surplus rows go from the end: with one fixed row and five others, a refill with three has
    // end 4 and deletes rows 5 and 4.
    for (int row = oldEnd - 1; row >= end; --row)
        DeleteRow(row);
    const int kept = std::min(oldEnd, end);
    // Rows added hold plain cells until they are made in turn.
    m_rows.insert(m_rows.begin() + kept, size_t(end - kept), Row());
    rowsChanged();
    for (int row = kept; row < end; ++row)
        m_rows[size_t(row)].cells.resize(m_columns.size());
    // Declared outside the try block so that the handler knows how far the filling got.
    int row = first;
    try {
        for (; row < end; ++row) {
            // Only reused rows have created cells to destroy; the added ones hold plain cells.
            if (row < kept)
                DestroyRowCells(row);
            MakeRow(row);
            fill(row);
        }
    } catch (...) {
        // Rows after the failing one hold old or unmade contents and are deleted. The failing row
        // stays with whatever fill had put in it, and the error goes on to the caller.
        for (int rest = end - 1; rest > row; --rest)
            DeleteRow(rest);
        restoreDrawing();
        throw;
    }
    restoreDrawing();
}

void CGridCtrl::DeleteNonFixedRows()
{
    ForgetNonFixedRows();
    const bool wasOn = m_bAllowDraw;
    m_bAllowDraw = false;
    // Going backwards means that no remaining real row has to move, and the indices still to be
    // visited stay valid.
    for (int row = GetRowCount(false) - 1; row >= m_nFixedRows; --row)
        DeleteRow(row);
    m_bAllowDraw = wasOn;
    SetScrollPos(ui::SB_VERT, 0);
    RedrawIfOn();
}

// Empties the grid of columns as well as rows, so column types, widths and the sort order go too
// and have to be set up again. The font and the default sizes stay.
void CGridCtrl::DeleteAllItems()
{
    m_nSizingMode = 0;
    EndEditing();
    m_selectedCells.clear();
    m_prevSelectedCells.clear();
    m_selectedRows.clear();
    m_prevSelectedRows.clear();
    m_focusRow = m_focusCol = m_selStartRow = m_selStartCol = -1;
    for (Row &r : m_rows)
        r.data.clear();
    m_columns.clear();
    for (int row = 0; row < int(m_rows.size()); ++row)
        DestroyRowCells(row);
    m_rows.clear();
    rowsChanged();
    // No rows are left, so there is no new-entry row either.
    m_bNewRow = false;
    m_nFixedRows = m_nFixedCols = 0;
    m_sortOrder.clear();
    SetScrollPos(ui::SB_VERT, 0);
    SetScrollPos(ui::SB_HORZ, 0);
    RedrawIfOn();
}

// The range covers the whole array, fixed rows and the new-entry row included. Selection and focus
// go with the contents, not with the position.
BOOL CGridCtrl::SwapRows(int a, int b)
{
    if (a < 0 || b < 0 || a >= int(m_rows.size()) || b >= int(m_rows.size()))
        return FALSE;
    if (a == b)
        return TRUE;
    std::swap(m_rows[size_t(a)], m_rows[size_t(b)]);
    RemapRows([a, b](int r) { return r == a ? b : r == b ? a : r; });
    if (m_bAllowDraw)
        Invalidate();
    return TRUE;
}

BOOL CGridCtrl::SwapColumns(int a, int b)
{
    if (a < 0 || b < 0 || a >= GetColumnCount() || b >= GetColumnCount())
        return FALSE;
    if (a == b)
        return TRUE;
    for (int row = 0; row < GetRowCount(false); ++row)
        std::swap(m_rows[size_t(row)].cells[size_t(a)], m_rows[size_t(row)].cells[size_t(b)]);
    std::swap(m_columns[size_t(a)], m_columns[size_t(b)]);
    // Swapping is its own inverse, so one function serves for the old and the new number;
    // RemapRows can't help here, as it changes rows only.
    auto swapped = [a, b](int c) { return c == a ? b : c == b ? a : c; };
    for (auto *cells : {&m_selectedCells, &m_prevSelectedCells}) {
        std::set<std::pair<int, int>> moved;
        for (const auto &pair : *cells)
            moved.insert({pair.first, swapped(pair.second)});
        cells->swap(moved);
    }
    if (m_focusCol >= 0)
        m_focusCol = swapped(m_focusCol);
    if (m_bAllowDraw)
        Invalidate();
    return TRUE;
}

// Returns -1 for a row out of range, so callers that add up heights must keep to valid rows.
int CGridCtrl::GetRowHeight(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].height : -1;
}

BOOL CGridCtrl::SetRowHeight(int row, int height)
{
    if (row < 0 || row >= int(m_rows.size()) || height < 0)
        return FALSE;
    m_rows[size_t(row)].height = height;
    // Needed wherever a height changes, not just the number of rows, as in MakeRow and
    // AutoSizeRow.
    rowsChanged();
    RedrawIfOn();
    return TRUE;
}

int CGridCtrl::GetColumnWidth(int col) const
{
    return col >= 0 && col < GetColumnCount() ? m_columns[size_t(col)].width : -1;
}

// Doesn't share out the space again, so while a stretch mode is on ApplySizingMode can replace
// this width the next time it runs.
BOOL CGridCtrl::SetColumnWidth(int col, int width)
{
    if (col < 0 || col >= GetColumnCount() || width < 0)
        return FALSE;
    m_columns[size_t(col)].width = width;
    RedrawIfOn();
    return TRUE;
}

namespace {
// A context to measure texts in, without a window.
struct MeasureDC : CDC {
    MeasureDC() { CreateCompatibleDC(nullptr); }
};
} // namespace

// Takes the widest cell over all rows, fixed ones included, with minWidth as the floor, and adds
// 2: a minimum of 40 and a widest cell of 55 give 57.
BOOL CGridCtrl::AutoSizeColumn(int col, int minWidth)
{
    if (col < 0 || col >= GetColumnCount())
        return FALSE;
    MeasureDC dc;
    int width = minWidth;
    for (int row = 0; row < int(m_rows.size()); ++row)
        width = std::max(width, GetCellExtent(row, col, &dc).cx);
    m_columns[size_t(col)].width = width + 2;
    RedrawIfOn();
    return TRUE;
}

void CGridCtrl::AutoSizeColumns()
{
    // With drawing off each column's own RedrawIfOn does nothing, so the grid is refreshed once at
    // the end.
    const bool wasOn = m_bAllowDraw;
    m_bAllowDraw = false;
    for (int col = 0; col < GetColumnCount(); ++col)
        AutoSizeColumn(col);
    m_bAllowDraw = wasOn;
    RedrawIfOn();
}

BOOL CGridCtrl::AutoSizeRow(int row, int minHeight)
{
    if (row < 0 || row >= int(m_rows.size()))
        return FALSE;
    MeasureDC dc;
    int height = minHeight;
    for (int col = 0; col < GetColumnCount(); ++col)
        height = std::max(height, GetCellExtent(row, col, &dc).cy);
    m_rows[size_t(row)].height = height + 2;
    rowsChanged();
    RedrawIfOn();
    return TRUE;
}

// Here -1 stands for the last column; in a grid without columns it stays -1 and the call fails.
BOOL CGridCtrl::SetStretchColumn(int col)
{
    if (col == -1)
        col = GetColumnCount() - 1;
    if (col < 0 || col >= GetColumnCount())
        return FALSE;
    m_nStretchColumn = col;
    m_nSizingMode = 1;
    ApplySizingMode();
    RedrawIfOn();
    return TRUE;
}

void CGridCtrl::SetStretchAllColumns()
{
    // The present widths are kept as weights, apart from the widths that get recalculated, so the
    // proportions don't drift through rounding as the window is resized again and again.
    for (int col = m_nFixedCols; col < GetColumnCount(); ++col)
        m_columns[size_t(col)].weight = m_columns[size_t(col)].width;
    m_nSizingMode = 2;
    ApplySizingMode();
    RedrawIfOn();
}

// Mode 0 leaves the widths alone, mode 1 gives one column the space the others leave, and any
// other mode shares it among the non-fixed columns by weight.
void CGridCtrl::ApplySizingMode()
{
    if (m_nSizingMode == 0)
        return;
    int space = ClientRect().Width() - GetFixedColumnsWidth();
    if (m_nSizingMode == 1) {
        if (m_nStretchColumn < 0 || m_nStretchColumn >= GetColumnCount())
            return;
        for (int col = m_nFixedCols; col < GetColumnCount(); ++col)
            if (col != m_nStretchColumn)
                space -= m_columns[size_t(col)].width;
        // With 500 units of client width, 50 of them fixed and other columns of 100 and 150, the
        // stretch column gets 200. If nothing is left it keeps the width it had.
        if (space > 0)
            m_columns[size_t(m_nStretchColumn)].width = space;
    } else {
        long long total = 0;
        for (int col = m_nFixedCols; col < GetColumnCount(); ++col)
            total += m_columns[size_t(col)].weight;
        for (int col = m_nFixedCols; col < GetColumnCount(); ++col) {
            Column &column = m_columns[size_t(col)];
            if (total > 0) {
                // Each share is taken from the space and weight still left, so rounding leaves no
                // gap: 100 over three equal weights gives 33, then 67 / 2 = 33, then 34. The
                // product is worked out in 64 bits.
                column.width = int(space * (long long)column.weight / total);
                total -= column.weight;
                space -= column.width;
            } else {
                // Reached when no weight is left. If all weights are zero the first column takes
                // all the space and the rest get 0.
                column.width = space;
                space = 0;
            }
        }
    }
    if (m_bAllowDraw)
        ResetScrollBars();
}

// This is a plain flag, not a count, so nested callers must put back the state they found, as
// GridRedrawOff does. The repaint comes only on the change from off to on, but the scroll bars are
// reset whenever drawing is allowed and the caller asks for it.
void CGridCtrl::SetRedraw(bool allow, bool resetScrollBars)
{
    const bool wasOff = !m_bAllowDraw;
    m_bAllowDraw = allow;
    if (allow && wasOff)
        Invalidate();
    if (allow && resetScrollBars)
        ResetScrollBars();
}

// Every existing cell gets the new font, so fonts set on single cells are lost. Only the default
// sizes are worked out anew; existing rows and columns keep theirs.
void CGridCtrl::SetFont(const LOGFONT &font, bool redraw)
{
    m_logFont = font;
    m_gridFont = FontIndex(font);
    for (Row &r : m_rows)
        for (CGridCell &cell : r.cells)
            cell.font = m_gridFont;
    ResetMetrics();
    if (redraw && m_bAllowDraw)
        Invalidate();
}

void CGridCtrl::ResetMetrics()
{
    MeasureDC dc;
    CFont font;
    font.CreateFontIndirect(&m_logFont);
    dc.SelectObject(&font);
    TEXTMETRICW metrics;
    dc.GetTextMetrics(&metrics);
    m_nMargin = dc.GetTextExtent(CString(" ")).cx;
    // A font height of 16 with no external leading and a base unit of 16 gives 16 + 0 + 48 / 8 =
    // 22. MakeRow uses this for rows made from now on.
    m_nDefRowHeight = metrics.tmHeight + metrics.tmExternalLeading + ui::DialogUnits::Standard().BaseY() * 3 / 8;
    m_nDefColWidth = 16 * metrics.tmAveCharWidth + 2 * m_nMargin;
}

void CGridCtrl::OnSize(UINT type, int cx, int cy)
{
    // Resetting the scroll bars can change the client area and so bring on another size message
    // from inside this one; the flag stops that recursion.
    if (m_inSize)
        return;
    m_inSize = true;
    EndEditing();
    ScrollWnd::OnSize(type, cx, cy);
    // Comes before the sizing so that the client width shared out already reflects the scroll
    // bars; ApplySizingMode resets them again for the new widths.
    ResetScrollBars();
    ApplySizingMode();
    m_inSize = false;
}
