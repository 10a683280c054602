#pragma once
// One face of a group photograph as the face tools keep it. A face is named everywhere by its
// rectangle, in fractions (0 to 1) of the photograph's width and height, compared exactly; maps
// keyed by rectangles order them by left, top, right and bottom edge (operator< below).
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QRectF>
#include <QSet>
#include <QString>

// The place of a face in the name rows; (-1, -1) when it is not arranged.
struct RowPosition {
    int row = -1;
    int position = -1;

    // Whether the face has a place: neither value is -1.
    bool arranged() const { return row != -1 && position != -1; }
    bool operator==(const RowPosition &other) const { return row == other.row && position == other.position; }
    bool operator!=(const RowPosition &other) const { return !(*this == other); }
};
Q_DECLARE_METATYPE(RowPosition)

// How far the face is named; the values are stored.
enum FaceStatus { Unrecognized = 0, Recognized = 1, Confirmed = 2, Misrecognized = 3, Ignored = 4 };

struct FaceItem {
    QRectF face;
    int status = Unrecognized;
    // The key of the subject the face is recognised as or matched to; empty when none.
    QString recognized;
    // The keys the face was marked as wrongly recognised as.
    QSet<QString> misrecognized;
    RowPosition rowPosition;
    // The recognised subject's pictures, fetched again when stale (after every change of key).
    QList<QImage> images;
    bool imagesStale = true;
};

// Rectangle order: left edge, then top, right and bottom edge, compared exactly.
inline bool operator<(const QRectF &a, const QRectF &b)
{
    if (a.left() != b.left())
        return a.left() < b.left();
    if (a.top() != b.top())
        return a.top() < b.top();
    if (a.right() != b.right())
        return a.right() < b.right();
    return a.bottom() < b.bottom();
}
