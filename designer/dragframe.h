#pragma once
// CDragFrame: the outline of the selected items on the designer canvas, drawn by inverting pixels so
// that drawing it twice restores what lay below. It holds the outlines of a set of rectangles and of
// their bounding rectangle as merged one-pixel segments, one list per direction, so every outline
// pixel is inverted exactly once; eight sizing handles and a centre square sit on the bounding
// rectangle. A change rebuilds only the rows and columns it touches.
#include "platform/graphics/rect.h"

#include <array>
#include <vector>

class QPainter;

class CDragFrame {
public:
    // Handle styles: inverted solid squares, hollow squares; any other value draws no handles.
    static constexpr int kSolidHandles = 1;
    static constexpr int kHollowHandles = 2;
    // Handle codes: 1 top-left, then clockwise to 8 left-middle; 9 the centre square.
    static constexpr int kHandleCount = 9;

    // A run of outline pixels on one row (a horizontal segment: pixels from .. to - 1 of row `line`)
    // or one column (a vertical segment). Within a row or column no two segments touch.
    struct Segment {
        int line = 0;
        int from = 0;
        int to = 0;
        bool operator==(const Segment &o) const { return line == o.line && from == o.from && to == o.to; }
    };

    explicit CDragFrame(int handleStyle) : m_handleStyle(handleStyle) {}

    // Adds the outline of `rect` (right and bottom exclusive); an empty rectangle is ignored. A
    // rectangle reaching outside the bounding rectangle widens it and moves the handles.
    void AddRect(const CRect &rect);
    // Removes the first rectangle equal to `rect`; nothing when there is none. When it lay on a side
    // of the bounding rectangle, that becomes the union of the others.
    void RemoveRect(const CRect &rect);
    // Empties the frame.
    void Reset();

    // Inverts the outline's pixels (RasterOp_NotDestination); solid handles invert their eight squares,
    // hollow ones their eight squares' borders, the centre square never. The painter's state is kept.
    void Draw(QPainter &painter) const;

    // The code of the first handle square (in code order) holding `point`, or 0.
    int HitHandle(CPoint point) const;
    // Whether `point` lies in the bounding rectangle.
    bool Contains(CPoint point) const;
    // The zone of `point` in the bounding rectangle cut into three by three parts, coded as the
    // handles (1 2 3 / 8 9 4 / 7 6 5); the middle part takes the remainder (10 pixels: 3, 4, 3).
    // Whether the point lies inside is not tested.
    int ZoneOf(CPoint point) const;
    // The point of the bounding rectangle that handle `code` marks (right and bottom exclusive);
    // (0, 0) for a code outside 1-9.
    CPoint HandlePoint(int code) const;

    int HandleStyle() const { return m_handleStyle; }
    void SetHandleStyle(int style) { m_handleStyle = style; }
    const CRect &Bounds() const { return m_bounds; }
    // The square of handle `code` (1-9); seven pixels around the outline pixel it marks.
    const CRect &Handle(int code) const { return m_handles.at(std::size_t(code - 1)); }
    const std::vector<CRect> &Rects() const { return m_rects; }
    // Horizontal segments sorted by row, then start; vertical ones by column, then start.
    const std::vector<Segment> &Rows() const { return m_rows; }
    const std::vector<Segment> &Columns() const { return m_columns; }

private:
    void recalcHandles();
    void rebuildRow(int y);
    void rebuildColumn(int x);
    void insertBoundsEdges(const std::vector<int> &rows, const std::vector<int> &columns);
    void insertEdges(const CRect &rect, const std::vector<int> &rows, const std::vector<int> &columns);
    // The vertical segments less the pixels a horizontal segment covers, made for drawing when
    // the segments changed.
    const std::vector<Segment> &columnPieces() const;

    CRect m_bounds;
    int m_handleStyle;
    std::array<CRect, kHandleCount> m_handles{};
    std::vector<CRect> m_rects;
    std::vector<Segment> m_rows;
    std::vector<Segment> m_columns;
    mutable std::vector<Segment> m_columnPieces;
    mutable bool m_piecesValid = true;
};
