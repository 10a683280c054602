#include "model/units.h"

#include "app/controls/options.h"
#include "imaging/include/hvz/framemaths.h"

double ConvertUnits(double length, int fromUnit, int toUnit)
{
    return hvzImage::ConvertUnits(length, fromUnit, toUnit);
}

int DefaultUnits()
{
    return GetOptions().record.UseMetricUnits ? UnitMillimetres : UnitInches;
}
