#pragma once
// CPoint, CSize and CRect: integer points and rectangles as the Windows API has them. A rectangle's right and
// bottom edges lie outside it (QRect's lie inside), so its width is right - left.
#include <QPoint>
#include <QRect>

struct CPoint {
    int x = 0;
    int y = 0;

    CPoint() = default;
    CPoint(int x, int y) : x(x), y(y) {}
    bool operator==(const CPoint &o) const { return x == o.x && y == o.y; }
    bool operator!=(const CPoint &o) const { return !(*this == o); }
    QPoint toQPoint() const { return QPoint(x, y); }
};

struct CSize {
    int cx = 0;
    int cy = 0;

    CSize() = default;
    CSize(int cx, int cy) : cx(cx), cy(cy) {}
    bool operator==(const CSize &o) const { return cx == o.cx && cy == o.cy; }
    bool operator!=(const CSize &o) const { return !(*this == o); }
};

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    CRect() = default;
    CRect(int left, int top, int right, int bottom) : left(left), top(top), right(right), bottom(bottom) {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CPoint TopLeft() const { return CPoint(left, top); }
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const CRect &o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const CRect &o) const { return !(*this == o); }
    QRect toQRect() const { return QRect(left, top, Width(), Height()); }
};
