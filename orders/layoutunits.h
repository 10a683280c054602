#pragma once
// Dialog units as the orders pages lay themselves out: the system's dialog base unit (a quarter of its
// width across, an eighth of its height down) times the count, as a floating-point product cut to
// whole pixels.
#include "platform/ui/dialogs/dialogunits.h"

namespace orders {

inline int Dux(double units)
{
    return int((ui::GetDialogBaseUnits() & 0xFFFF) * units / 4);
}

inline int Duy(double units)
{
    return int(((ui::GetDialogBaseUnits() >> 16) & 0xFFFF) * units / 8);
}

} // namespace orders
