/*
 * Pins the arithmetic that turns dialog units into pixels. Four horizontal or eight vertical units
 * make one base unit, and MulDiv does the scaling and rounding. One test fixes the DPI and exact
 * numbers; the mapping test derives its expectations from the current base units.
 */
#include "platform/ui/dialogs/dialogunits.h"

#include "tests/platform/ui/uitest.h"

#include <QFontInfo>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(DialogUnits, DejaVuSans8PointAt96DpiPinned)
{
    uitest::App();
    // The DPI is shared state, so the old value is put back at the end. Eight points at 96 DPI are
    // 10.67 pixels, rounded to 11.
    const int previous = ui::SetLogicalDpi(96);
    const QFont font = ui::DialogFont(ui::GetDialogFontName(), 8, 96);
    EXPECT_EQ(QFontInfo(font).family(), "DejaVu Sans");
    EXPECT_EQ(font.pixelSize(), 11);
    const ui::DialogUnits &units = ui::DialogUnits::Standard();
    EXPECT_EQ(units.BaseX(), 7);
    EXPECT_EQ(units.BaseY(), 14);
    EXPECT_EQ(ui::GetDialogBaseUnits(), long(7) | (long(14) << 16));
    ui::SetLogicalDpi(previous);
}

TEST(DialogUnits, MulDivRoundsHalfAwayFromZero)
{
    // 5 * 7 / 2 is 17.5 and gives 18. A zero divisor or a quotient outside int gives -1.
    const struct {
        const char *what;
        int a, b, c, expected;
    } cases[] = {
        {"exact", 8, 6, 4, 12},
        {"half up", 5, 7, 2, 18},
        {"below half", 1, 1, 3, 0},
        {"negative half", -5, 7, 2, -18},
        {"negative divisor", 5, 7, -2, -18},
        {"zero divisor", 5, 7, 0, -1},
        {"no overflow", 1 << 30, 4, 8, 1 << 29},
        {"overflow", 1 << 30, 4, 1, -1},
        {"negative overflow", -(1 << 30), 4, 1, -1},
        {"lowest int fits", -(1 << 30), 2, 1, std::numeric_limits<int>::min()},
        {"product beyond int, quotient inside", 2000000000, 3, 4, 1500000000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ui::MulDiv(c.a, c.b, c.c), c.expected);
    }
}

TEST(DialogUnits, MapDialogRectMapsEachEdge)
{
    uitest::App();
    const ui::DialogUnits &units = ui::DialogUnits::Standard();
    // With base units 7 and 14, top 52.5 becomes 53 and bottom is 77: height 24, where scaling 14
    // alone would give 25.
    const CRect rect = units.Map(67, 30, 50, 14);
    EXPECT_EQ(rect.left, ui::MulDiv(67, units.BaseX(), 4));
    EXPECT_EQ(rect.top, ui::MulDiv(30, units.BaseY(), 8));
    // Edges, not sizes, are mapped: the width follows from the mapped right edge.
    EXPECT_EQ(rect.right, ui::MulDiv(117, units.BaseX(), 4));
    EXPECT_EQ(rect.bottom, ui::MulDiv(44, units.BaseY(), 8));
}

} // namespace
