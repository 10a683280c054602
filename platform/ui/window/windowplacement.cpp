/*
 * Converts a window's placement between a QWidget, the struct and its byte record. Encode and
 * Decode index the same eleven fields, so one that moves in the first must move in the second, or
 * stored records read back scrambled.
 */
#include "platform/ui/window/windowplacement.h"

#include <QWidget>
#include <QtEndian>

QByteArray WINDOWPLACEMENT::Encode() const
{
    const qint32 fields[11] = {qint32(length), qint32(flags), qint32(showCmd), minX,  minY, maxX, maxY,
                               left,           top,           right,           bottom};
    QByteArray bytes(kSize, '\0');
    for (int i = 0; i < 11; ++i)
        qToLittleEndian<qint32>(fields[i], bytes.data() + 4 * i);
    return bytes;
}

bool WINDOWPLACEMENT::Decode(const QByteArray &bytes, WINDOWPLACEMENT &out)
{
    if (bytes.size() != kSize)
        return false;
    auto at = [&](int i) { return qFromLittleEndian<qint32>(bytes.constData() + 4 * i); };
    out.length = UINT(at(0));
    out.flags = UINT(at(1));
    out.showCmd = UINT(at(2));
    out.minX = at(3);
    out.minY = at(4);
    out.maxX = at(5);
    out.maxY = at(6);
    out.left = at(7);
    out.top = at(8);
    out.right = at(9);
    out.bottom = at(10);
    return true;
}

WINDOWPLACEMENT PlacementOf(const QWidget &window)
{
    WINDOWPLACEMENT placement;
    placement.length = WINDOWPLACEMENT::kSize;
    placement.showCmd = window.isMaximized()   ? SW_SHOWMAXIMIZED
                        : window.isMinimized() ? SW_SHOWMINIMIZED
                                               : SW_SHOWNORMAL;
    placement.minX = placement.minY = placement.maxX = placement.maxY = -1;
    const QRect normal = window.isMaximized() || window.isMinimized() ? window.normalGeometry() : window.geometry();
    placement.left = normal.left();
    placement.top = normal.top();
    // QRect's right() and bottom() name the last pixel inside, the record holds the first one
    // outside: a window 100 wide at x 10 has right() 109 and stores 110, which Normal() turns back
    // into 109.
    placement.right = normal.right() + 1;
    placement.bottom = normal.bottom() + 1;
    return placement;
}

void ApplyPlacement(QWidget &window, const WINDOWPLACEMENT &placement)
{
    const QRect normal = placement.Normal();
    // An empty or inverted rectangle, such as that of a default-constructed record, leaves the
    // window's geometry alone.
    if (normal.width() > 0 && normal.height() > 0)
        window.setGeometry(normal);
}
