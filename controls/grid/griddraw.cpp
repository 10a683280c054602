// CGridCtrl, part 4: geometry (where cells lie at the scroll position, hit test, visibility),
// scroll bars, and painting of fixed and normal cells. A cell's rectangle ends one pixel short of
// the next cell: that last pixel column and row carry the grid lines.
#include "controls/grid/gridctrl.h"

#include "controls/grid/gridtitletip.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/window/paintdc.h"

#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace {

// Rectangles that don't meet give an inverted result, not a zero one: spans 0 to 10 and 20 to 30
// give left 20 and right 10. Callers must test it with IsRectEmpty before they use it.
CRect intersect(const CRect &a, const CRect &b)
{
    return CRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom));
}
// Right and bottom are exclusive, so rectangles that merely touch, such as 0 to 10 and 10 to 20,
// don't overlap.
bool overlaps(const CRect &a, const CRect &b)
{
    return !intersect(a, b).IsRectEmpty();
}

// The region a window's paint may change, in the context's logical coordinates; empty when the
// context is no such paint (a picture or a printer), where the clip box is all there is. Cells
// outside it are passed over: a focus change repaints two cells and their headers at once, and
// the box around them holds every cell between.
QRegion paintRegion(CDC *dc)
{
    QPainter *painter = GetDCPainter(dc->GetSafeHdc());
    QPaintEngine *engine = painter ? painter->paintEngine() : nullptr;
    if (!engine || engine->systemClip().isEmpty())
        return QRegion();
    // The engine holds its clip in device pixels, so the inverse of the device transform brings it
    // to the coordinates in which the cells are laid out.
    return painter->deviceTransform().inverted().map(engine->systemClip());
}

// A mode outside the three cases gives 0, which adds nothing when the caller ors the result into
// the text format.
UINT ellipsisFlag(int mode)
{
    switch (mode) {
    case GVE_END:
        return DT_END_ELLIPSIS;
    case GVE_PATH:
        return DT_PATH_ELLIPSIS;
    case GVE_WORD:
        return DT_WORD_ELLIPSIS;
    default:
        return 0;
    }
}

// A value that can't be converted to a boolean reads as false, so it gives an unticked box rather
// than an error.
bool readsTrue(const VARIANT &value)
{
    Variant flag;
    return SUCCEEDED(VariantChangeType(&flag, &value, 0, VT_BOOL)) && flag.boolVal != VARIANT_FALSE;
}

// A one-pixel line from (x1, y1) up to, not including, (x2, y2), as GDI draws it.
void line(CDC *dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

} // namespace

CRect CGridCtrl::ClientRect() const
{
    return GetClientRect();
}

// Geometry --------------------------------------------------------------------------------------

int CGridCtrl::GetFixedRowsHeight() const
{
    // Hidden rows have height 0 and add nothing. The index isn't checked, so m_nFixedRows must not
    // exceed the number of rows.
    int height = 0;
    for (int row = 0; row < m_nFixedRows; ++row)
        height += m_rows[size_t(row)].height;
    return height;
}

int CGridCtrl::GetFixedColumnsWidth() const
{
    int width = 0;
    for (int col = 0; col < m_nFixedCols; ++col)
        width += m_columns[size_t(col)].width;
    return width;
}

int CGridCtrl::GetTotalHeight() const
{
    // A negative m_totalHeight marks the kept sum as stale. Code that changes, adds or removes
    // rows must make it negative or correct it, or ResetScrollBars sets its range from the old
    // height.
    if (m_totalHeight < 0) {
        m_totalHeight = 0;
        for (const Row &r : m_rows)
            m_totalHeight += r.height;
    }
    return m_totalHeight;
}

int CGridCtrl::GetTotalWidth() const
{
    int width = 0;
    for (const Column &c : m_columns)
        width += c.width;
    return width;
}

CPoint CGridCtrl::GetFirstScrolledCell() const
{
    // The columns are few: walked from the first each time.
    const int count = GetColumnCount();
    // Looks for the first scrolled column whose left edge, measured from the end of the fixed
    // strip, is at or past the scroll position. A position inside a column therefore moves on to
    // the next: with widths 50, 60 and 70 and position 60, the sum goes 0, 50, 110 and the third
    // scrolled column is returned.
    const int pos = GetScrollPos(ui::SB_HORZ);
    int col = m_nFixedCols;
    for (int sum = 0; pos > 0 && sum < pos && col < count - 1; ++col)
        sum += m_columns[size_t(col)].width;
    // Stops at the last column even if that one is hidden. When every column is fixed the result
    // is the column count, one past the end, and the loops that start from it then run zero times.
    while (col < count - 1 && m_columns[size_t(col)].width == 0)
        ++col;
    return CPoint(col, firstScrolledRow());
}

int CGridCtrl::firstScrolledRow() const
{
    const int count = int(m_rows.size());
    const int pos = GetScrollPos(ui::SB_VERT);
    auto height = [this](int r) { return m_rows[size_t(r)].height; };
    // The first row from the first scrolled one whose top lies at or past the position, or the
    // last row; the heights above it only grow down the rows, so the walk from the row found last
    // goes up or down to it.
    auto reached = [&](int row, int above) { return pos <= 0 || above >= pos || row >= count - 1; };
    // What is kept between calls is a row, the height of the scrolled rows above it, and the fixed
    // row count it was measured with. The checks below can't see a changed height, so code that
    // alters one above the kept row must bring this up to date, for example by making the row
    // negative to force a new start.
    FirstRow &found = m_firstRow;
    if (found.row < 0 || found.fixedRows != m_nFixedRows || found.row > std::max(m_nFixedRows, count - 1))
        found = {m_nFixedRows, 0, m_nFixedRows};
    // With no fixed rows, heights of 20 and position 50, row 3 is wanted, as 60 is the first top
    // at or past 50. From a kept row 5 the walk goes up over tops 80 and 60 and stops because row
    // 2 begins at 40; from row 1 it goes down through 40 to 60. A position of 0 leads back up to
    // the first scrolled row.
    if (reached(found.row, found.above)) {
        while (found.row > m_nFixedRows && reached(found.row - 1, found.above - height(found.row - 1))) {
            --found.row;
            found.above -= height(found.row);
        }
    } else {
        // This ends at the last row at the latest, since that row counts as reached whatever the
        // position.
        while (!reached(found.row, found.above)) {
            found.above += height(found.row);
            ++found.row;
        }
    }
    // Hidden rows there are passed over.
    int row = found.row;
    while (row < count - 1 && height(row) == 0)
        ++row;
    return row;
}

BOOL CGridCtrl::GetCellOrigin(int row, int col, CPoint &origin) const
{
    // On failure origin is left as it was. A scrolled cell above or left of the first shown one
    // has no origin, but one past the right or bottom edge does, so success doesn't mean that the
    // cell can be seen.
    if (!IsValidCell(row, col))
        return FALSE;
    const CPoint first = GetFirstScrolledCell();
    if ((row >= m_nFixedRows && row < first.y) || (col >= m_nFixedCols && col < first.x))
        return FALSE;
    int x = 0;
    if (col < m_nFixedCols) {
        for (int c = 0; c < col; ++c)
            x += m_columns[size_t(c)].width;
    } else {
        // The first scrolled column always starts right at the fixed strip, so the view moves by
        // whole columns whatever the exact scroll position. With a strip of 40, first column 3 and
        // widths of 50, column 5 starts at 40 + 100 = 140.
        x = GetFixedColumnsWidth();
        for (int c = first.x; c < col; ++c)
            x += m_columns[size_t(c)].width;
    }
    int y = 0;
    if (row < m_nFixedRows) {
        for (int r = 0; r < row; ++r)
            y += m_rows[size_t(r)].height;
    } else {
        y = GetFixedRowsHeight();
        for (int r = first.y; r < row; ++r)
            y += m_rows[size_t(r)].height;
    }
    origin = CPoint(x, y);
    return TRUE;
}

BOOL CGridCtrl::GetCellRect(int row, int col, CRect &rect) const
{
    CPoint origin;
    if (!GetCellOrigin(row, col, origin))
        return FALSE;
    // A column of width 60 at x 40 gives 40 to 99, exclusive, which leaves pixel 99 for the grid
    // line. A hidden column gives a right edge below the left one, so callers can tell it by
    // IsRectEmpty.
    rect = CRect(origin.x, origin.y, origin.x + GetColumnWidth(col) - 1, origin.y + GetRowHeight(row) - 1);
    return TRUE;
}

BOOL CGridCtrl::GetCellTextRect(int row, int col, CRect &rect) const
{
    if (!GetCellRect(row, col, rect))
        return FALSE;
    // The cell is used without a null test because GetCellRect has already refused invalid
    // indexes. An image number outside the list counts as no image.
    const int image = GetCell(row, col)->image;
    if (m_pImageList && image >= 0 && image < int(m_pImageList->size()))
        rect.left += m_nMargin + (*m_pImageList)[size_t(image)].width();
    return TRUE;
}

// The answer holds the column in x and the row in y, each found separately, with -1 for a miss on
// that axis. With allowFixed false, a point in the header row gives row -1 but may still give a
// valid column, so callers must check both.
CPoint CGridCtrl::HitTestCell(CPoint point, bool allowFixed) const
{
    // One axis: the fixed strip, then the scrolled items; a hidden item is hit only within the
    // resize grip of where it sits, when no later item holds the point.
    auto hit = [this, allowFixed](int at, int fixed, int count, int firstScrolled, auto size) {
        if (at < 0)
            return -1;
        int edge = 0;
        for (int i = 0; i < fixed; ++i) {
            edge += size(i);
            if (at < edge)
                return allowFixed ? i : -1;
        }
        // With widths 50 and 0 and a grip range of 3, point 51 gives the hidden second item, as
        // nothing follows it. If a third item of width 60 followed, the loop would go on and
        // return that one. Among several hidden items at one edge, the last is taken.
        int hidden = -1;
        for (int i = firstScrolled; i < count; ++i) {
            const int extent = size(i);
            if (extent == 0) {
                if (at >= edge && at < edge + m_nResizeCaptureRange)
                    hidden = i;
                continue;
            }
            if (at < edge + extent)
                return i;
            edge += extent;
        }
        return hidden;
    };
    const CPoint first = GetFirstScrolledCell();
    const int col =
        hit(point.x, m_nFixedCols, GetColumnCount(), first.x, [this](int c) { return m_columns[size_t(c)].width; });
    const int row =
        hit(point.y, m_nFixedRows, int(m_rows.size()), first.y, [this](int r) { return m_rows[size_t(r)].height; });
    return CPoint(col, row);
}

CGridCtrl::CellRange CGridCtrl::GetVisibleRange(CRect *covered) const
{
    // The last row and column of the range are those that reach or cross the client's edge, so
    // they may be cut off. With a fixed height of 20, rows of 20 and a client height of 70, the
    // bottoms are 40, 60 and 80, and the third scrolled row ends the range.
    const CRect client = ClientRect();
    const CPoint first = GetFirstScrolledCell();
    CellRange range;
    range.minRow = first.y;
    range.minCol = first.x;
    int bottom = GetFixedRowsHeight();
    int row = first.y;
    for (; row < int(m_rows.size()); ++row) {
        bottom += m_rows[size_t(row)].height;
        if (bottom >= client.bottom)
            break;
    }
    // If all rows fit, the loop runs past the end and this brings the index back to the last row.
    // With no scrolled rows the maximum falls below the minimum, which loops over the range take
    // as empty.
    range.maxRow = std::min(row, int(m_rows.size()) - 1);
    int right = GetFixedColumnsWidth();
    int col = first.x;
    for (; col < GetColumnCount(); ++col) {
        right += m_columns[size_t(col)].width;
        if (right >= client.right)
            break;
    }
    range.maxCol = std::min(col, GetColumnCount() - 1);
    // Where the cells end before the client does, the covered area ends with them; OnDraw paints
    // what is left in the colour for the space beyond the cells.
    if (covered)
        *covered = CRect(0, 0, std::min(right, client.right), std::min(bottom, client.bottom));
    return range;
}

BOOL CGridCtrl::IsCellVisible(int row, int col) const
{
    if (!IsValidCell(row, col))
        return FALSE;
    const CRect client = ClientRect();
    const CPoint first = GetFirstScrolledCell();
    // Every edge from the strip's start up to the cell's leading edge lies inside the client.
    auto within = [](int fixed, int firstScrolled, int index, int limit, int fixedExtent, auto size, int *lead) {
        // Fixed items are measured from 0 and scrolled ones from the end of the strip, starting at
        // the first one shown.
        int edge = index < fixed ? 0 : fixedExtent;
        int from = index < fixed ? 0 : firstScrolled;
        if (index >= fixed && index < firstScrolled)
            return false;
        if (edge > limit)
            return false;
        for (int i = from; i < index; ++i) {
            edge += size(i);
            if (edge > limit)
                return false;
        }
        *lead = edge;
        return true;
    };
    int left = 0, top = 0;
    if (!within(
            m_nFixedCols, first.x, col, client.right, GetFixedColumnsWidth(),
            [this](int c) { return m_columns[size_t(c)].width; }, &left))
        return FALSE;
    if (!within(
            m_nFixedRows, first.y, row, client.bottom, GetFixedRowsHeight(),
            [this](int r) { return m_rows[size_t(r)].height; }, &top))
        return FALSE;
    // A row may be cut off at the bottom by up to a fifth of the default height and still count as
    // visible: 4 pixels for a default of 20. The right edge isn't tested, so a wide column that
    // starts inside the client passes.
    const int tolerance = m_nDefRowHeight > 0 ? m_nDefRowHeight * 20 / 100 : ui::DialogUnits::Standard().BaseY() / 4;
    return top + m_rows[size_t(row)].height - client.bottom <= tolerance;
}

bool CGridCtrl::isCellInView(int row, int col) const
{
    // This is looser than IsCellVisible: a row cut off by any amount is in view. The invalidating
    // methods use it so that a partly shown cell is still repainted.
    if (!IsValidCell(row, col))
        return false;
    const CellRange visible = GetVisibleRange();
    return (row < m_nFixedRows || (row >= visible.minRow && row <= visible.maxRow)) &&
           (col < m_nFixedCols || (col >= visible.minCol && col <= visible.maxCol));
}

void CGridCtrl::ResetScrollBars()
{
    if (!m_bAllowDraw)
        return;
    const CRect client = ClientRect();
    const int fixedWidth = GetFixedColumnsWidth();
    const int fixedHeight = GetFixedRowsHeight();
    // When the fixed strips fill the client there is no room to scroll in, and the page size would
    // be zero or negative, so the bars stay as they are.
    if (fixedWidth >= client.Width() || fixedHeight >= client.Height())
        return;
    const int pageHeight = client.Height() - fixedHeight;
    const int pageWidth = client.Width() - fixedWidth;
    const int scrolledHeight = GetTotalHeight() - fixedHeight;
    const int scrolledWidth = GetTotalWidth() - fixedWidth;
    // By the Win32 rule the last position is nMax - nPage + 1. With 500 pixels of scrolled rows
    // and a page of 200, nMax is 499 and the last position 300, which is just 500 - 200. A range
    // of 0 means that everything fits and hides the bar.
    const int vertical = scrolledHeight > pageHeight ? scrolledHeight - 1 : 0;
    const int horizontal = scrolledWidth > pageWidth ? scrolledWidth - 1 : 0;
    for (auto [bar, range, page] : {std::tuple<int, int, int>{ui::SB_VERT, vertical, pageHeight},
                                    std::tuple<int, int, int>{ui::SB_HORZ, horizontal, pageWidth}}) {
        ShowScrollBar(bar, range > 0);
        ui::SCROLLINFO info;
        // The position is left out of the mask, so this call sets no new one.
        info.fMask = ui::SIF_RANGE | ui::SIF_PAGE;
        info.nMin = 0;
        info.nMax = range;
        info.nPage = UINT(page);
        SetScrollInfo(bar, info);
    }
}

// Scroll bars -----------------------------------------------------------------------------------

int CGridCtrl::SetScrollPos(int bar, int pos, bool redraw)
{
    // The tip was placed over a cell at the old scroll position, so it is hidden before the cells
    // move.
    if (m_titleTip)
        m_titleTip->Hide();
    return ScrollWnd::SetScrollPos(bar, pos, redraw);
}

void CGridCtrl::SetScrollRange(int bar, int min, int max, bool redraw)
{
    ScrollWnd::SetScrollRange(bar, min, max, redraw);
}

int CGridCtrl::SetScrollInfo(int bar, const ui::SCROLLINFO &info, bool redraw)
{
    return ScrollWnd::SetScrollInfo(bar, info, redraw);
}

int CGridCtrl::GetScrollPos(int bar) const
{
    return ScrollWnd::GetScrollPos(bar);
}

void CGridCtrl::GetScrollRange(int bar, int *min, int *max) const
{
    ui::SCROLLINFO info;
    ScrollWnd::GetScrollInfo(bar, info);
    // Either pointer may be null when the caller wants only one end.
    if (min)
        *min = info.nMin;
    if (max)
        *max = info.nMax;
}

bool CGridCtrl::GetScrollInfo(int bar, ui::SCROLLINFO &info) const
{
    return ScrollWnd::GetScrollInfo(bar, info);
}

void CGridCtrl::ShowScrollBar(int bar, bool show)
{
    // The policy is set outright in both directions, so Qt doesn't show or hide a bar by its own
    // reckoning. Any bar value other than SB_VERT is taken as the horizontal one.
    const Qt::ScrollBarPolicy policy = show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (bar == ui::SB_VERT)
        setVerticalScrollBarPolicy(policy);
    else
        setHorizontalScrollBarPolicy(policy);
}

// Redrawing -------------------------------------------------------------------------------------

void CGridCtrl::InvalidateCell(int row, int col)
{
    CRect rect;
    if (!m_bAllowDraw || !isCellInView(row, col) || !GetCellRect(row, col, rect))
        return;
    // Takes in the pixel column and row that carry the grid lines, so they are repainted with the
    // cell.
    rect.right += 1;
    rect.bottom += 1;
    InvalidateRect(&rect);
}

void CGridCtrl::InvalidateCellNoErase(int row, int col)
{
    CRect rect;
    if (!m_bAllowDraw || !isCellInView(row, col) || !GetCellRect(row, col, rect))
        return;
    // Modes 0 and 1 have no vertical lines, so the cell's background runs into the last pixel
    // column and that must be repainted too. With a line there, the pixel doesn't change with the
    // cell and is left out. The bottom edge follows the same rule for modes 0 and 2.
    if (m_nGridLines == 0 || m_nGridLines == 1)
        rect.right += 1;
    if (m_nGridLines == 0 || m_nGridLines == 2)
        rect.bottom += 1;
    InvalidateRect(&rect);
}

void CGridCtrl::InvalidateRow(int row)
{
    if (!m_bAllowDraw || row < 0 || row >= int(m_rows.size()))
        return;
    const CellRange visible = GetVisibleRange();
    CRect first, last;
    // The strip runs from the first column drawn to the last visible one. Columns scrolled out
    // between the fixed and the first scrolled one need no care, as the two lie side by side on
    // screen.
    const int firstCol = m_nFixedCols > 0 ? 0 : visible.minCol;
    // A row scrolled off above has no rectangle, so nothing is invalidated for it.
    if (!GetCellRect(row, firstCol, first) || !GetCellRect(row, visible.maxCol, last))
        return;
    CRect rect(first.left, first.top, last.right + 1, last.bottom + 1);
    InvalidateRect(&rect);
}

BOOL CGridCtrl::RedrawCell(int row, int col, CDC *dc)
{
    CRect rect;
    if (!m_bAllowDraw || !IsCellVisible(row, col) || !GetCellRect(row, col, rect))
        return FALSE;
    // With a context from the caller the cell is drawn into it at once; the ways below go through
    // the window's own paint instead.
    if (dc) {
        paintOneCell(dc, row, col);
        return TRUE;
    }
    CRect area(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
    // While this is set, cells are only marked, so that many changes can share one later paint.
    if (m_deferCellPaints) {
        InvalidateRect(&area);
        return TRUE;
    }
    // Drawing happens only in a paint: the paint that follows draws just this cell.
    m_redrawRow = row;
    m_redrawCol = col;
    RedrawNow(&area);
    // OnPaint runs inside RedrawNow and reads these two, so they must be set before it and cleared
    // after it. Row -1 means no single cell and sends later paints to OnDraw.
    m_redrawRow = m_redrawCol = -1;
    return TRUE;
}

void CGridCtrl::paintOneCell(CDC *dc, int row, int col)
{
    CRect rect;
    if (!GetCellRect(row, col, rect))
        return;
    if (row < m_nFixedRows || col < m_nFixedCols) {
        DrawFixedCell(dc, row, col, rect, true);
        return;
    }
    // Grid line modes are 0 for none, 1 for horizontal, 2 for vertical and 3 for both. The
    // rectangle must be widened here just as in OnDraw, or a cell redrawn alone would differ from
    // one drawn in a full paint.
    const bool vertical = m_nGridLines >= 2;
    const bool horizontal = m_nGridLines == 1 || m_nGridLines == 3;
    if (!vertical)
        rect.right += 1;
    if (!horizontal)
        rect.bottom += 1;
    if (rect.IsRectEmpty())
        return;
    DrawCell(dc, row, col, rect, true);
    CPen pen(PS_SOLID, 0, m_crGridColour);
    CPen *old = dc->SelectObject(&pen);
    // The lines lie on the pixels just outside the cell's rectangle. In mode 3, a cell of 40 to 99
    // by 20 to 39 gets a line along y 39 and one down x 99, both through the shared corner.
    if (horizontal)
        line(dc, rect.left, rect.bottom, rect.right + 1, rect.bottom);
    if (vertical)
        line(dc, rect.right, rect.top, rect.right, rect.bottom + 1);
    dc->SelectObject(old);
}

void CGridCtrl::OnPaint()
{
    ui::PaintDC dc(*this);
    // A cell's immediate redraw paints the cell alone, unless the window had an update pending
    // (after it was enabled, say): the paint then covers that too and draws it all.
    CRect cell, clip;
    const bool cellAlone =
        m_redrawRow >= 0 && GetCellRect(m_redrawRow, m_redrawCol, cell) && dc.GetClipBox(&clip) != RGN_ERROR &&
        CRect(cell.left, cell.top, cell.right + 1, cell.bottom + 1).toQRect().contains(clip.toQRect());
    if (cellAlone)
        paintOneCell(&dc, m_redrawRow, m_redrawCol);
    else
        OnDraw(&dc);
    // Comes after the cells in both cases, as they would paint over it.
    paintResizeLine(&dc);
}

// Painting --------------------------------------------------------------------------------------

void CGridCtrl::OnDraw(CDC *dc)
{
    // The order of the steps matters: backgrounds first, then the dark lines of the fixed strips,
    // then the cells, then the grid lines. Each later step paints over the earlier ones or fills
    // pixels they left free.
    CRect clip;
    if (dc->GetClipBox(&clip) == RGN_ERROR)
        return;
    const CRect client = ClientRect();
    const bool enabled = IsWindowEnabled();
    const int fixedWidth = GetFixedColumnsWidth();
    const int fixedHeight = GetFixedRowsHeight();
    CRect covered;
    const CellRange visible = GetVisibleRange(&covered);
    const QRegion region = paintRegion(dc);

    // Background.
    auto fill = [&](const CRect &rect, COLORREF colour) {
        const CRect part = intersect(rect, clip);
        if (!part.IsRectEmpty())
            dc->FillSolidRect(part, colour);
    };
    // The fills go from the strips to the scrolled area and then to the space right of the last
    // column and below the last row. The last two do the job where the cells don't fill the
    // client.
    fill(CRect(0, 0, fixedWidth, covered.bottom), m_crFixedBkColour);
    fill(CRect(fixedWidth - 1, 0, client.right, fixedHeight), m_crFixedBkColour);
    fill(CRect(fixedWidth, fixedHeight, covered.right, covered.bottom), enabled ? m_crBkColour : m_crBkColourDisabled);
    fill(CRect(covered.right, fixedHeight, client.right, covered.bottom), m_crBeyondColour);
    fill(CRect(0, covered.bottom, client.right, client.bottom), m_crBeyondColour);

    // The dark line under each fixed row and right of each fixed column.
    const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    // Each line takes the last pixel row of its fixed row, which the fixed cells leave free
    // because their rectangles end one short. Two fixed rows of 20 get lines at y 19 and 39, and
    // these run on past the last column to the client's edge.
    for (int row = 0, y = 0; row < m_nFixedRows; ++row) {
        y += m_rows[size_t(row)].height;
        fill(CRect(0, y - 1, client.right, y), dark);
    }
    for (int col = 0, x = 0; col < m_nFixedCols; ++col) {
        x += m_columns[size_t(col)].width;
        fill(CRect(x - 1, 0, x, client.bottom), dark);
    }

    // Column and row extents of everything drawn: the fixed ones and the visible scrolled ones.
    struct Span {
        int index, start, size;
    };
    // The result lists the fixed items first and then jumps to the first scrolled one. With one
    // fixed column of 30, first column 4 and widths of 50, the spans start at 0, 30 and 80 for
    // columns 0, 4 and 5. An empty visible range leaves just the fixed ones.
    auto spans = [](int fixed, int first, int last, auto size, int fixedExtent) {
        std::vector<Span> out;
        int at = 0;
        for (int i = 0; i < fixed; ++i) {
            out.push_back({i, at, size(i)});
            at += size(i);
        }
        at = fixedExtent;
        for (int i = first; i <= last && i >= 0; ++i) {
            out.push_back({i, at, size(i)});
            at += size(i);
        }
        return out;
    };
    const std::vector<Span> cols = spans(
        m_nFixedCols, visible.minCol, visible.maxCol, [this](int c) { return m_columns[size_t(c)].width; }, fixedWidth);
    const std::vector<Span> rows = spans(
        m_nFixedRows, visible.minRow, visible.maxRow, [this](int r) { return m_rows[size_t(r)].height; }, fixedHeight);
    const bool vertical = m_nGridLines >= 2;
    const bool horizontal = m_nGridLines == 1 || m_nGridLines == 3;

    for (const Span &r : rows) {
        // A row's cells reach at most one pixel below it.
        if (!overlaps(CRect(clip.left, r.start, clip.right, r.start + r.size + 1), clip))
            continue;
        for (const Span &c : cols) {
            const bool fixed = r.index < m_nFixedRows || c.index < m_nFixedCols;
            // This equals what GetCellRect gives, but the spans spare it from adding up the widths
            // and heights again for each cell.
            CRect rect(c.start, r.start, c.start + c.size - 1, r.start + r.size - 1);
            if (!fixed) {
                if (!vertical)
                    rect.right += 1;
                if (!horizontal)
                    rect.bottom += 1;
            }
            // Takes in the line pixels, so a cell is also drawn when only its edge needs paint. An
            // empty region means that the clip box alone decides.
            const CRect outer(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
            if (rect.IsRectEmpty() || !overlaps(outer, clip) || (!region.isEmpty() && !region.intersects(outer.toQRect())))
                continue;
            if (fixed)
                DrawFixedCell(dc, r.index, c.index, rect);
            else
                DrawCell(dc, r.index, c.index, rect);
        }
    }

    CPen pen;
    if (!pen.CreatePen(PS_SOLID, 0, m_crGridColour))
        return;
    CPen *old = dc->SelectObject(&pen);
    // Only the lines the clip box holds.
    for (const Span &c : cols)
        if (const int x = c.start + c.size - 1;
            vertical && c.index >= m_nFixedCols && c.size > 0 && x >= clip.left && x < clip.right)
            line(dc, x, fixedHeight, x, covered.bottom);
    // A hidden row is left out because its line would fall at its start minus one, on top of the
    // row above. The lines cross only the scrolled area, from the fixed strip to the end of the
    // last column.
    for (const Span &r : rows)
        if (const int y = r.start + r.size - 1;
            horizontal && r.index >= m_nFixedRows && r.size > 0 && y >= clip.top && y < clip.bottom)
            line(dc, fixedWidth, y, covered.right, y);
    dc->SelectObject(old);
}

BOOL CGridCtrl::DrawFixedCell(CDC *dc, int row, int col, CRect rect, bool)
{
    if (!m_bAllowDraw)
        return FALSE;
    // A hidden cell counts as drawn, so it returns TRUE; FALSE means that drawing is off or there
    // is no such cell.
    if (GetRowHeight(row) == 0 || GetColumnWidth(col) == 0)
        return TRUE;
    const CGridCell *cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    const bool enabled = IsWindowEnabled();
    // On a printer the fixed cells keep the paper's background, though their edges are still
    // drawn.
    if (!dc->IsPrinting())
        dc->FillSolidRect(rect, OwnColourOr(cell->bkColour, m_crFixedBkColour));
    dc->SetTextColor(OwnColourOr(cell->fgColour, enabled ? m_crFixedTextColour : m_crFixedTextColourDisabled));
    CFont *oldFont = dc->SelectObject(&CFontAt(cell->font));

    // Raised edge.
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    // The dark sides come after the light ones and so take the corners they share. The rectangle
    // then shrinks by one pixel all round to keep the image and text off the edge.
    dc->FillSolidRect(rect.left, rect.top, rect.Width(), 1, light);
    dc->FillSolidRect(rect.left, rect.top, 1, rect.Height(), light);
    dc->FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), dark);
    dc->FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, dark);
    rect = CRect(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);

    if (m_pImageList && cell->image >= 0 && cell->image < int(m_pImageList->size())) {
        const QImage &image = (*m_pImageList)[size_t(cell->image)];
        const int y = rect.top + (rect.Height() - image.height()) / 2;
        // An image with no text beside it is centred; otherwise it sits half a margin from the
        // left.
        const int x = cell->text.IsEmpty() ? rect.left + (rect.Width() - image.width()) / 2 : rect.left + m_nMargin / 2;
        CDC source;
        CBitmap bitmap;
        bitmap.Attach(image);
        if (source.CreateCompatibleDC(dc) && source.SelectObject(&bitmap))
            dc->BitBlt(x, y, image.width(), image.height(), &source, 0, 0, SRCCOPY);
        // The space is taken even if the image couldn't be drawn. With a margin of 4 and an image
        // 16 wide, the image starts at 2 and the text at 16 + 4 + 4 = 24.
        rect.left += image.width() + m_nMargin;
    }
    dc->SetBkMode(TRANSPARENT);
    rect.left += m_nMargin;
    rect.right -= m_nMargin;

    // The sort mark goes onto a copy, so the cell's own text stays as it is. A column that is
    // second in the sort order and descending shows its text followed by " <2"; the number is the
    // place in m_sortOrder counted from 1.
    CString text = cell->text;
    if (m_bFixedRowClicks) {
        for (size_t i = 0; i < m_sortOrder.size(); ++i) {
            if (m_sortOrder[i].column == col) {
                text.AppendFormat(" %s%d", m_sortOrder[i].ascending ? ">" : "<", int(i + 1));
                break;
            }
        }
    }
    dc->DrawText(text, rect,
                 UINT(cell->format) | ellipsisFlag(cell->ellipsis) | DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE);
    dc->SelectObject(oldFont);
    return TRUE;
}

BOOL CGridCtrl::DrawCell(CDC *dc, int row, int col, CRect rect, bool)
{
    if (!m_bAllowDraw)
        return FALSE;
    if (GetRowHeight(row) == 0 || GetColumnWidth(col) == 0)
        return TRUE;
    const CGridCell *cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    const bool enabled = IsWindowEnabled();
    const bool printing = dc->IsPrinting();
    const COLORREF back = OwnColourOr(cell->bkColour, enabled ? m_crBkColour : m_crBkColourDisabled);
    const COLORREF fore = OwnColourOr(cell->fgColour, enabled ? m_crTextColour : m_crTextColourDisabled);
    const bool focused = hasFocus() || viewport()->hasFocus() || IsEditorFocused();
    // Saves the pens, brushes, font and colours that are changed below. Each return after this
    // point must call RestoreDC first, or the next cell starts with this one's settings.
    const int saved = dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);

    // The first state that fits wins: disabled, then focused, then selected, then plain. A
    // disabled grid ignores the cell's own colours, and the focused cell gets a frame instead of
    // the highlight even when it is selected. Neither focus nor selection is shown in print.
    if (!enabled) {
        dc->FillSolidRect(rect, m_crBkColourDisabled);
        dc->SetTextColor(m_crTextColourDisabled);
    } else if (focused && !m_bNoFocusRect && (cell->state & GVIS_FOCUSED) && !(cell->state & GVIS_NOFOCUS) &&
               !printing) {
        dc->FillSolidRect(rect, back);
        dc->SelectStockObject(BLACK_PEN);
        dc->SelectStockObject(HOLLOW_BRUSH);
        dc->Rectangle(rect);
        dc->SetTextColor(fore);
    } else if (!m_bNoSelectionHighlight && (m_selectedRows.count(row) || (cell->state & GVIS_SELECTED)) &&
               cell->type != GVT_BUTTON && !(cell->state & GVIS_NOHIGHLIGHT) && !printing) {
        dc->FillSolidRect(rect, GetSysColor(COLOR_HIGHLIGHT));
        dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        dc->FillSolidRect(rect, back);
        dc->SetTextColor(fore);
    }
    // The drop frame is added on top of whichever state was drawn above; the hollow brush keeps
    // its background.
    if ((cell->state & GVIS_DROPHILITED) && !printing) {
        dc->SelectStockObject(BLACK_PEN);
        dc->SelectStockObject(HOLLOW_BRUSH);
        dc->Rectangle(rect);
    }
    dc->SelectObject(&CFontAt(cell->font));
    const UINT format = UINT(cell->format) | ellipsisFlag(cell->ellipsis);

    if (cell->type == GVT_PARENTDRAWN) {
        rect.left += m_nMargin;
        rect.right -= m_nMargin;
        dc->DrawText(cell->text, rect, format | DT_EDITCONTROL | DT_NOPREFIX);
        NM_GRIDDRAW record;
        record.hdr.code = GVN_DRAWCELL;
        record.iRow = row;
        record.iColumn = col;
        record.pDC = dc;
        record.rect = rect;
        // The owner draws over the background and text already there, in the rectangle less its
        // margins. The record is a local variable and the context is restored right after, so
        // changes the owner makes to pens or colours don't reach other cells.
        SendToOwner(record.hdr);
        dc->RestoreDC(saved);
        return TRUE;
    }
    if (cell->type == GVT_CHECKBOX || cell->type == GVT_EXPAND) {
        const CSize box = CheckBoxSize();
        // An empty value draws no box, but its width is still taken off below, so texts in the
        // column stay aligned.
        if (cell->value.vt != VT_EMPTY) {
            const int top = rect.top + (rect.Height() - box.cy) / 2;
            const int left = cell->textAbsent ? rect.left + (rect.Width() - box.cx) / 2 - 1 : rect.left + m_nMargin;
            const CRect frame(left, top, left + box.cx, top + box.cy);
            CPen framePen(PS_SOLID, 0, enabled ? RGB(0, 0, 0) : m_crTextColourDisabled);
            CBrush fillBrush(enabled ? RGB(255, 255, 255) : m_crBkColourDisabled);
            dc->SelectObject(&framePen);
            dc->SelectObject(&fillBrush);
            dc->Rectangle(frame);
            const bool on = readsTrue(cell->value);
            const int midX = frame.left + box.cx / 2;
            const int midY = frame.top + box.cy / 2;
            if (cell->type == GVT_CHECKBOX && on) {
                // A tick of three strokes, each a pixel above the last.
                for (int i = 0; i < 3; ++i) {
                    // For a 13 pixel box at 0, 0 the middle is 6, 6. The first stroke goes from 2,
                    // 6 down to 5, 8 and up towards 11, 4.
                    const int y = midY + 1 - i;
                    line(dc, frame.left + 2, y - 1, midX - 1, y + 1);
                    line(dc, midX - 1, y + 1, frame.right - 2, y - (box.cx / 2 - 2) + 1);
                }
            } else if (cell->type == GVT_EXPAND) {
                // A true value shows a minus sign. Otherwise the upright stroke is added to make
                // it a plus.
                line(dc, frame.left + 2, midY, frame.right - 2, midY);
                if (!on)
                    line(dc, midX, frame.top + 2, midX, frame.bottom - 2);
            }
        }
        rect.left += box.cx + 2 * m_nMargin;
    } else if (cell->type == GVT_BUTTON) {
        // The button face fills the whole cell and the text rectangle isn't moved, so the text is
        // drawn on top of the face.
        CRect button = rect;
        dc->DrawFrameControl(&button, DFC_BUTTON,
                             DFCS_BUTTONPUSH | DFCS_FLAT | ((cell->state & GVIS_READONLY) ? DFCS_INACTIVE : 0));
    }
    if (m_pImageList && cell->image >= 0 && cell->image < int(m_pImageList->size())) {
        const QImage &image = (*m_pImageList)[size_t(cell->image)];
        CDC source;
        CBitmap bitmap;
        bitmap.Attach(image);
        if (source.CreateCompatibleDC(dc) && source.SelectObject(&bitmap))
            dc->BitBlt(rect.left + m_nMargin / 2, rect.top + (rect.Height() - image.height()) / 2, image.width(),
                       image.height(), &source, 0, 0, SRCCOPY);
        rect.left += image.width() + m_nMargin;
    }
    rect.left += m_nMargin;
    rect.right -= m_nMargin;
    dc->DrawText(cell->text, rect, format | DT_EDITCONTROL | DT_NOPREFIX);
    dc->RestoreDC(saved);
    return TRUE;
}

QImage CGridCtrl::CreateDragImage(CSize *size)
{
    CRect rect;
    // There is no image when the focus cell is invalid, scrolled off or hidden. Callers must be
    // ready for a null QImage, and size is then not written.
    if (!GetCellRect(m_focusRow, m_focusCol, rect) || rect.IsRectEmpty())
        return QImage();
    CDC dc;
    CBitmap bitmap;
    if (!dc.CreateCompatibleDC(nullptr) || !bitmap.CreateCompatibleBitmap(&dc, rect.Width(), rect.Height()))
        return QImage();
    CBitmap *old = dc.SelectObject(&bitmap);
    DrawCell(&dc, m_focusRow, m_focusCol, CRect(0, 0, rect.Width(), rect.Height()), true);
    // The bitmap is taken out of the context before its pixels are read.
    dc.SelectObject(old);
    // The key is the grid's background colour, not the cell's, so a cell with a background of its
    // own stays opaque. Any other pixel of exactly the key colour, text included, turns
    // transparent too.
    const COLORREF mask = IsWindowEnabled() ? m_crBkColour : m_crBkColourDisabled;
    QImage image = bitmap.GetImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb transparentOf = ColorRefToQColor(mask).rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto *pixels = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((pixels[x] | 0xFF000000u) == (transparentOf | 0xFF000000u))
                pixels[x] = 0;
    }
    if (size)
        *size = CSize(rect.Width(), rect.Height());
    return image;
}

CSize CGridCtrl::GetCellExtent(int row, int col, CDC *dc)
{
    const CGridCell *cell = GetCell(row, col);
    if (!cell || !dc)
        return CSize();
    LOGFONT log = FontAt(cell->font);
    // Fixed cells are measured at semi-bold weight, whatever weight their font has.
    if (row < m_nFixedRows || col < m_nFixedCols)
        log.lfWeight = 600;
    CFont font;
    font.CreateFontIndirect(&log);
    CFont *old = dc->SelectObject(&font);
    // An empty cell is given the height of a space, so it still asks for a full line of text.
    const CSize text =
        cell->text.IsEmpty() ? CSize(0, dc->GetTextExtent(CString(" ")).cy) : dc->GetTextExtent(cell->text);
    dc->SelectObject(old);
    const CSize box = CheckBoxSize();
    // The box size is the least for every cell, and cells that show a box add it once more. With a
    // margin of 4, a text of 40 by 15 and a box of 13 by 13, a plain cell needs 48 by 23 and a
    // check box cell 61 by 36.
    CSize extent(std::max(text.cx, box.cx) + 2 * m_nMargin, std::max(text.cy, box.cy) + 2 * m_nMargin);
    if (cell->type == GVT_CHECKBOX || cell->type == GVT_EXPAND) {
        extent.cx += box.cx;
        extent.cy += box.cy;
    }
    if (m_pImageList && cell->image >= 0 && cell->image < int(m_pImageList->size())) {
        const QImage &image = (*m_pImageList)[size_t(cell->image)];
        extent.cx += m_nMargin + image.width();
        extent.cy = std::max(extent.cy, image.height());
    }
    return extent;
}

// Title tip -------------------------------------------------------------------------------------

void CGridCtrl::ShowTitleTip(int row, int col)
{
    CRect textRect, cellRect;
    const CGridCell *cell = GetCell(row, col);
    // No tip appears for a cell scrolled off above or to the left, as it has no rectangle.
    if (!m_titleTip || !m_bTitleTips || !cell || !GetCellTextRect(row, col, textRect) ||
        !GetCellRect(row, col, cellRect))
        return;
    const LOGFONT font = FontAt(cell->font);
    m_titleTip->Show(textRect, cell->text, 0, &cellRect, &font);
}

bool CGridCtrl::PreTranslateMessage(const ui::Msg &msg)
{
    // While the tip is shown, it alone decides about key presses and the base class doesn't see
    // them here. Other messages take the normal way.
    if (m_titleTip && m_titleTip->IsShown() && msg.message == WM_KEYDOWN)
        return m_titleTip->PreTranslateMessage(msg);
    return ScrollWnd::PreTranslateMessage(msg);
}
