/*
 * Passes conversions to the imaging library and asks a replaceable function for the default unit.
 */
#include "model/units.h"

#include "imaging/include/hvz/framemaths.h"

#include <atomic>

namespace {
std::atomic<DefaultUnitsSource> g_defaultUnits{nullptr};
}

double ConvertUnits(double length, int fromUnit, int toUnit)
{
    return hvzImage::ConvertUnits(length, fromUnit, toUnit);
}

DefaultUnitsSource RegisterDefaultUnits(DefaultUnitsSource source)
{
    return g_defaultUnits.exchange(source);
}

int DefaultUnits()
{
    // Loaded once, so the null test and the call use the same pointer.
    const DefaultUnitsSource source = g_defaultUnits.load();
    return source ? source() : UnitInches;
}
