// Content streams: placement matrices, the names under which a content draws XObjects, and what
// drawing writes.
#include "print/pdf/content.h"

#include <gtest/gtest.h>

namespace {

// The expected texts pin the number format too: six significant digits, and a minus sign that
// survives rounding to zero. Half a turn has a sine of about 1e-16, so its negation prints as
// "-0". A tenth of a turn is 36 degrees, with cosine 0.809017 and sine 0.587785. Zero turns write
// no matrix, while a whole turn still writes one.
TEST(PdfContent, TransformWritesTheScaleAndMoveThenTheTurn)
{
    const struct {
        const char *what;
        double x, y, width, height, turns;
        const char *expected;
    } cases[] = {
        {"unit square, no turn", 0, 0, 1, 1, 0, ""},
        {"A4 page", 0, 0, 595.2756, 841.8898, 0, "595.276 0 0 841.89 0 0 cm\r\n"},
        {"moved only", 10.5, -3, 1, 1, 0, "1 0 0 1 10.5 -3 cm\r\n"},
        {"quarter turn", 0, 0, 1, 1, 0.25, "0 1 -1 0 0 0 cm\r\n"},
        {"half turn", 0, 0, 1, 1, 0.5, "-1 0 -0 -1 0 0 cm\r\n"},
        {"three quarters", 0, 0, 1, 1, 0.75, "0 -1 1 0 0 0 cm\r\n"},
        {"a tenth of a turn", 0, 0, 1, 1, 0.1, "0.809017 0.587785 -0.587785 0.809017 0 0 cm\r\n"},
        {"a whole turn", 0, 0, 1, 1, 1, "1 -0 0 1 0 0 cm\r\n"},
        {"placed and turned", 20, 30, 100, 50, 0.25, "100 0 0 50 20 30 cm\r\n0 1 -1 0 0 0 cm\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pdf::Content content(100, 100);
        content.Transform(c.x, c.y, c.width, c.height, c.turns);
        EXPECT_EQ(content.Text(), c.expected);
    }
}

// The wrapping depends on whether Transform has anything to write: at the unit square without a
// turn there is no matrix to undo, so q and Q are left out.
TEST(PdfContent, APlainDrawIsTheNameAloneAndAnyOtherIsWrappedInQ)
{
    pdf::Page page(595.2756, 841.8898);
    page.DrawXObject(5, 0, 0, 1, 1, 0);
    EXPECT_EQ(page.Text(), "/Img1 Do\r\n");

    pdf::Page placed(595.2756, 841.8898);
    placed.DrawXObject(5, 0, 0, 595.2756, 841.8898, 0);
    EXPECT_EQ(placed.Text(), "q\r\n595.276 0 0 841.89 0 0 cm\r\n/Img1 Do\r\nQ\r\n");

    pdf::Page turned(100, 100);
    turned.DrawXObject(5, 0, 0, 1, 1, 0.5);
    EXPECT_EQ(turned.Text(), "q\r\n-1 0 -0 -1 0 0 cm\r\n/Img1 Do\r\nQ\r\n");
}

TEST(PdfContent, NamesFollowTheOrderOfFirstUseAndTheTableTheNumbers)
{
    pdf::Page page(100, 100);
    page.DrawXObject(9, 0, 0, 1, 1, 0);
    page.DrawXObject(3, 0, 0, 1, 1, 0);
    page.DrawXObject(9, 0, 0, 1, 1, 0);
    // Asking for a name is enough to register the object: 12 gets the next name, Img3, although
    // nothing is drawn and the text below shows only the three draws.
    EXPECT_EQ(page.XObjectName(12), "Img3");
    EXPECT_EQ(page.Text(), "/Img1 Do\r\n/Img2 Do\r\n/Img1 Do\r\n");
    // The table is ordered by object number, so 3 comes before 9 although 9 was drawn first and
    // holds Img1.
    const pdf::Content::NameTable expected{{3, "Img2"}, {9, "Img1"}, {12, "Img3"}};
    EXPECT_EQ(page.XObjectNames(), expected);
    EXPECT_TRUE(page.FontNames().empty());
    EXPECT_TRUE(page.SoftMaskNames().empty());
    EXPECT_DOUBLE_EQ(page.Width(), 100);
}

} // namespace
