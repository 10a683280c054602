#pragma once
// Dialog units to pixels as the details windows convert them: the system's dialog base units
// times the units, divided by 4 (horizontal) or 8 (vertical), in floating point, cut to whole pixels.
int DialogUnitsToPixelsX(double units);
int DialogUnitsToPixelsY(double units);
