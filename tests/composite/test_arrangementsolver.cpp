#include "composite/arrangement.h"

#include <gtest/gtest.h>

TEST(ArrangementSolver, Smoke)
{
    CArrangement::REQUEST r;
    CArrangement::AREA a;
    a.frame = {4, 100, 100, 200, 150, 0};
    r.areaSet.areas.push_back(a);
    r.cellShape = {2, 3, 4, 0};
    r.count = 30;
    r.flags = 1;
    std::vector<CArrangement::PLACEMENT> p;
    auto res = CArrangement::Solve(r, p, [] { return false; });
    EXPECT_TRUE(res.first);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].cells.size(), 30u);
}
