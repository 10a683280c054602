/*
 * Exercises a currency amount held as a 64-bit count of ten-thousandths, through its Variant form
 * and its arithmetic, where a null or invalid status travels with the result.
 */
#include "platform/text/olecurrency.h"

#include <gtest/gtest.h>

#include <climits>

TEST(OleCurrency, VariantFormKeepsAmountAndNull)
{
    const COleCurrency price = COleCurrency::FromInt64(123456789012345LL);
    const Variant v = price.ToVariant();
    ASSERT_EQ(v.vt, VT_CY);
    EXPECT_EQ(v.cyVal.int64, 123456789012345LL);
    EXPECT_EQ(COleCurrency(v), price);

    const Variant null = COleCurrency::Null().ToVariant();
    EXPECT_EQ(null.vt, VT_NULL);
    EXPECT_EQ(COleCurrency(null).GetStatus(), COleCurrency::null);

    COleCurrency broken;
    broken.SetStatus(COleCurrency::invalid);
    EXPECT_EQ(broken.ToVariant().vt, VT_ERROR);
}

TEST(OleCurrency, OtherVariantsAreConvertedOrInvalid)
{
    // 2.5 * 10000 = 25000.
    const COleCurrency fromDouble{Variant(2.5)};
    EXPECT_TRUE(fromDouble.IsValid());
    EXPECT_EQ(fromDouble.GetInt64(), 25000);
    const COleCurrency fromText{Variant(CString(u"not a number"))};
    EXPECT_EQ(fromText.GetStatus(), COleCurrency::invalid);
}

TEST(OleCurrency, ArithmeticCarriesStatusAndOverflow)
{
    const COleCurrency a(12, 3400);
    // 12 * 10000 + 3400 = 123400; the sum below adds 10000 - 3400 = 6600, which makes 130000.
    EXPECT_EQ(a.GetInt64(), 123400);
    EXPECT_EQ((a + COleCurrency(1, -3400)).GetInt64(), 130000);
    EXPECT_EQ((a - a).GetInt64(), 0);
    EXPECT_EQ((-a).GetInt64(), -123400);
    EXPECT_EQ((a + COleCurrency::Null()).GetStatus(), COleCurrency::null);
    COleCurrency broken;
    broken.SetStatus(COleCurrency::invalid);
    // Invalid wins over null when the operands differ in status.
    EXPECT_EQ((COleCurrency::Null() - broken).GetStatus(), COleCurrency::invalid);
    EXPECT_EQ((COleCurrency::FromInt64(LLONG_MAX) + COleCurrency::FromInt64(1)).GetStatus(), COleCurrency::invalid);
    // The smallest 64-bit value has no positive counterpart.
    EXPECT_EQ((-COleCurrency::FromInt64(LLONG_MIN)).GetStatus(), COleCurrency::invalid);
    // The units fit in 64 bits, but scaled by 10000 they come to about 9.2e19, ten times the
    // limit.
    EXPECT_EQ(COleCurrency(LLONG_MAX / 1000, 0).GetStatus(), COleCurrency::invalid);
    EXPECT_TRUE(COleCurrency(1, 0) < COleCurrency(1, 1));
    EXPECT_NE(COleCurrency(), COleCurrency::Null());
}
