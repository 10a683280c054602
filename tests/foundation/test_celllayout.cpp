/*
 * Checks how a grid of cells gets its column and row counts, and how the layout is kept in the
 * settings under a section and a key prefix. GetCounts both returns the counts and stores
 * corrected ones in the layout, so the tests compare the two separately. Load starts from the
 * values already in the object and replaces those it finds stored.
 */
#include "foundation/graphics/celllayout.h"
#include "tests/platform/settingsfixture.h"

#include <gtest/gtest.h>

// Counts are held between 1 and the maximum. A locked layout divides the window by the cell size
// instead: 640 / 100 = 6 across and 300 / 90 = 3 down, while 640 / 700 = 0 is raised to 1. If
// either locked size is 0, the stored counts are used.
TEST(CellLayout, GetCounts)
{
    struct Case {
        const char *what;
        CellLayout layout;
        QSize maximum, counts, stored;
    } cases[] = {
        {"defaults", {}, QSize(10, 10), QSize(2, 2), QSize(2, 2)},
        {"above the maximum", {1, 5, 4, false, 0, 0}, QSize(3, 3), QSize(3, 3), QSize(3, 3)},
        {"not positive", {1, 0, -2, false, 0, 0}, QSize(3, 3), QSize(1, 1), QSize(1, 1)},
        {"not arranged keeps the counts", {0, 3, 2, false, 0, 0}, QSize(9, 9), QSize(1, 1), QSize(3, 2)},
        {"locked: the window decides", {1, 2, 2, true, 100, 90}, QSize(9, 9), QSize(6, 3), QSize(6, 3)},
        {"locked without a size", {1, 2, 2, true, 0, 90}, QSize(9, 9), QSize(2, 2), QSize(2, 2)},
        {"locked cells larger than the window", {1, 2, 2, true, 700, 90}, QSize(9, 9), QSize(1, 3), QSize(1, 3)},
    };
    // Not const, because GetCounts changes the layout.
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.layout.GetCounts(QRect(0, 0, 640, 300), c.maximum), c.counts);
        EXPECT_EQ(QSize(c.layout.NoAcross, c.layout.NoDown), c.stored);
    }
}

using CellLayoutSettings = SettingsTest;

TEST_F(CellLayoutSettings, SaveAndLoadUnderThePrefix)
{
    CellLayout saved{0, 4, 3, true, 120, 80};
    saved.Save(u"Images", u"Cells");
    EXPECT_EQ(GetProfileInt(u"Images", u"CellsLockedX", 0), 120u);
    CellLayout loaded;
    loaded.Load(u"Images", u"Cells");
    EXPECT_EQ(loaded.Arrange, 0);
    EXPECT_EQ(loaded.NoAcross, 4);
    EXPECT_EQ(loaded.NoDown, 3);
    EXPECT_TRUE(loaded.IsLocked);
    EXPECT_EQ(loaded.LockedX, 120);
    EXPECT_EQ(loaded.LockedY, 80);
}

// The counts have no stored value and stay 5 and 6. A stored width of 0 cancels the lock and sets
// both sizes to 1, even the height of 60 that has no stored value.
TEST_F(CellLayoutSettings, LoadKeepsCurrentValuesAndUnlocksWithoutASize)
{
    WriteProfileInt(u"Images", u"CellsIsLocked", 1);
    WriteProfileInt(u"Images", u"CellsLockedX", 0);
    WriteProfileInt(u"Images", u"CellsArrange", 2); // only 1 arranges
    CellLayout layout{1, 5, 6, false, 50, 60};
    layout.Load(u"Images", u"Cells");
    EXPECT_EQ(layout.Arrange, 0);
    EXPECT_EQ(layout.NoAcross, 5);
    EXPECT_EQ(layout.NoDown, 6);
    EXPECT_FALSE(layout.IsLocked);
    EXPECT_EQ(layout.LockedX, 1);
    EXPECT_EQ(layout.LockedY, 1);
}
