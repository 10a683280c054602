/*
 * Works out how many cells fit across and down a client area, within a maximum.
 */
#include "foundation/celllayout.h"

namespace {

int Clamp(int count, int maximum)
{
    if (count <= 0)
        return 1;
    return count > maximum ? maximum : count;
}

} // namespace

QSize CellLayout::GetCounts(const QRect &client, const QSize &maximum)
{
    if (IsLocked && LockedX > 0 && LockedY > 0) {
        // Only whole cells count: a width of 1000 with LockedX 300 gives 3.
        NoAcross = client.width() / LockedX;
        NoDown = client.height() / LockedY;
    }
    NoAcross = Clamp(NoAcross, maximum.width());
    NoDown = Clamp(NoDown, maximum.height());
    // NoAcross and NoDown keep their clamped counts even when 1 by 1 is returned.
    return Arrange ? QSize(NoAcross, NoDown) : QSize(1, 1);
}
