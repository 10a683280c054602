#pragma once
// The base fixture of every imaging test: the component is registered, and after each test no object
// of it is left alive and no interface is left hidden.
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/testing.h"

#include <gtest/gtest.h>

class ImagingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    void TearDown() override
    {
        imaging::testing::ShowAllInterfaces();
        EXPECT_EQ(imaging::testing::LiveObjects(), 0) << "objects of the component left alive";
    }
};
