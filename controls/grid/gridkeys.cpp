// CGridCtrl, part 6: the keyboard table, typing to edit, Tab, the scroll bars, the wheel and
// bringing a cell into view.
#include "controls/grid/gridctrl.h"

#include "controls/grid/gridtitletip.h"
#include "controls/keystate.h"
#include "platform/ui/window/keys.h"

#include <QApplication>
#include <QScrollBar>
#include <algorithm>

namespace {

// The code an editor reports for Ctrl+Enter.
constexpr UINT kCtrlEnter = 10;
// One past F1, to match the run of function-key codes.
constexpr UINT VK_F2 = VK_F1 + 1;

} // namespace

// Keyboard ---------------------------------------------------------------------------------------

void CGridCtrl::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    // A false result means the grid did not use the key, so the base class gets it.
    if (!HandleKey(vk, flags))
        ScrollWnd::OnKeyDown(vk, repeat, flags);
}

// Returns true when the key is used up. OnEndEdit also calls this, with flags 0, to replay the key
// that closed an editor, so a key can arrive here without a key-down event. The target cell is
// worked out on local copies, and the focus is set once at the end.
bool CGridCtrl::HandleKey(UINT vk, UINT flags)
{
    // The owner hears of the key before anything else is tested, even a key the grid will not use
    // or one replayed by OnEndEdit.
    NM_GRIDKEY record;
    record.hdr.hwndFrom = this;
    record.hdr.idFrom = GetDlgCtrlID();
    record.hdr.code = GVN_KEYDOWN;
    record.wVKey = WORD(vk);
    record.flags = flags;
    SendToOwner(record.hdr);

    // With single row selection the focus may have a row but no column (col below 0), and the
    // moves below allow for that.
    if (m_focusRow < 0 || (m_focusCol < 0 && !m_bSingleRowSelection))
        return false;
    const bool ctrl = keyDown(VK_CONTROL), shift = keyDown(VK_SHIFT);
    // These shortcuts do not return here. Their keys match no case in the switch further down, so
    // HandleKey still answers false and the base class sees them too.
    if (ctrl) {
        switch (vk) {
        case 'C':
        case VK_INSERT:
            OnEditCopy();
            break;
        case 'A':
            OnEditSelectAll();
            break;
        case 'V':
            OnEditPaste();
            break;
        case 'X':
            OnEditCut();
            break;
        case VK_ADD:
            AutoSizeColumns();
            Invalidate();
            break;
        default:
            break;
        }
    } else if (shift && vk == VK_INSERT) {
        OnEditPaste();
    }

    // Read after the owner and the clipboard commands have run, so that a change they make to the
    // grid's size is counted.
    const int rows = GetRowCount(), cols = GetColumnCount();
    const int firstRow = m_nFixedRows, firstCol = m_nFixedCols;
    // One move of `key` from (row, col); false when the key moves nothing.
    auto move = [&](UINT key, int &row, int &col) -> bool {
        // Changes only the row and col passed in, but the page keys, Ctrl+Home and Ctrl+End also
        // scroll the view as they go.
        switch (key) {
        case VK_TAB:
            if (shift) {
                if (col < 0)
                    col = cols - 1;
                else if (col > firstCol)
                    --col;
                else if (row > firstRow) {
                    // Wraps to the end of the row above: with 1 fixed column and 5 columns,
                    // Shift+Tab at (3, 1) goes to (2, 4).
                    --row;
                    col = cols - 1;
                } else
                    return false;
            } else {
                if (col < 0)
                    col = firstCol;
                else if (col < cols - 1)
                    ++col;
                else if (row < rows - 1) {
                    ++row;
                    col = firstCol;
                } else
                    return false;
            }
            return true;
        case kCtrlEnter:
            if (row >= rows - 1)
                return false;
            ++row;
            col = firstCol;
            return true;
        case VK_PRIOR:
        case VK_NEXT: {
            // The focus moves by as many rows as the top of the view did, so it keeps its place on
            // screen: if the top goes from 10 to 25, row 12 becomes 27. If the view could not
            // move, the focus goes to the first or last row instead.
            const int top = GetFirstScrolledCell().y;
            scrollBy(true, key == VK_PRIOR ? ui::SB_PAGEUP : ui::SB_PAGEDOWN);
            const int moved = GetFirstScrolledCell().y - top;
            if (moved != 0)
                row = std::clamp(row + moved, firstRow, rows - 1);
            else
                row = key == VK_PRIOR ? firstRow : rows - 1;
            return true;
        }
        case VK_END:
            if (ctrl) {
                scrollBy(true, ui::SB_BOTTOM);
                int last = rows - 1;
                // Hidden rows at the bottom are passed over here, because the loop that follows
                // repeats End as Right, which never changes the row.
                while (last > firstRow && GetRowHeight(last) == 0)
                    --last;
                row = std::max(last, firstRow);
            } else {
                col = cols - 1;
            }
            return true;
        case VK_HOME:
            if (ctrl) {
                scrollBy(true, ui::SB_TOP);
                row = firstRow;
            } else {
                col = firstCol;
            }
            return true;
        case VK_LEFT:
            if (col < 0)
                col = cols - 1;
            else if (col > firstCol)
                --col;
            else
                return false;
            return true;
        case VK_RIGHT:
            if (col < 0)
                col = firstCol;
            else if (col < cols - 1)
                ++col;
            else
                return false;
            return true;
        case VK_UP:
            if (row <= firstRow)
                return false;
            --row;
            return true;
        case VK_DOWN:
            if (row >= rows - 1)
                return false;
            ++row;
            return true;
        default:
            return false;
        }
    };

    switch (vk) {
    case VK_F2:
        // VK_SPACE makes OnEditCell treat F2 like a click, so it flips a check box and opens a
        // list.
        OnEditCell(m_focusRow, m_focusCol, VK_SPACE);
        return true;
    case VK_TAB:
    case kCtrlEnter:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        break;
    default:
        return false;
    }
    // Copies, so that cells passed over on the way never receive the focus.
    int row = m_focusRow, col = m_focusCol;
    if (!move(vk, row, col))
        return vk != VK_TAB; // Tab at the very last cell: the default handling
    // Hidden rows and columns are passed over; Home and Ctrl+Enter go on as Left, End as Right.
    const UINT repeatKey = vk == VK_HOME || vk == kCtrlEnter ? VK_LEFT : vk == VK_END ? VK_RIGHT : vk;
    while ((row >= 0 && GetRowHeight(row) == 0) || (col >= 0 && GetColumnWidth(col) == 0)) {
        // The comparison is needed because Page Up and Page Down report a move even when the row
        // stays the same; without it a hidden first or last row would loop forever.
        const int fromRow = row, fromCol = col;
        if (!move(repeatKey, row, col) || (row == fromRow && col == fromCol))
            break;
    }
    if (row == m_focusRow && col == m_focusCol)
        return true;
    SetFocusCell(row, col);
    if (m_nMouseMode == MOUSE_NOTHING) {
        m_prevSelectedCells.clear();
        m_prevSelectedRows.clear();
        // Without Shift the selection starts again at the new cell. With Shift the start stays put
        // and the selection stretches from it: from (2, 2), Shift+Down selects to (3, 2).
        // Shift+Tab only means backwards, so it does not stretch.
        if (!shift || vk == VK_TAB) {
            m_selStartRow = row;
            m_selStartCol = col;
        }
        SelectionStep(m_bListMode ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS, row, col);
        // A mouse mode left set here would keep the next key from selecting and OnChar from
        // opening an editor.
        m_nMouseMode = MOUSE_NOTHING;
    }
    EnsureVisible(row, col);
    return true;
}

void CGridCtrl::OnChar(UINT ch, UINT repeat, UINT flags)
{
    // The typed character becomes the editor's start code, so a space acts like F2, and '+' or '-'
    // opens or closes an expand cell. When Tab moves between cells its character is left out, or
    // it would open an editor as well.
    if (!keyDown(VK_CONTROL) && m_nMouseMode == MOUSE_NOTHING && m_bEditByTyping && !(m_bTabMoves && ch == VK_TAB))
        OnEditCell(m_focusRow, m_focusCol, ch);
    ScrollWnd::OnChar(ch, repeat, flags);
}

// True tells Qt the focus change is dealt with, so the focus stays on the grid.
bool CGridCtrl::focusNextPrevChild(bool next)
{
    // The grid wants Tab (its keyboard table moves between cells) unless Ctrl is held.
    if (m_bTabMoves && !keyDown(VK_CONTROL))
        return true;
    return ScrollWnd::focusNextPrevChild(next);
}

// Scroll bars ------------------------------------------------------------------------------------

void CGridCtrl::scrollBy(bool vertical, UINT code)
{
    // Keys, scroll bars and EnsureVisible all scroll through here. Positions are in pixels, while
    // the line steps are sized by the row or column they pass.
    const int bar = vertical ? ui::SB_VERT : ui::SB_HORZ;
    ui::SCROLLINFO info;
    if (!GetScrollInfo(bar, info))
        info = ui::SCROLLINFO();
    const int p = info.nPos;
    // The highest position that still fills a page: a range of 0 to 999 with a page of 200 gives
    // 999 - 199 = 800. It never falls below nMin.
    const int last = std::max(info.nMin, info.nMax - std::max(int(info.nPage) - 1, 0));
    const CRect client = ClientRect();
    const int fixed = vertical ? GetFixedRowsHeight() : GetFixedColumnsWidth();
    const int firstIndex = vertical ? m_nFixedRows : m_nFixedCols;
    const CPoint firstCell = GetFirstScrolledCell();
    const int top = vertical ? firstCell.y : firstCell.x;
    auto extent = [&](int i) { return vertical ? GetRowHeight(i) : GetColumnWidth(i); };
    auto repaintArea = [&] {
        const CRect area =
            vertical ? CRect(0, fixed, client.right, client.bottom) : CRect(fixed, 0, client.right, client.bottom);
        if (m_bAllowDraw)
            InvalidateRect(&area);
    };
    switch (code) {
    case ui::SB_LINEUP:
        if (p > 0 && top > firstIndex) {
            // Hidden rows have no height, so stopping at one would scroll nothing. If row 11 is
            // hidden and row 10 is 20 pixels high, a step up from row 12 moves by 20.
            int i = top - 1;
            if (vertical)
                while (i > firstIndex && extent(i) == 0)
                    --i;
            const int h = extent(i);
            const int now = std::max(0, p - h);
            SetScrollPos(bar, now);
            scrollContents(vertical, p - now);
        }
        break;
    case ui::SB_LINEDOWN:
        if (p < last) {
            const int h = extent(top);
            SetScrollPos(bar, p + h);
            // The position is read back so that the drawn cells shift by what the bar really took,
            // not by what was asked.
            const int now = GetScrollPos(bar);
            scrollContents(vertical, p - now);
        }
        break;
    case ui::SB_PAGEUP:
        if (p >= 1) {
            // Fixed rows or columns do not scroll, so they are not part of the page: 400 pixels
            // with 25 fixed give a page of 375.
            const int page = (vertical ? client.Height() : client.Width()) - fixed;
            SetScrollPos(bar, std::max(0, p - page));
            repaintArea();
        }
        break;
    case ui::SB_PAGEDOWN:
        if (p < last) {
            const int page = (vertical ? client.Height() : client.Width()) - fixed;
            SetScrollPos(bar, std::min(last, p + page));
            repaintArea();
        }
        break;
    case ui::SB_TOP:
        if (p != 0) {
            SetScrollPos(bar, 0);
            Invalidate();
        }
        break;
    case ui::SB_BOTTOM:
        if (p != last) {
            SetScrollPos(bar, last);
            Invalidate();
        }
        break;
    case ui::SB_THUMBTRACK:
    case ui::SB_THUMBPOSITION: {
        SetScrollPos(bar, info.nTrackPos);
        // A drag that stays within the same first cell repaints nothing.
        if (GetFirstScrolledCell() != firstCell)
            repaintArea();
        break;
    }
    default:
        break;
    }
}

// Moves the pixels already drawn and leaves Qt to paint the strip uncovered. A positive delta
// moves them down or right. The fixed cells lie outside the scrolled rectangle and stay where they
// are.
void CGridCtrl::scrollContents(bool vertical, int delta)
{
    // With drawing off nothing may shift; EnsureVisible relies on this and makes one combined
    // shift at its end.
    if (!m_bAllowDraw || delta == 0)
        return;
    const CRect client = ClientRect();
    if (vertical) {
        const int fixed = GetFixedRowsHeight();
        viewport()->scroll(0, delta, QRect(0, fixed, client.Width(), client.Height() - fixed));
    } else {
        const int fixed = GetFixedColumnsWidth();
        viewport()->scroll(delta, 0, QRect(fixed, 0, client.Width() - fixed, client.Height()));
    }
}

void CGridCtrl::OnVScroll(UINT code, UINT, QScrollBar *)
{
    // An editor holding the focus is closed before the cells move, so that it is not left over the
    // wrong cell. EndEditing does nothing if the focus is elsewhere.
    if (!hasFocus() && !viewport()->hasFocus())
        EndEditing();
    if (m_titleTip)
        m_titleTip->Hide();
    scrollBy(true, code);
}

void CGridCtrl::OnHScroll(UINT code, UINT, QScrollBar *)
{
    if (!hasFocus() && !viewport()->hasFocus())
        EndEditing();
    if (m_titleTip)
        m_titleTip->Hide();
    scrollBy(false, code);
    ResetScrollBars();
}

bool CGridCtrl::OnMouseWheel(UINT, short delta, CPoint)
{
    // The system setting for scrolling a page at a time. A notch is 120, so a delta of -240 posts
    // two page-downs.
    if (m_nWheelLines == UINT(-1)) {
        const int notches = std::abs(delta) / 120;
        for (int i = 0; i < notches; ++i)
            PostMessage(WM_VSCROLL, delta > 0 ? ui::SB_PAGEUP : ui::SB_PAGEDOWN);
    } else {
        // With 3 lines per notch, a delta of -240 gives -6, which posts six line-downs.
        const int lines = int(delta) * int(m_nWheelLines) / 120;
        for (int i = 0; i < std::abs(lines); ++i)
            PostMessage(WM_VSCROLL, lines > 0 ? ui::SB_LINEUP : ui::SB_LINEDOWN);
    }
    // Handled: the scroll bar must not also move itself by the wheel.
    return true;
}

// Bringing a cell into view ----------------------------------------------------------------------

void CGridCtrl::EnsureVisible(int row, int col)
{
    // Drawing is off while the loop steps, so scrollBy changes only the positions and the user
    // sees one move, not many.
    const bool wasOn = m_bAllowDraw;
    m_bAllowDraw = false;
    const int wasVert = GetScrollPos(ui::SB_VERT), wasHorz = GetScrollPos(ui::SB_HORZ);
    const int rightColumn = col, belowRow = row;
    for (;;) {
        if (IsCellVisible(row, col) || !IsValidCell(row, col))
            break;
        // Each pass scrolls at most one line each way, towards the cell. A pass that leaves the
        // visible range as it was ends the loop, since further steps would get no nearer. Fixed
        // rows and columns cause no scrolling.
        const CellRange before = GetVisibleRange();
        if (col >= m_nFixedCols && rightColumn > before.maxCol)
            scrollBy(false, ui::SB_LINEDOWN);
        else if (col >= m_nFixedCols && col < before.minCol)
            scrollBy(false, ui::SB_LINEUP);
        if (row >= m_nFixedRows && belowRow > before.maxRow)
            scrollBy(true, ui::SB_LINEDOWN);
        else if (row >= m_nFixedRows && row < before.minRow)
            scrollBy(true, ui::SB_LINEUP);
        const CellRange after = GetVisibleRange();
        if (after.minRow == before.minRow && after.minCol == before.minCol && after.maxRow == before.maxRow &&
            after.maxCol == before.maxCol)
            break;
    }
    CRect rect;
    const CRect client = ClientRect();
    // The cell may still be cut off at the right or bottom edge; one more line each way brings in
    // more of it.
    if (GetCellRect(row, col, rect)) {
        if (col >= m_nFixedCols && rect.right > client.right)
            scrollBy(false, ui::SB_LINEDOWN);
        if (row >= m_nFixedRows && rect.bottom > client.bottom)
            scrollBy(true, ui::SB_LINEDOWN);
    }
    // Must come before the shift below, because scrollContents does nothing while drawing is off.
    m_bAllowDraw = wasOn;
    // A cell already in view leaves the grid as it was drawn; else the drawn cells move with the
    // scroll, as a scroll-bar line does, and only the cells uncovered are painted.
    if (wasOn && (GetScrollPos(ui::SB_VERT) != wasVert || GetScrollPos(ui::SB_HORZ) != wasHorz)) {
        // Old position minus new: going from 100 to 160 shifts the cells by -60, that is, up.
        scrollContents(true, wasVert - GetScrollPos(ui::SB_VERT));
        scrollContents(false, wasHorz - GetScrollPos(ui::SB_HORZ));
        ResetScrollBars();
    }
}
