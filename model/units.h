#pragma once
// Lengths between the unit codes of page geometry: 3 inches, 4 millimetres, 5 twips.

enum : int { UnitInches = 3, UnitMillimetres = 4, UnitTwips = 5 };

// The length converted from one unit code to another; a pair of codes outside the three is left
// unchanged.
double ConvertUnits(double length, int fromUnit, int toUnit);

// The unit of new lengths: millimetres when the program option "UseMetricUnits" is on at the time
// of the call, else inches.
int DefaultUnits();
