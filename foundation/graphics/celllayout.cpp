/*
 * Works out how many image cells fit a window and keeps the settings behind that in the profile.
 * Load and Save use the same key names, and GetCounts changes the stored counts, so a Save after
 * it writes the adjusted numbers.
 */
#include "foundation/graphics/celllayout.h"

#include "platform/settings/profile.h"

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
    // With a locked width of 300, a client 1000 pixels wide gives 3 across; one 200 wide gives 0,
    // which Clamp then raises to 1.
    if (IsLocked && LockedX > 0 && LockedY > 0) {
        NoAcross = client.width() / LockedX;
        NoDown = client.height() / LockedY;
    }
    NoAcross = Clamp(NoAcross, maximum.width());
    NoDown = Clamp(NoDown, maximum.height());
    return Arrange ? QSize(NoAcross, NoDown) : QSize(1, 1);
}

void CellLayout::Load(const CString &section, const CString &prefix)
{
    const auto read = [&](const char *name, int current) {
        return int(GetProfileInt(section, prefix + name, current));
    };
    Arrange = read("Arrange", Arrange) == 1;
    NoAcross = read("NoAcross", NoAcross);
    NoDown = read("NoDown", NoDown);
    IsLocked = read("IsLocked", IsLocked) != 0;
    LockedX = read("LockedX", LockedX);
    LockedY = read("LockedY", LockedY);
    // Both sizes serve as divisors in GetCounts, so one bad size drops the lock as a whole.
    if (LockedX <= 0 || LockedY <= 0) {
        LockedX = LockedY = 1;
        IsLocked = false;
    }
}

void CellLayout::Save(const CString &section, const CString &prefix) const
{
    const auto write = [&](const char *name, int value) { WriteProfileInt(section, prefix + name, value); };
    write("Arrange", Arrange);
    write("NoAcross", NoAcross);
    write("NoDown", NoDown);
    write("IsLocked", IsLocked ? 1 : 0);
    write("LockedX", LockedX);
    write("LockedY", LockedY);
}
