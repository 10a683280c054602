#pragma once
// The program's unit option, faked: while a test of this fixture runs, DefaultUnits answers
// millimetres after metric(true) and inches otherwise; the source it replaced comes back afterwards.
#include "model/units.h"

#include <gtest/gtest.h>

class MetricUnitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = RegisterDefaultUnits([]() -> int { return s_metric ? UnitMillimetres : UnitInches; });
    }
    void TearDown() override
    {
        RegisterDefaultUnits(m_previous);
        s_metric = false;
    }
    static void metric(bool on) { s_metric = on; }

private:
    static inline bool s_metric = false;
    DefaultUnitsSource m_previous = nullptr;
};
