/*
 * Maintains the selection outline as sorted pixel runs and answers which handle or zone a point
 * falls in. AddRect and RemoveRect first bring the rectangle list and the bounding rectangle up to
 * date, then rebuild or insert the affected runs, since the rebuild steps read both. Draw inverts
 * the row runs whole and the column runs with the crossings cut out; those cut pieces are cached
 * until the next change. Hit tests use only the bounding rectangle and the handle squares, not the
 * runs.
 */
#include "designer/dragframe.h"

#include <QPainter>

#include <algorithm>

namespace {

using Segment = CDragFrame::Segment;

// A handle square reaches this far before and after the pixel it marks (seven pixels square).
constexpr int kHandleBefore = 3;
// An exclusive end: a handle marking pixel 10 spans 7 to 14, so pixels 7 to 13.
constexpr int kHandleAfter = 4;

// Inserts `s` into `list` (sorted by line, then start), merging it with the segments of its line that
// it touches or overlaps.
void insertSegment(std::vector<Segment> &list, const Segment &s)
{
    // Finds the first run of the line, or the place where the line would go, so a later insert
    // keeps the list sorted.
    auto it =
        std::lower_bound(list.begin(), list.end(), s.line, [](const Segment &a, int line) { return a.line < line; });
    for (; it != list.end() && it->line == s.line; ++it) {
        // Ends are exclusive, so equality means the runs are adjacent: 0-5 and 5-9 become 0-9.
        if (s.to >= it->from && it->to >= s.from) {
            it->from = std::min(it->from, s.from);
            it->to = std::max(it->to, s.to);
            // The widened run may now reach later ones, which are swallowed too: with 0-3 and 6-9
            // present, adding 2-7 first gives 0-7, then 0-9.
            auto next = it + 1;
            for (; next != list.end() && next->line == s.line && next->from <= it->to; ++next)
                it->to = std::max(it->to, next->to);
            list.erase(it + 1, next);
            return;
        }
        // This run starts after the new one without touching it, so the new one belongs right
        // before it.
        if (it->from > s.from)
            break;
    }
    list.insert(it, s);
}

// Replaces the segments of line `line` in `list` by `replacement` (all of that line).
void replaceLine(std::vector<Segment> &list, int line, const std::vector<Segment> &replacement)
{
    const auto byLine = [](const Segment &a, const Segment &b) { return a.line < b.line; };
    // The comparison looks at the line only, so the zero start and end of the probe do not matter.
    const auto run = std::equal_range(list.begin(), list.end(), Segment{line, 0, 0}, byLine);
    const auto at = list.erase(run.first, run.second);
    // The replacement must already be sorted and merged, as the rebuild functions make it; it is
    // inserted unchecked. An empty one just removes the line.
    list.insert(at, replacement.begin(), replacement.end());
}

bool contains(const std::vector<int> &lines, int line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool inside(const CRect &r, CPoint p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

CRect unionOf(const CRect &a, const CRect &b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// One boundary of the three-part split of a length: the middle part takes the remainder.
int firstThird(int start, int length)
{
    // A remainder of one goes to the middle part, a remainder of two is shared by the outer parts:
    // 10 pixels have boundaries 3 and 7 (3, 4, 3), 11 pixels have 4 and 7 (4, 3, 4).
    return start + length / 3 + (length % 3 == 2 ? 1 : 0);
}
int secondThird(int start, int length)
{
    return start + 2 * (length / 3) + (length % 3 != 0 ? 1 : 0);
}

} // namespace

// Must run after each change of the bounding rectangle. The order of the array is the handle code
// less one, which Handle and HitHandle rely on.
void CDragFrame::recalcHandles()
{
    const CRect &b = m_bounds;
    const int mx = (b.left + b.right) / 2;
    const int my = (b.top + b.bottom) / 2;
    // Around the outline pixel each marks: the last column and row for the right and bottom sides.
    const auto around = [](int x, int y) {
        return CRect(x - kHandleBefore, y - kHandleBefore, x + kHandleAfter, y + kHandleAfter);
    };
    m_handles = {around(b.left, b.top),
                 around(mx, b.top),
                 around(b.right - 1, b.top),
                 around(b.right - 1, my),
                 around(b.right - 1, b.bottom - 1),
                 around(mx, b.bottom - 1),
                 around(b.left, b.bottom - 1),
                 around(b.left, my),
                 around(mx, my)};
}

// Recomputes the row from the bounding rectangle and all the rectangles, because merged runs no
// longer tell which rectangle a pixel came from. Erasing one edge directly could cut another that
// shares the row.
void CDragFrame::rebuildRow(int y)
{
    std::vector<Segment> row;
    if (!m_bounds.IsRectEmpty() && (y == m_bounds.top || y == m_bounds.bottom - 1))
        insertSegment(row, {y, m_bounds.left, m_bounds.right});
    for (const CRect &r : m_rects)
        if (y == r.top || y == r.bottom - 1)
            insertSegment(row, {y, r.left, r.right});
    replaceLine(m_rows, y, row);
}

void CDragFrame::rebuildColumn(int x)
{
    std::vector<Segment> column;
    if (!m_bounds.IsRectEmpty() && (x == m_bounds.left || x == m_bounds.right - 1))
        insertSegment(column, {x, m_bounds.top, m_bounds.bottom});
    for (const CRect &r : m_rects)
        if (x == r.left || x == r.right - 1)
            insertSegment(column, {x, r.top, r.bottom});
    replaceLine(m_columns, x, column);
}

// Adds the four edges of a rectangle, leaving out lines listed in `rows` and `columns`, which the
// caller has just rebuilt with these edges included. A rectangle one pixel high gives the same row
// twice, which merges into one run.
void CDragFrame::insertEdges(const CRect &r, const std::vector<int> &rows, const std::vector<int> &columns)
{
    for (const int y : {r.top, r.bottom - 1})
        if (!contains(rows, y))
            insertSegment(m_rows, {y, r.left, r.right});
    for (const int x : {r.left, r.right - 1})
        if (!contains(columns, x))
            insertSegment(m_columns, {x, r.top, r.bottom});
}

void CDragFrame::AddRect(const CRect &rect)
{
    if (rect.IsRectEmpty())
        return;
    m_piecesValid = false;
    // Stored before any rebuild below, so that the rebuilt lines include it.
    m_rects.push_back(rect);
    // The first rectangle is its own bounding rectangle, so one set of edges serves for both.
    if (m_bounds.IsRectEmpty()) {
        m_bounds = rect;
        recalcHandles();
        insertEdges(rect, {}, {});
        return;
    }
    const CRect old = m_bounds;
    // Only growth past a side moves the outline; a rectangle that merely touches a side falls
    // through to the plain insert at the end.
    if (rect.left < old.left || rect.top < old.top || rect.right > old.right || rect.bottom > old.bottom) {
        m_bounds = unionOf(old, rect);
        recalcHandles();
        // The old outline's lines are rebuilt whole (with the new rectangle on them); the rest of the
        // new outline and of the rectangle is inserted.
        const std::vector<int> rows{old.top, old.bottom - 1};
        const std::vector<int> columns{old.left, old.right - 1};
        for (const int y : rows)
            rebuildRow(y);
        for (const int x : columns)
            rebuildColumn(x);
        insertEdges(m_bounds, rows, columns);
        insertEdges(rect, rows, columns);
        return;
    }
    insertEdges(rect, {}, {});
}

void CDragFrame::RemoveRect(const CRect &rect)
{
    if (m_rects.empty())
        return;
    if (m_rects.size() == 1) {
        // Resetting drops the outline and handles but keeps the handle style.
        if (m_rects.front() == rect)
            Reset();
        return;
    }
    const auto found = std::find(m_rects.begin(), m_rects.end(), rect);
    if (found == m_rects.end())
        return;
    m_piecesValid = false;
    // Only one of several equal rectangles goes; the others keep the shared edges alive in the
    // rebuilds below.
    m_rects.erase(found);
    const CRect old = m_bounds;
    if (rect.left != old.left && rect.top != old.top && rect.right != old.right && rect.bottom != old.bottom) {
        // Inside, touching no side: the bounding rectangle stays.
        rebuildRow(rect.top);
        rebuildRow(rect.bottom - 1);
        rebuildColumn(rect.left);
        rebuildColumn(rect.right - 1);
        return;
    }
    m_bounds = m_rects.front();
    for (const CRect &r : m_rects)
        m_bounds = unionOf(m_bounds, r);
    recalcHandles();
    // Lines that may lose pixels are the old outline's and the removed rectangle's, up to four
    // each way; duplicates are left out so each is rebuilt once.
    std::vector<int> rows{old.top, old.bottom - 1};
    std::vector<int> columns{old.left, old.right - 1};
    for (const int y : {rect.top, rect.bottom - 1})
        if (!contains(rows, y))
            rows.push_back(y);
    for (const int x : {rect.left, rect.right - 1})
        if (!contains(columns, x))
            columns.push_back(x);
    for (const int y : rows)
        rebuildRow(y);
    for (const int x : columns)
        rebuildColumn(x);
    // The shrunken outline may lie on lines not rebuilt above, and those only gain pixels.
    insertEdges(m_bounds, rows, columns);
}

void CDragFrame::Reset()
{
    m_bounds = CRect();
    m_handles = {};
    m_rects.clear();
    m_rows.clear();
    m_columns.clear();
    m_columnPieces.clear();
    // With no columns the empty piece list is already right.
    m_piecesValid = true;
}

const std::vector<Segment> &CDragFrame::columnPieces() const
{
    if (m_piecesValid)
        return m_columnPieces;
    // A pixel where a row segment crosses a column segment belongs to the row: inverted twice it
    // would vanish from the outline.
    m_columnPieces.clear();
    for (const Segment &c : m_columns) {
        int from = c.from;
        auto it = std::lower_bound(m_rows.begin(), m_rows.end(), c.from,
                                   [](const Segment &a, int line) { return a.line < line; });
        // Walks the rows crossing this column from top to bottom. Runs of one row never touch, so
        // at most one of them covers the column's pixel.
        for (; it != m_rows.end() && it->line < c.to; ++it) {
            if (it->from > c.line || it->to <= c.line)
                continue;
            // A covered pixel at the very start leaves no piece before it. For a lone 10 by 10
            // rectangle at the origin, column 0 runs 0-10 and rows 0 and 9 cover its ends, leaving
            // 1-9.
            if (it->line > from)
                m_columnPieces.push_back({c.line, from, it->line});
            from = it->line + 1;
        }
        if (from < c.to)
            m_columnPieces.push_back({c.line, from, c.to});
    }
    m_piecesValid = true;
    return m_columnPieces;
}

void CDragFrame::Draw(QPainter &painter) const
{
    painter.save();
    // This mode inverts the destination and ignores the source colour, so the black below has no
    // effect. To erase by drawing again, call Draw before changing the rectangles or the handle
    // style.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    // Each pixel run is a one-pixel fill, so its end stays outside it as a GDI line's does.
    for (const Segment &s : m_rows)
        painter.fillRect(s.from, s.line, s.to - s.from, 1, Qt::black);
    for (const Segment &s : columnPieces())
        painter.fillRect(s.line, s.from, 1, s.to - s.from, Qt::black);
    constexpr int kSideHandles = kHandleCount - 1;
    if (m_handleStyle == kSolidHandles) {
        for (int i = 0; i < kSideHandles; ++i)
            painter.fillRect(m_handles[std::size_t(i)].toQRect(), Qt::black);
    } else if (m_handleStyle == kHollowHandles) {
        for (int i = 0; i < kSideHandles; ++i) {
            const CRect &h = m_handles[std::size_t(i)];
            // The square's border, each pixel once.
            painter.fillRect(h.left, h.top, h.Width(), 1, Qt::black);
            painter.fillRect(h.left, h.bottom - 1, h.Width(), 1, Qt::black);
            // The sides leave out the corners already inverted by the top and bottom rows: 7
            // pixels across, 5 down.
            painter.fillRect(h.left, h.top + 1, 1, h.Height() - 2, Qt::black);
            painter.fillRect(h.right - 1, h.top + 1, 1, h.Height() - 2, Qt::black);
        }
    }
    painter.restore();
}

int CDragFrame::HitHandle(CPoint point) const
{
    // On a small frame squares overlap and the lowest code wins, so the centre is found last.
    // Squares reach three pixels past the outline, so a hit does not imply Contains.
    for (int code = 1; code <= kHandleCount; ++code)
        if (inside(Handle(code), point))
            return code;
    return 0;
}

bool CDragFrame::Contains(CPoint point) const
{
    return inside(m_bounds, point);
}

int CDragFrame::ZoneOf(CPoint point) const
{
    const CRect &b = m_bounds;
    const auto part = [](int v, int start, int length) {
        // A point before the start falls into the first part and one past the end into the last,
        // so outside points take the nearest zone. In a 10 by 10 frame at the origin, (8, 1) is
        // column 2, row 0: zone 3.
        return v < firstThird(start, length) ? 0 : v < secondThird(start, length) ? 1 : 2;
    };
    static constexpr int kZones[3][3] = {{1, 2, 3}, {8, 9, 4}, {7, 6, 5}};
    return kZones[part(point.y, b.top, b.Height())][part(point.x, b.left, b.Width())];
}

// Gives the rectangle's own edges, unlike the squares, which sit on the last pixel: for a width of
// 0 to 10, code 4 answers x = 10 while its square surrounds 9.
CPoint CDragFrame::HandlePoint(int code) const
{
    const CRect &b = m_bounds;
    const int mx = (b.left + b.right) / 2;
    const int my = (b.top + b.bottom) / 2;
    switch (code) {
    case 1:
        return {b.left, b.top};
    case 2:
        return {mx, b.top};
    case 3:
        return {b.right, b.top};
    case 4:
        return {b.right, my};
    case 5:
        return {b.right, b.bottom};
    case 6:
        return {mx, b.bottom};
    case 7:
        return {b.left, b.bottom};
    case 8:
        return {b.left, my};
    case 9:
        return {mx, my};
    default:
        return {};
    }
}
