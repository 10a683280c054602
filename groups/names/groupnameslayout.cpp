/*
 * Works out where the controls of the names view go for a given client size. Each call starts from
 * the template's rectangles and keeps nothing afterwards, so rounding does not build up over
 * repeated resizing. The rows grid, the names grid and the box are placed from left to right, each
 * one starting from the new right edge of the one before; the remaining controls then follow the
 * box or the lower edge.
 */
#include "groups/names/groupnameslayout.h"

#include <algorithm>

namespace {

// The view may be this much lower than its template before it gives up (three quarters).
constexpr int kMinHeightNumerator = 3;
constexpr int kMinHeightDenominator = 4;

// An unknown id gives a null rectangle of width 0, which takes no share of the extra width.
QRect Find(const GroupNamesLayout &layout, UINT id)
{
    for (const auto &[controlId, rect] : layout.controls)
        if (controlId == id)
            return rect;
    return QRect();
}

} // namespace

GroupNamesArrangement ArrangeGroupNames(const GroupNamesLayout &layout, const QSize &client)
{
    GroupNamesArrangement result;
    result.controls = layout.controls;
    const QSize tpl = layout.templateSize;
    // A template 200 high accepts 150 and up; at 160 extraHeight is -40 and the grids shrink.
    result.tooSmall =
        client.width() < tpl.width() || client.height() < tpl.height() * kMinHeightNumerator / kMinHeightDenominator;
    if (result.tooSmall)
        return result;

    const int extraWidth = client.width() - tpl.width();
    const int extraHeight = client.height() - tpl.height();
    const QRect rows = Find(layout, layout.rowsGrid);
    const QRect names = Find(layout, layout.namesGrid);
    const QRect box = Find(layout, layout.addBox);
    const int sum = rows.width() + names.width() + box.width();
    // Widths 100, 200 and 100 with 40 extra become 110, 220 and 110. Division rounds down, so up
    // to two pixels stay unused on the right.
    const auto widen = [&](const QRect &r, int left) {
        const int width = sum > 0 ? r.width() * (sum + extraWidth) / sum : r.width();
        return QRect(left, r.top(), width, r.height() + extraHeight);
    };
    const QRect newRows = widen(rows, rows.left());
    const QRect newNames =
        widen(names, newRows.left() + newRows.width() + (names.left() - (rows.left() + rows.width())));
    const QRect newBox = widen(box, newNames.left() + newNames.width() + (box.left() - (names.left() + names.width())));
    const QPoint boxCentre = box.center();

    for (auto &[id, rect] : result.controls) {
        if (id == layout.rowsGrid)
            rect = newRows;
        else if (id == layout.namesGrid)
            rect = newNames;
        else if (id == layout.addBox)
            rect = newBox;
        else if (id == layout.autoCopy)
            rect.translate(0, extraHeight);
        else if (box.contains(rect.center())) {
            // The halves are judged by the template's box, as rect still holds its template value
            // here.
            if (rect.center().y() < boxCentre.y())
                rect.translate(newBox.topLeft() - box.topLeft());
            else
                rect =
                    QRect(QPoint(newBox.left() + (rect.left() - box.left()), newBox.top() + (rect.top() - box.top())),
                          QPoint(newBox.right() - (box.right() - rect.right()),
                                 newBox.bottom() - (box.bottom() - rect.bottom())));
        }
    }
    return result;
}
