/*
 * Scales dialog units by the system's base units, horizontal in the low word and vertical in the
 * high; a horizontal base of 8 turns 7.5 units into 15 pixels.
 */
#include "details/data/detailsunits.h"

#include "platform/ui/dialogs/dialogunits.h"

namespace {

constexpr long kLowWord = 0xFFFF;
constexpr int kHighWordShift = 16;
constexpr double kQuartersPerBaseX = 4.0;
constexpr double kEighthsPerBaseY = 8.0;

} // namespace

int DialogUnitsToPixelsX(double units)
{
    return int((ui::GetDialogBaseUnits() & kLowWord) * units / kQuartersPerBaseX);
}

int DialogUnitsToPixelsY(double units)
{
    return int(((ui::GetDialogBaseUnits() >> kHighWordShift) & kLowWord) * units / kEighthsPerBaseY);
}
