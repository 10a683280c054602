#include "model/units.h"

#include "app/controls/options.h"

namespace {

// Each unit's length in twips.
bool twipsPerUnit(int unit, double &twips)
{
    switch (unit) {
    case UnitInches:
        twips = 1440.0;
        return true;
    case UnitMillimetres:
        twips = 56.69291338582677;
        return true;
    case UnitTwips:
        twips = 1.0;
        return true;
    default:
        return false;
    }
}

} // namespace

double ConvertUnits(double length, int fromUnit, int toUnit)
{
    double from = 0, to = 0;
    if (fromUnit == toUnit || !twipsPerUnit(fromUnit, from) || !twipsPerUnit(toUnit, to))
        return length;
    // Inches and millimetres convert directly so that 25.4 comes out exact.
    if (fromUnit == UnitInches && toUnit == UnitMillimetres)
        return length * 25.4;
    if (fromUnit == UnitMillimetres && toUnit == UnitInches)
        return length / 25.4;
    return length * from / to;
}

int DefaultUnits()
{
    return GetOptions().record.UseMetricUnits ? UnitMillimetres : UnitInches;
}
