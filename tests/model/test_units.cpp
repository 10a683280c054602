/*
 * Tests that registering a units source changes the default and returns the source it replaced.
 */
#include "model/units.h"

#include <gtest/gtest.h>

namespace {

int millimetres()
{
    return UnitMillimetres;
}
int inches()
{
    return UnitInches;
}

TEST(DefaultUnits, InchesUntilASourceIsRegistered)
{
    // Put back in the last step, so later tests find the source they expect.
    const DefaultUnitsSource kept = RegisterDefaultUnits(nullptr);
    EXPECT_EQ(DefaultUnits(), UnitInches);
    EXPECT_EQ(RegisterDefaultUnits(&millimetres), nullptr);
    EXPECT_EQ(DefaultUnits(), UnitMillimetres);
    EXPECT_EQ(RegisterDefaultUnits(&inches), &millimetres);
    EXPECT_EQ(DefaultUnits(), UnitInches);
    EXPECT_EQ(RegisterDefaultUnits(kept), &inches);
}

} // namespace
