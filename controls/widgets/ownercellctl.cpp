/*
 * Runs a control that shows a list of cells in a grid of columns and rows, one page at a time from
 * m_top. The cells stand in m_cells in display order; m_ids maps lasting ids to indexes and
 * m_marks maps marked indexes to marking numbers, so code that moves cells has to renumber both
 * maps. Input arrives in the Ctl methods and goes to the owner if there is one, otherwise to the
 * control's own hooks, which the owner's defaults call as well. Changes invalidate cells and
 * refresh the scroll bars, unless m_redraw is off for a batch.
 */
#include "controls/widgets/ownercellctl.h"

#include "foundation/errors/errorreport.h"
#include "foundation/events/events.h"
#include "foundation/errors/myexception.h"
#include "platform/graphics/dc.h"
#include "platform/ui/window/keys.h"

#include <QFrame>
#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace {

// Right and bottom edges are outside, so a point on the edge shared by two neighbouring cells
// belongs to just one of them.
bool contains(const CRect &r, CPoint p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

CRect intersect(const CRect &a, const CRect &b)
{
    const CRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom));
    return r.IsRectEmpty() ? CRect() : r;
}

// The line comes from the caller, so the exception points to the check that failed. Being
// noreturn, it can also end GetCell, which has no value to return there.
[[noreturn]] void raiseInvalidArg(int line)
{
    throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, line);
}

} // namespace

// With a null owner the control's own hooks do the drawing, input and notifications. `columns` and
// `rows` are used as divisors, so neither may be 0.
COwnerCellCtl::COwnerCellCtl(int columns, int rows, UINT style, COwnerCellCtlOwner *owner)
    : ownerctl::Control<ui::ScrollWnd>(owner), m_cellOwner(owner), m_columns(columns), m_rows(rows), m_cellStyle(style)
{
    setFrameStyle(QFrame::NoFrame);
}

COwnerCellCtl::~COwnerCellCtl() = default;

// ---- Reading ----

int COwnerCellCtl::ResolveIndex(const CELLREF &ref) const
{
    // An index is handed back unchecked, so callers test the range themselves or go through
    // checkedIndex. An id not in m_ids gives -1.
    if (ref.kind == 0)
        return ref.index;
    if (ref.kind == 1) {
        const auto found = m_ids.find(ref.id);
        return found == m_ids.end() ? -1 : found->second;
    }
    return -1;
}

// The strict way to a cell: a bad reference throws, where GetCellData and GetCellValue answer null
// or an empty value. The returned reference is good only until m_cells changes.
const COwnerCellCtl::CELL &COwnerCellCtl::GetCell(const CELLREF &ref) const
{
    if (ref.kind == 0) {
        if (ref.index < 0 || ref.index >= GetCellCount())
            raiseInvalidArg(__LINE__);
        return m_cells[size_t(ref.index)];
    }
    if (ref.kind == 1) {
        const auto found = m_ids.find(ref.id);
        if (found == m_ids.end())
            raiseInvalidArg(__LINE__);
        return m_cells[size_t(found->second)];
    }
    raiseInvalidArg(__LINE__);
}

int COwnerCellCtl::checkedIndex(const CELLREF &ref) const
{
    const int index = ResolveIndex(ref);
    return index >= 0 && index < GetCellCount() ? index : -1;
}

void *COwnerCellCtl::GetCellData(const CELLREF &ref) const
{
    const int index = checkedIndex(ref);
    return index < 0 ? nullptr : m_cells[size_t(index)].data;
}

Variant COwnerCellCtl::GetCellValue(const CELLREF &ref) const
{
    const int index = checkedIndex(ref);
    return index < 0 ? Variant() : m_cells[size_t(index)].value;
}

int COwnerCellCtl::GetCellMark(const CELLREF &ref) const
{
    // 0 stands for unmarked. Marked cells have numbers from the rising m_lastMark, so the numbers
    // tell in what order the cells were marked.
    const auto found = m_marks.find(ResolveIndex(ref));
    return found == m_marks.end() ? 0 : found->second;
}

COwnerCellCtl::CELLHANDLE COwnerCellCtl::GetNextMarkedCell(const CELLREF &ref) const
{
    // The search includes the referenced cell, so a loop over the marks passes the last index plus
    // 1. With marks at 2 and 6, index 2 gives 2 and index 3 gives 6.
    const auto found = m_marks.lower_bound(ResolveIndex(ref));
    if (found == m_marks.end())
        return {};
    return {found->first, GetCell(found->first).id};
}

COwnerCellCtl::CELLHANDLE COwnerCellCtl::GetFirstMarkedCell() const
{
    if (m_marks.empty())
        return {};
    const int index = m_marks.begin()->first;
    return {index, GetCell(index).id};
}

bool COwnerCellCtl::IsCellVisible(const CELLREF &ref) const
{
    // Tests the place on the page, not whether a cell exists there, so places after the last cell
    // count as visible. RemoveCell relies on this to repaint the place left empty.
    const int index = ResolveIndex(ref);
    return m_top <= index && index < m_top + GetPageSize();
}

// Multiplying before dividing spreads the rounding over the cells and lets neighbours share an
// edge: a width of 100 in 3 columns has its edges at 0, 33, 66 and 100. `position` counts from the
// top of the page, not from the start of the list.
CRect COwnerCellCtl::GetCellRect(int position) const
{
    const CRect client = GetClientRect();
    const int w = client.Width();
    const int h = client.Height();
    const int c = position % m_columns;
    const int r = position / m_columns;
    return CRect(client.left + w * c / m_columns, client.top + h * r / m_rows, client.left + w * (c + 1) / m_columns,
                 client.top + h * (r + 1) / m_rows);
}

// ---- Changing cells ----

COwnerCellCtl::CELLHANDLE COwnerCellCtl::InsertCell(const CELLREF &position, void *data, const VARIANT &value)
{
    const int p = ResolveIndex(position);
    if (p < 0 || p > GetCellCount())
        raiseInvalidArg(__LINE__);
    // The value is copied before anything changes, so a failing copy leaves the cells as they were.
    CELL cell;
    cell.data = data;
    cell.value = value;
    // Ids are counted up and not reused, so an id kept from a removed cell finds nothing in m_ids.
    cell.id = ++m_lastId;
    m_cells.insert(m_cells.begin() + p, std::move(cell));
    // Appending (the common case, SetCells) moves nothing.
    if (p + 1 < GetCellCount())
        for (auto &entry : m_ids)
            if (entry.second >= p)
                ++entry.second;
    // Keys of a map cannot be changed in place, so a renumbered copy replaces it. Inserting at 3
    // turns marks at 1 and 4 into 1 and 5.
    if (m_marks.lower_bound(p) != m_marks.end()) {
        std::map<int, int> marks;
        for (const auto &mark : m_marks)
            marks.emplace(mark.first >= p ? mark.first + 1 : mark.first, mark.second);
        m_marks.swap(marks);
    }
    const int id = m_lastId;
    // Added after the shift above, which would otherwise move the new cell's own entry too.
    m_ids[id] = p;
    CellInserted(p, data);
    if (m_redraw) {
        invalidateFrom(p, GetCellCount() - 1);
        notifyUpdateScrollBars();
    }
    return {p, id};
}

// A binary search, so the cells must already be sorted by the same comparison. The new data is not
// in the list yet and is presented under the index GetCellCount().
int COwnerCellCtl::FindSortedPosition(void *data)
{
    int lo = 0;
    int hi = GetCellCount();
    while (lo != hi) {
        const int mid = lo + (hi - lo) / 2;
        // A negative answer means that the cell at `mid` sorts before the new data. On 0 the
        // search stops, and the new cell goes in front of the equal one found.
        const int r = compare(mid, m_cells[size_t(mid)].data, GetCellCount(), data);
        if (r < 0)
            lo = mid + 1;
        else if (r > 0)
            hi = mid;
        else
            hi = lo = mid;
    }
    return lo;
}

// Failures, including those thrown by the comparison, are logged and answered with an empty
// handle, so callers test the handle.
COwnerCellCtl::CELLHANDLE COwnerCellCtl::InsertCellSorted(void *data, const VARIANT &value)
{
    try {
        return InsertCell(FindSortedPosition(data), data, value);
    } catch (...) {
        LogCurrentException("Inserting a sorted cell");
        return {};
    }
}

// Replaces the whole list. `data` and `values` may each be null, which gives cells without data or
// with the integer 0 as value. A failed insertion ends the loop and keeps the earlier cells, so a
// result below `n` tells how many are in place.
int COwnerCellCtl::SetCells(int n, void *const *data, const VARIANT *values)
{
    const bool redraw = m_redraw;
    // Keeps each InsertCell from repainting and updating the scroll bars; both are done once at
    // the end if redrawing was on before.
    m_redraw = false;
    for (const CELL &cell : m_cells)
        notifyReleaseCellData(cell.data);
    m_ids.clear();
    m_marks.clear();
    m_cells.clear();
    m_top = 0;
    m_anchor = m_focus = -1;
    if (!IsDestroyed())
        RedrawCtl();
    int inserted = 0;
    for (int i = 0; i < n; ++i) {
        try {
            Variant zero;
            zero.vt = VT_INT;
            zero.intVal = 0;
            InsertCell(i, data ? data[i] : nullptr, values ? values[i] : static_cast<const VARIANT &>(zero));
            ++inserted;
        } catch (...) {
            LogCurrentException("Setting the cells");
            break;
        }
    }
    m_redraw = redraw;
    if (m_redraw) {
        RedrawCtl();
        notifyUpdateScrollBars();
    }
    return inserted;
}

void COwnerCellCtl::RemoveCell(const CELLREF &ref)
{
    try {
        const int p = ResolveIndex(ref);
        // Throws for a bad reference before anything has changed; the handler below logs it.
        // `cell` refers into m_cells, so its data and id are used before the erase.
        const CELL &cell = GetCell(ref);
        notifyReleaseCellData(cell.data);
        m_ids.erase(cell.id);
        m_marks.erase(p);
        m_cells.erase(m_cells.begin() + p);
        for (auto &entry : m_ids)
            if (entry.second > p)
                --entry.second;
        // The removed cell's own mark is already gone, so moving the later marks down by 1 cannot
        // bring two to the same key.
        std::map<int, int> marks;
        for (const auto &mark : m_marks)
            marks.emplace(mark.first >= p ? mark.first - 1 : mark.first, mark.second);
        m_marks.swap(marks);
        // When no cell is left from m_top on, the view goes back by one row.
        if (m_top >= GetCellCount())
            SetTopIndex(m_top - m_columns);
        // An anchor or focus at or after p is reset, since its index no longer means the same
        // cell.
        if (m_anchor >= p)
            m_anchor = -1;
        if (m_focus >= p)
            m_focus = -1;
        // Runs to the end of the page rather than to the last cell, so that the place emptied
        // there is repainted too.
        invalidateFrom(p, m_top + GetPageSize() - 1);
        if (m_redraw)
            notifyUpdateScrollBars();
    } catch (...) {
        LogCurrentException("Removing a cell");
    }
}

void COwnerCellCtl::RemoveAllCells()
{
    // The data goes to the release hook while the cells still exist; only then are cells, ids and
    // marks emptied together.
    for (const CELL &cell : m_cells)
        notifyReleaseCellData(cell.data);
    m_ids.clear();
    m_marks.clear();
    m_cells.clear();
    m_top = 0;
    m_anchor = m_focus = -1;
    if (!IsDestroyed())
        RedrawCtl();
    if (m_redraw)
        notifyUpdateScrollBars();
}

void COwnerCellCtl::SwapCells(int i, int j)
{
    if (i < 0 || i >= GetCellCount() || j < 0 || j >= GetCellCount())
        raiseInvalidArg(__LINE__);
    // Marks and ids travel with their cells, while focus, anchor and m_top stay at their indexes.
    std::swap(m_cells[size_t(i)], m_cells[size_t(j)]);
    const auto markI = m_marks.find(i);
    const auto markJ = m_marks.find(j);
    const int numberI = markI == m_marks.end() ? 0 : markI->second;
    const int numberJ = markJ == m_marks.end() ? 0 : markJ->second;
    // Both marks are read and erased before either is written, so a marked and an unmarked cell
    // exchange correctly.
    m_marks.erase(i);
    m_marks.erase(j);
    if (numberI)
        m_marks[j] = numberI;
    if (numberJ)
        m_marks[i] = numberJ;
    m_ids[m_cells[size_t(i)].id] = i;
    m_ids[m_cells[size_t(j)].id] = j;
    InvalidateCell(i);
    InvalidateCell(j);
}

void COwnerCellCtl::SortCells()
{
    // `order` ends up holding, at each new place, the former index of the cell that goes there,
    // which is the form ReorderCells takes.
    std::vector<int> order(m_cells.size());
    std::iota(order.begin(), order.end(), 0);
    // A cell goes after another when comparing the two answers 1 or more, as a sort by exchanges
    // would swap them; the comparison sees each cell at its place before the sort.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return compare(b, m_cells[size_t(b)].data, a, m_cells[size_t(a)].data) >= 1;
    });
    ReorderCells(order);
}

void COwnerCellCtl::ReorderCells(const std::vector<int> &order)
{
    const int count = GetCellCount();
    if (int(order.size()) != count)
        raiseInvalidArg(__LINE__);
    // The reverse of `order`, from former index to new place: order 2, 0, 1 gives 1, 2, 0, so a
    // mark at 2 moves to 0. Filling it also checks that each index occurs exactly once, before any
    // cell is moved.
    std::vector<int> placeOf(order.size(), -1);
    for (int k = 0; k < count; ++k) {
        const int from = order[size_t(k)];
        if (from < 0 || from >= count || placeOf[size_t(from)] != -1)
            raiseInvalidArg(__LINE__);
        placeOf[size_t(from)] = k;
    }
    std::vector<CELL> cells;
    cells.reserve(m_cells.size());
    for (const int from : order)
        cells.push_back(std::move(m_cells[size_t(from)]));
    m_cells.swap(cells);
    for (auto &entry : m_ids)
        entry.second = placeOf[size_t(entry.second)];
    std::map<int, int> marks;
    for (const auto &mark : m_marks)
        marks.emplace(placeOf[size_t(mark.first)], mark.second);
    m_marks.swap(marks);
    for (int k = m_top; k < count && k < m_top + GetPageSize(); ++k)
        if (order[size_t(k)] != k)
            InvalidateCell(k);
}

// ---- Marks, focus, scrolling ----

void COwnerCellCtl::SelectCell(const CELLREF &ref, bool ensureVisible)
{
    // -1 is allowed and clears the marks; an id that is not found has the same effect. Other
    // indexes off the list throw.
    const int c = ResolveIndex(ref);
    if (c != -1 && (c < 0 || c >= GetCellCount()))
        raiseInvalidArg(__LINE__);
    // The cell is already the only marked one, so there is no notification, no change of focus and
    // no scrolling.
    if (m_marks.size() == 1 && m_marks.begin()->first == c)
        return;
    const auto found = m_marks.find(c);
    bool changed = found == m_marks.end();
    // A cell that was already marked keeps its number, and with it its place in the marking order.
    const int number = changed ? ++m_lastMark : found->second;
    std::map<int, int> previous;
    // The new marks are complete before the notification goes out, so a handler that reads them
    // sees the final state.
    previous.swap(m_marks);
    if (c != -1) {
        m_focus = m_anchor = c;
        m_marks[c] = number;
    }
    for (const auto &mark : previous) {
        if (mark.first == c)
            continue;
        InvalidateCell(mark.first);
        changed = true;
    }
    // Removing the selection is reported only with OCS_REPORTNOSEL.
    if (changed && (c != -1 || (m_cellStyle & OCS_REPORTNOSEL))) {
        notifySelectionChanged(c);
        if (c != -1)
            InvalidateCell(c);
    }
    if (ensureVisible && c != -1 && !IsCellVisible(c))
        EnsureCellVisible(c);
}

void COwnerCellCtl::SetCellMark(const CELLREF &ref, bool marked)
{
    const int b = ResolveIndex(ref);
    // A bad reference is ignored here, where SelectCell throws.
    if (b < 0 || b >= GetCellCount())
        return;
    const bool isMarked = m_marks.count(b) != 0;
    if (marked == isMarked)
        return;
    if (marked)
        m_marks[b] = ++m_lastMark;
    else
        m_marks.erase(b);
    notifySelectionChanged(b);
    InvalidateCell(b);
    // A single remaining mark becomes the start of the next range.
    if (m_marks.size() == 1)
        m_anchor = m_marks.begin()->first;
}

void COwnerCellCtl::SelectCellRange(const CELLREF &ref)
{
    const int a = ResolveIndex(ref);
    // Without an anchor there is nothing to span from, so the cell is selected alone and becomes
    // the anchor.
    if (m_anchor == -1) {
        SelectCell(a, true);
        return;
    }
    if (a < 0 || a >= GetCellCount())
        return;
    m_focus = a;
    const int lo = std::min(a, m_anchor);
    const int hi = std::max(a, m_anchor);
    // The loops walk a copy because SetCellMark erases from m_marks.
    const std::map<int, int> marks = m_marks;
    for (const auto &mark : marks)
        if (mark.first < lo)
            SetCellMark(mark.first, false);
    for (const auto &mark : marks)
        if (mark.first > hi)
            SetCellMark(mark.first, false);
    const int step = a >= m_anchor ? 1 : -1;
    // Cells are marked from the anchor towards the target, so new numbers rise in that direction:
    // anchor 5 and target 2 visit 5, 4, 3, 2. The exit test follows the marking so that the target
    // is included.
    for (int i = m_anchor;; i += step) {
        SetCellMark(i, true);
        if (i == a)
            break;
    }
}

void COwnerCellCtl::SetTopIndex(const CELLREF &ref)
{
    const int count = GetCellCount();
    int t = std::min(count - 1, std::max(ResolveIndex(ref), 0));
    // The furthest top that still keeps the end of the list on the page. With 4 columns, 3 rows
    // and 22 cells it is 22 - 8 - 2 = 12, the start of a row; for a strip of 10 cells and a page
    // of 4 it is 10 + 1 - 4 = 7.
    const int highest = strip() ? count + 1 - GetPageSize() : count + (1 - m_rows) * m_columns - count % m_columns;
    // The lower bound comes last, since an empty or short list makes the values above negative.
    t = std::max(std::min(t, highest), 0);
    if (t == m_top)
        return;
    m_top = t;
    notifyTopChanged();
    RedrawCtl();
    if (m_redraw)
        notifyUpdateScrollBars();
}

void COwnerCellCtl::ScrollToCell(const CELLREF &ref)
{
    const int index = ResolveIndex(ref);
    // Rounds down to the start of the row: with 4 columns, cell 10 gives 8.
    SetTopIndex(index - index % m_columns);
}

void COwnerCellCtl::PageUp()
{
    if (m_top <= 0)
        return;
    ScrollToCell(std::max(m_top - GetPageSize(), 0));
}

void COwnerCellCtl::PageDown()
{
    // A full step is taken only if cells remain beyond the next page. With 4 columns, 3 rows and
    // 30 cells, top 0 goes to 12; then 12 + 24 is not below 30, so the target is 30 - 8 = 22,
    // rounded down to 20.
    if (m_top + 2 * GetPageSize() < GetCellCount())
        ScrollToCell(m_top + GetPageSize());
    else
        ScrollToCell(GetCellCount() + (1 - m_rows) * m_columns);
}

void COwnerCellCtl::EnsureCellVisible(const CELLREF &ref)
{
    if (IsCellVisible(ref))
        return;
    const int index = ResolveIndex(ref);
    int top;
    // A strip scrolls just far enough: a cell beyond the page becomes the last one shown, a cell
    // before it the first. Index 9 with top 2 and a page of 5 gives top 5. A grid puts the cell's
    // row at the top.
    if (strip())
        top = index >= m_top + GetPageSize() ? index + 1 - GetPageSize() : index;
    else
        top = index - index % m_columns;
    if (top != m_top)
        SetTopIndex(top);
}

void COwnerCellCtl::SetLayout(int columns, int rows)
{
    if (columns == m_columns && rows == m_rows)
        return;
    m_columns = columns;
    m_rows = rows;
    // Shows the page that holds the focused cell, or the former top without a focus, counting
    // pages from 0: focus 17 with a page of 12 gives top 12.
    const int c = m_focus != -1 ? m_focus : m_top;
    const int top = GetPageSize() * (c / GetPageSize());
    if (top != m_top) {
        m_top = top;
        notifyTopChanged();
    }
    RedrawCtl();
    if (m_redraw)
        notifyUpdateScrollBars();
}

// Returns the former setting so that the caller can put it back. Turning it on repaints
// everything, because InvalidateCell ignored the changes made meanwhile.
bool COwnerCellCtl::EnableRedraw(bool on)
{
    const bool previous = m_redraw;
    m_redraw = on;
    if (on) {
        RedrawCtl();
        notifyUpdateScrollBars();
    }
    return previous;
}

void COwnerCellCtl::UpdateScrollBars()
{
    if (IsDestroyed())
        return;
    const int count = GetCellCount();
    const bool several = GetPageSize() > 1;
    // A Windows scroll bar reaches nMax - nPage + 1, which makes these maxima agree with
    // SetTopIndex: 22 cells in 4 columns and 3 rows give maximum 5 and highest row 5 - 3 + 1 = 3,
    // cell 12. The unit is a cell for a strip and a row otherwise.
    int maximum;
    if (count == 0)
        maximum = -1;
    else if (strip())
        maximum = several ? count : count - 1;
    else
        maximum = several ? count / m_columns : count / m_columns - 1;
    const int position = strip() ? m_top : m_top / m_columns;
    // A grid without WS_VSCROLL falls back on the remembered bar; -1 means that there is no bar to
    // update.
    int bar = strip() ? ui::SB_HORZ : (GetStyle() & WS_VSCROLL) ? ui::SB_VERT : m_rememberedBar;
    ui::SCROLLINFO info;
    if (bar != -1 && !GetScrollInfo(bar, info))
        return;
    // With SIF_DISABLENOSCROLL an unneeded bar stays visible but disabled; without it the bar is
    // hidden.
    if (m_cellStyle & OCS_HIDESCROLL) {
        info.fMask &= ~ui::SIF_DISABLENOSCROLL;
        m_rememberedBar = bar;
    } else {
        info.fMask |= ui::SIF_DISABLENOSCROLL;
    }
    if (bar == -1)
        return;
    info.fMask |= ui::SIF_RANGE | ui::SIF_POS | ui::SIF_PAGE;
    info.nMin = 0;
    info.nMax = maximum;
    info.nPos = position;
    info.nPage = UINT(strip() ? m_columns : m_rows);
    SetScrollInfo(bar, info);
}

// ---- Drawing ----

void COwnerCellCtl::dropDrawingState()
{
    // A full repaint covers the cells waiting for an idle pass or for the timer, so both lists are
    // emptied and the timer is stopped.
    m_pending.clear();
    if (m_cellTimer) {
        KillTimer(m_cellTimer);
        m_cellTimer = 0;
    }
    m_scheduled.clear();
}

void COwnerCellCtl::RedrawCtl()
{
    dropDrawingState();
    ownerctl::Control<ui::ScrollWnd>::RedrawCtl();
}

void COwnerCellCtl::RedrawCtlNow()
{
    dropDrawingState();
    ownerctl::Control<ui::ScrollWnd>::RedrawCtlNow();
}

void COwnerCellCtl::RedrawCtlAfter(UINT ms)
{
    dropDrawingState();
    ownerctl::Control<ui::ScrollWnd>::RedrawCtlAfter(ms);
}

void COwnerCellCtl::InvalidateCell(const CELLREF &ref)
{
    const int index = ResolveIndex(ref);
    if (!m_redraw || !IsCellVisible(index))
        return;
    const CRect r = GetCellRect(index - m_top);
    InvalidateRect(&r);
}

void COwnerCellCtl::invalidateFrom(int first, int last)
{
    for (int i = std::max(first, m_top); i <= last && i < m_top + GetPageSize(); ++i)
        InvalidateCell(i);
}

void COwnerCellCtl::drawCellNow(int index)
{
    const CRect r = GetCellRect(index - m_top);
    DrawNow(r, [&](CDC &dc) {
        if (m_cellOwner)
            m_cellOwner->OwnerDrawCell(this, &dc, index, r, r, CELLPASS_FULL);
        else
            DrawCell(&dc, index, r, r, CELLPASS_FULL);
    });
    // The cell has just been drawn in full, so no idle pass is due for it.
    m_pending.erase(index);
}

void COwnerCellCtl::RedrawCellNow(const CELLREF &ref)
{
    const int index = ResolveIndex(ref);
    if (IsCellVisible(index))
        drawCellNow(index);
}

void COwnerCellCtl::RedrawCellAfter(const CELLREF &ref, UINT ms)
{
    // One timer serves all scheduled cells and each call restarts it, so cells already waiting
    // take on the newest delay.
    if (m_cellTimer) {
        KillTimer(m_cellTimer);
        m_cellTimer = 0;
    }
    m_scheduled.insert(ResolveIndex(ref));
    m_cellTimer = SetTimer(kCellTimer, ms, Qt::PreciseTimer);
}

void COwnerCellCtl::HandleTimer(UINT_PTR id)
{
    if (id != kCellTimer || !m_cellTimer) {
        ownerctl::Control<ui::ScrollWnd>::HandleTimer(id);
        return;
    }
    // Draws at most one cell per tick, then sets a new timer while others wait, which spreads the
    // work out. A cell scrolled out of view is dropped undrawn.
    KillTimer(m_cellTimer);
    m_cellTimer = 0;
    if (m_scheduled.empty())
        return;
    const int index = *m_scheduled.begin();
    if (IsCellVisible(index))
        drawCellNow(index);
    m_scheduled.erase(m_scheduled.begin());
    if (!m_scheduled.empty())
        m_cellTimer = SetTimer(kCellTimer, kCellTimerPeriod, Qt::PreciseTimer);
}

void COwnerCellCtl::DrawCtl(CDC *dc, const CRect &, const CRect &update)
{
    for (int k = 0; k < GetPageSize(); ++k) {
        const CRect r = GetCellRect(k);
        const CRect clip = intersect(r, update);
        if (clip.IsRectEmpty())
            continue;
        // Places after the last cell are drawn too, with index -1, so that the empty area gets
        // painted.
        const int index = m_top + k < GetCellCount() ? m_top + k : -1;
        if ((m_cellStyle & OCS_DEFERRED) && index != -1) {
            // The first pass may answer false for unfinished; the cell is then noted in m_pending,
            // and OnEvent completes it when the program is idle.
            const bool done = m_cellOwner ? m_cellOwner->OwnerDrawCell(this, dc, index, r, clip, CELLPASS_FIRST)
                                          : DrawCell(dc, index, r, clip, CELLPASS_FIRST);
            if (!done) {
                const auto found = m_pending.find(index);
                if (found == m_pending.end())
                    m_pending[index] = clip;
                else
                    found->second = intersect(found->second, clip);
            }
        } else if (m_cellOwner) {
            m_cellOwner->OwnerDrawCell(this, dc, index, r, clip, CELLPASS_FULL);
        } else {
            DrawCell(dc, index, r, clip, CELLPASS_FULL);
        }
    }
}

int COwnerCellCtl::OnEvent(EventSource *, Event &event)
{
    auto *idle = EventAs<IdleTimeEvent>(event);
    if (!idle || m_pending.empty())
        return 0;
    const int index = m_pending.begin()->first;
    const CRect area = m_pending.begin()->second;
    // One cell is completed per idle event, and its entry goes even if the cell has since been
    // removed or scrolled away.
    m_pending.erase(m_pending.begin());
    if (index < GetCellCount() && IsCellVisible(index)) {
        const CRect r = GetCellRect(index - m_top);
        DrawNow(r, [&](CDC &dc) {
            if (m_cellOwner)
                m_cellOwner->OwnerDrawCell(this, &dc, index, r, r, CELLPASS_COMPLETE);
            else
                DrawCell(&dc, index, r, area, CELLPASS_COMPLETE);
        });
    }
    // Asks for another idle event even after the last entry; that one finds m_pending empty and
    // returns at once.
    idle->moreIdle = true;
    return 0;
}

void COwnerCellCtl::DrawCellFrame(CDC *dc, const CRect *rect, bool active, bool marked)
{
    const COLORREF colour = !active ? 0xC4C4C4 : marked ? 0x808080 : 0xA0A0A0;
    dc->Draw3dRect(*rect, colour, colour);
}

// ---- Input ----

int COwnerCellCtl::hitTest(CPoint point, CRect &cell) const
{
    const int count = GetCellCount();
    int k = 0;
    bool hit = false;
    for (; m_top + k < count; ++k)
        if (contains(GetCellRect(k), point)) {
            hit = true;
            break;
        }
    // Over no cell the index is -1 and the rectangle is that of the first place after the last
    // cell: with 5 cells and top 0, place 5.
    if (!hit)
        k = m_top < count ? count - m_top : 0;
    cell = GetCellRect(k);
    return m_top + k < count ? m_top + k : -1;
}

// Passes the raw event on first, even when no cell was hit. A press, double click or move over a
// cell then follows as a click, double click or hover. The index is found once, so the second call
// uses the one from before the first.
void COwnerCellCtl::dispatchButton(Button button, UINT flags, CPoint point)
{
    CRect r;
    const int index = hitTest(point, r);
    COwnerCellCtlOwner *o = m_cellOwner;
    switch (button) {
    case Button::LDown:
        o ? o->OwnerCellLButtonDown(this, index, r, flags, point) : CellLButtonDown(index, r, flags, point);
        if (index != -1)
            o ? o->OwnerCellClicked(this, flags, index) : CellClicked(flags, index);
        break;
    case Button::LUp:
        o ? o->OwnerCellLButtonUp(this, index, r, flags, point) : CellLButtonUp(index, r, flags, point);
        break;
    case Button::LDbl:
        o ? o->OwnerCellLButtonDblClk(this, index, r, flags, point) : CellLButtonDblClk(index, r, flags, point);
        if (index != -1)
            o ? o->OwnerCellDblClicked(this, index) : CellDblClicked(index);
        break;
    case Button::RDown:
        o ? o->OwnerCellRButtonDown(this, index, r, flags, point) : CellRButtonDown(index, r, flags, point);
        if (index != -1)
            o ? o->OwnerCellRClicked(this, flags, index) : CellRClicked(flags, index);
        break;
    case Button::RUp:
        o ? o->OwnerCellRButtonUp(this, index, r, flags, point) : CellRButtonUp(index, r, flags, point);
        break;
    case Button::RDbl:
        o ? o->OwnerCellRButtonDblClk(this, index, r, flags, point) : CellRButtonDblClk(index, r, flags, point);
        if (index != -1)
            o ? o->OwnerCellRDblClicked(this, index) : CellRDblClicked(index);
        break;
    case Button::Move:
        o ? o->OwnerCellMouseMove(this, index, r, flags, point) : CellMouseMove(index, r, flags, point);
        if (index != -1)
            o ? o->OwnerCellHovered(this, index) : CellHovered(index);
        break;
    }
}

void COwnerCellCtl::CtlLButtonDown(UINT flags, CPoint point)
{
    dispatchButton(Button::LDown, flags, point);
}
void COwnerCellCtl::CtlLButtonUp(UINT flags, CPoint point)
{
    dispatchButton(Button::LUp, flags, point);
}
void COwnerCellCtl::CtlLButtonDblClk(UINT flags, CPoint point)
{
    dispatchButton(Button::LDbl, flags, point);
}
void COwnerCellCtl::CtlRButtonDown(UINT flags, CPoint point)
{
    dispatchButton(Button::RDown, flags, point);
}
void COwnerCellCtl::CtlRButtonUp(UINT flags, CPoint point)
{
    dispatchButton(Button::RUp, flags, point);
}
void COwnerCellCtl::CtlRButtonDblClk(UINT flags, CPoint point)
{
    dispatchButton(Button::RDbl, flags, point);
}
void COwnerCellCtl::CtlMouseMove(UINT flags, CPoint point)
{
    dispatchButton(Button::Move, flags, point);
}

void COwnerCellCtl::CtlMouseWheel(UINT flags, short delta, CPoint point)
{
    CRect r;
    const int index = hitTest(point, r);
    m_cellOwner ? m_cellOwner->OwnerCellMouseWheel(this, index, r, flags, delta, point)
                : CellMouseWheel(index, r, flags, delta, point);
}

void COwnerCellCtl::CtlKeyDown(UINT vk, UINT repeat, UINT flags)
{
    m_cellOwner ? m_cellOwner->OwnerCellKeyDown(this, vk, repeat, flags) : CellKeyDown(vk, repeat, flags);
}

void COwnerCellCtl::CtlKeyUp(UINT vk, UINT repeat, UINT flags)
{
    m_cellOwner ? m_cellOwner->OwnerCellKeyUp(this, vk, repeat, flags) : CellKeyUp(vk, repeat, flags);
}

void COwnerCellCtl::CtlChar(UINT ch, UINT repeat, UINT flags)
{
    m_cellOwner ? m_cellOwner->OwnerCellChar(this, ch, repeat, flags) : CellChar(ch, repeat, flags);
}

void COwnerCellCtl::InitCtl()
{
    if (m_redraw)
        notifyUpdateScrollBars();
}

int COwnerCellCtl::OnCreate()
{
    if (m_redraw)
        notifyUpdateScrollBars();
    return 0;
}

void COwnerCellCtl::OnSize(UINT, int, int)
{
    // The noted clip areas were computed for the former size.
    m_pending.clear();
    if (m_redraw)
        notifyUpdateScrollBars();
}

void COwnerCellCtl::stepTop(bool back)
{
    // The step is one cell for a strip and one row for a grid with a vertical bar; a grid without
    // one does not step.
    const int step = strip() ? 1 : (GetStyle() & WS_VSCROLL) ? m_columns : 0;
    if (step == 0)
        return;
    const int top = back ? m_top - step : m_top + step;
    // A step past either end is refused, not shortened.
    if (back ? top < 0 : top >= GetCellCount())
        return;
    SetTopIndex(top);
}

void COwnerCellCtl::onScroll(UINT code, UINT pos)
{
    switch (code) {
    case ui::SB_LINEUP:
        stepTop(true);
        break;
    case ui::SB_LINEDOWN:
        stepTop(false);
        break;
    case ui::SB_PAGEUP:
        PageUp();
        break;
    case ui::SB_PAGEDOWN:
        PageDown();
        break;
    case ui::SB_THUMBPOSITION:
    case ui::SB_THUMBTRACK:
        // The thumb position is in the units that UpdateScrollBars set: cells for a strip, rows
        // otherwise, so row 3 with 4 columns is cell 12.
        if (strip())
            SetTopIndex(int(pos));
        else
            ScrollToCell(int(pos) * m_columns);
        break;
    default:
        break;
    }
}

// ---- Hooks ----

void COwnerCellCtl::CellInserted(int, void *) {}
void COwnerCellCtl::ReleaseCellData(void *) {}
bool COwnerCellCtl::DrawCell(CDC *, int, const CRect &, const CRect &, int)
{
    // True means finished, so the default leaves nothing pending.
    return true;
}
int COwnerCellCtl::CompareCells(int index1, void *, int index2, void *)
{
    // Compares places and ignores the data, so SortCells keeps the order and FindSortedPosition
    // appends: with 3 cells, the cells at 1 and 2 both answer -1 and the result is 3.
    return index1 == index2 ? 0 : index1 > index2 ? 1 : -1;
}
void COwnerCellCtl::CellLButtonDown(int, const CRect &, UINT, CPoint) {}
void COwnerCellCtl::CellLButtonUp(int, const CRect &, UINT, CPoint) {}
void COwnerCellCtl::CellLButtonDblClk(int, const CRect &, UINT, CPoint) {}
void COwnerCellCtl::CellRButtonDown(int, const CRect &, UINT, CPoint) {}
void COwnerCellCtl::CellRButtonUp(int, const CRect &, UINT, CPoint) {}
void COwnerCellCtl::CellRButtonDblClk(int, const CRect &, UINT, CPoint) {}
void COwnerCellCtl::CellMouseMove(int, const CRect &, UINT, CPoint) {}

void COwnerCellCtl::CellMouseWheel(int, const CRect &, UINT, short delta, CPoint)
{
    // Only whole multiples of 120 count: 240 gives 2 steps, 60 none. A positive delta goes back
    // towards the start.
    const int steps = std::abs(delta / 120);
    for (int i = 0; i < steps; ++i)
        stepTop(delta >= 0);
}

void COwnerCellCtl::CellKeyDown(UINT vk, UINT, UINT)
{
    // Without a focus this is -1, so the right arrow then leads to cell 0.
    const int f = m_focus;
    const int page = GetPageSize();
    int a;
    switch (vk) {
    case VK_PRIOR:
        if (page > 1)
            PageUp();
        // The page keys move the target by a page as well as scrolling; when a page is a single
        // cell they move by 1.
        a = page > 1 ? f - page : f - 1;
        break;
    case VK_NEXT:
        if (page > 1)
            PageDown();
        a = page > 1 ? f + page : f + 1;
        break;
    case VK_END:
        a = GetCellCount() - 1;
        break;
    case VK_HOME:
        a = 0;
        break;
    case VK_LEFT:
        a = f - 1;
        break;
    case VK_UP:
        a = f - m_columns;
        break;
    case VK_RIGHT:
        a = f + 1;
        break;
    case VK_DOWN:
        a = f + m_columns;
        break;
    default:
        return;
    }
    if (a >= 0 && a < GetCellCount()) {
        if ((m_cellStyle & OCS_MULTIMARK) && ui::GetKeyState(VK_SHIFT) < 0)
            SelectCellRange(a);
        else
            SelectCell(a, true);
    }
    // Also runs for a target off the list, where the marks stay as they are and SetTopIndex limits
    // the scrolling.
    EnsureCellVisible(a);
}

void COwnerCellCtl::CellKeyUp(UINT, UINT, UINT) {}
void COwnerCellCtl::CellChar(UINT, UINT, UINT) {}

void COwnerCellCtl::CellClicked(UINT flags, int index)
{
    // Ctrl is tested first, so it wins when both keys are held; without OCS_MULTIMARK both are
    // ignored.
    if ((m_cellStyle & OCS_MULTIMARK) && (flags & MK_CONTROL))
        SetCellMark(index, GetCellMark(index) == 0);
    else if ((m_cellStyle & OCS_MULTIMARK) && (flags & MK_SHIFT))
        SelectCellRange(index);
    else
        SelectCell(index, true);
}

void COwnerCellCtl::CellRClicked(UINT flags, int index)
{
    CellClicked(flags, index);
}
void COwnerCellCtl::CellDblClicked(int) {}
void COwnerCellCtl::CellRDblClicked(int index)
{
    CellDblClicked(index);
}
void COwnerCellCtl::CellHovered(int) {}
void COwnerCellCtl::SelectionChanged(int) {}
void COwnerCellCtl::TopChanged() {}

// ---- Notifying the owner or the own hook ----

void COwnerCellCtl::notifyUpdateScrollBars()
{
    // This helper and the ones below call either the owner or the control's own hook, not both.
    m_cellOwner ? m_cellOwner->OwnerUpdateScrollBars(this) : UpdateScrollBars();
}
void COwnerCellCtl::notifyTopChanged()
{
    m_cellOwner ? m_cellOwner->OwnerTopChanged(this) : TopChanged();
}
void COwnerCellCtl::notifySelectionChanged(int index)
{
    m_cellOwner ? m_cellOwner->OwnerSelectionChanged(this, index) : SelectionChanged(index);
}
void COwnerCellCtl::notifyReleaseCellData(void *data)
{
    m_cellOwner ? m_cellOwner->OwnerReleaseCellData(this, data) : ReleaseCellData(data);
}
int COwnerCellCtl::compare(int index1, void *data1, int index2, void *data2)
{
    return m_cellOwner ? m_cellOwner->OwnerCompareCells(this, index1, data1, index2, data2)
                       : CompareCells(index1, data1, index2, data2);
}

// ---- Owner defaults ----

void COwnerCellCtlOwner::OwnerCellInserted(COwnerCellCtl *ctl, int index, void *data)
{
    ctl->CellInserted(index, data);
}
// These defaults hand the call back to the control's hook, so an owner overrides just what it
// wants to change and can still call the default from its override.
void COwnerCellCtlOwner::OwnerReleaseCellData(COwnerCellCtl *ctl, void *data)
{
    ctl->ReleaseCellData(data);
}
bool COwnerCellCtlOwner::OwnerDrawCell(COwnerCellCtl *ctl, CDC *dc, int index, const CRect &cell, const CRect &clip,
                                       int pass)
{
    // The answer has to be passed through, because DrawCtl decides by it whether the cell needs an
    // idle pass.
    return ctl->DrawCell(dc, index, cell, clip, pass);
}
int COwnerCellCtlOwner::OwnerCompareCells(COwnerCellCtl *ctl, int index1, void *data1, int index2, void *data2)
{
    return ctl->CompareCells(index1, data1, index2, data2);
}
void COwnerCellCtlOwner::OwnerCellLButtonDown(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags,
                                              CPoint point)
{
    ctl->CellLButtonDown(index, cell, flags, point);
}
void COwnerCellCtlOwner::OwnerCellLButtonUp(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point)
{
    ctl->CellLButtonUp(index, cell, flags, point);
}
void COwnerCellCtlOwner::OwnerCellLButtonDblClk(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags,
                                                CPoint point)
{
    ctl->CellLButtonDblClk(index, cell, flags, point);
}
void COwnerCellCtlOwner::OwnerCellRButtonDown(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags,
                                              CPoint point)
{
    ctl->CellRButtonDown(index, cell, flags, point);
}
void COwnerCellCtlOwner::OwnerCellRButtonUp(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point)
{
    ctl->CellRButtonUp(index, cell, flags, point);
}
void COwnerCellCtlOwner::OwnerCellRButtonDblClk(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags,
                                                CPoint point)
{
    ctl->CellRButtonDblClk(index, cell, flags, point);
}
void COwnerCellCtlOwner::OwnerCellMouseMove(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point)
{
    ctl->CellMouseMove(index, cell, flags, point);
}
void COwnerCellCtlOwner::OwnerCellMouseWheel(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, short delta,
                                             CPoint point)
{
    ctl->CellMouseWheel(index, cell, flags, delta, point);
}
void COwnerCellCtlOwner::OwnerCellKeyDown(COwnerCellCtl *ctl, UINT vk, UINT repeat, UINT flags)
{
    ctl->CellKeyDown(vk, repeat, flags);
}
void COwnerCellCtlOwner::OwnerCellKeyUp(COwnerCellCtl *ctl, UINT vk, UINT repeat, UINT flags)
{
    ctl->CellKeyUp(vk, repeat, flags);
}
void COwnerCellCtlOwner::OwnerCellChar(COwnerCellCtl *ctl, UINT ch, UINT repeat, UINT flags)
{
    ctl->CellChar(ch, repeat, flags);
}
void COwnerCellCtlOwner::OwnerCellClicked(COwnerCellCtl *ctl, UINT flags, int index)
{
    ctl->CellClicked(flags, index);
}
void COwnerCellCtlOwner::OwnerCellRClicked(COwnerCellCtl *ctl, UINT flags, int index)
{
    // Goes through OwnerCellClicked, so an owner that overrides the click gets right clicks too.
    OwnerCellClicked(ctl, flags, index);
}
void COwnerCellCtlOwner::OwnerCellDblClicked(COwnerCellCtl *ctl, int index)
{
    ctl->CellDblClicked(index);
}
void COwnerCellCtlOwner::OwnerCellRDblClicked(COwnerCellCtl *ctl, int index)
{
    // As with clicks, a right double click reaches an overridden OwnerCellDblClicked.
    OwnerCellDblClicked(ctl, index);
}
void COwnerCellCtlOwner::OwnerSelectionChanged(COwnerCellCtl *ctl, int index)
{
    ctl->SelectionChanged(index);
}
void COwnerCellCtlOwner::OwnerCellHovered(COwnerCellCtl *ctl, int index)
{
    ctl->CellHovered(index);
}
void COwnerCellCtlOwner::OwnerTopChanged(COwnerCellCtl *ctl)
{
    ctl->TopChanged();
}
void COwnerCellCtlOwner::OwnerUpdateScrollBars(COwnerCellCtl *ctl)
{
    // Calls the method itself and not notifyUpdateScrollBars, which would lead back here without
    // end.
    ctl->UpdateScrollBars();
}

bool RegisterOwnerCellCtlClass()
{
    return ownerctl::RegisterPlaceholderClass("hvzOwnerCellCtl");
}
