#include "foundation/graphics/fitsize.h"

#include <gtest/gtest.h>

TEST(FitSize, InsideOutsideAndCentring)
{
    struct Case {
        QRect box;
        int w, h;
        QRect inside, outside;
    } cases[] = {
        // A square into a landscape box: height limits inside, width limits outside.
        {QRect(0, 0, 200, 100), 50, 50, QRect(50, 0, 100, 100), QRect(0, -50, 200, 200)},
        // An odd surplus puts the extra pixel on the left and top.
        {QRect(10, 20, 101, 50), 1, 1, QRect(36, 20, 50, 50), QRect(10, -6, 101, 101)},
        // Rounding half up in single precision: 3 * (10 / 3) = 10.
        {QRect(0, 0, 10, 10), 3, 3, QRect(0, 0, 10, 10), QRect(0, 0, 10, 10)},
        // A zero size leaves the box as it is.
        {QRect(5, 5, 40, 30), 0, 7, QRect(5, 5, 40, 30), QRect(5, 5, 40, 30)},
        {QRect(5, 5, 40, 30), 7, 0, QRect(5, 5, 40, 30), QRect(5, 5, 40, 30)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FitSizeInside(c.box, c.w, c.h), c.inside) << c.w << "x" << c.h;
        EXPECT_EQ(FitSizeOutside(c.box, c.w, c.h), c.outside) << c.w << "x" << c.h;
    }
    EXPECT_EQ(ScaleCentred(QRect(0, 0, 10, 9), 0.25f, 3, 5), QRect(5, 4, 1, 1));
}
