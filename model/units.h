#pragma once
// Lengths between the unit codes of page geometry: 3 inches, 4 millimetres, 5 twips, and the unit
// new lengths start in, which the program supplies from its options (model reads no options itself).

enum : int { UnitInches = 3, UnitMillimetres = 4, UnitTwips = 5 };

// The length converted from one unit code to another; a pair of codes outside the three is left
// unchanged.
double ConvertUnits(double length, int fromUnit, int toUnit);

// Answers the unit of new lengths, UnitInches or UnitMillimetres.
using DefaultUnitsSource = int (*)();

// Registers (or, with null, removes) the source DefaultUnits asks; answers the one it replaces. The
// application registers its "UseMetricUnits" option at start-up.
DefaultUnitsSource RegisterDefaultUnits(DefaultUnitsSource source);

// The unit of new lengths: what the registered source answers at the time of the call, so a changed
// option takes effect without a restart; inches when none is registered.
int DefaultUnits();
