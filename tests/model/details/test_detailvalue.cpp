/*
 * Checks how a detail's value is turned into text, converted to a field type and compared under a
 * field type. Small builders make the text, date and currency variants, and each test then covers
 * one of these operations with fixed values. Expected date texts come from
 * FormatShortDateNumericText, so the date cases do not depend on one short date order.
 */
#include "foundation/text/datetext.h"
#include "model/details/detailsfields.h"
#include "model/details/detailvalue.h"

#include <gtest/gtest.h>

namespace {

Variant Text(const char *text)
{
    return Variant(CString(text));
}

Variant Date(int year, int month, int day)
{
    SYSTEMTIME time;
    time.wYear = WORD(year);
    time.wMonth = WORD(month);
    time.wDay = WORD(day);
    DATE date = 0;
    EXPECT_TRUE(SystemTimeToDateChecked(date, time));
    return Variant::fromDate(date);
}

// CY holds a whole number of ten-thousandths, so 30000 stands for 3.0000 and 10000 for 1.0000.
Variant Currency(LONGLONG tenThousandths)
{
    CY amount;
    amount.int64 = tenThousandths;
    return Variant::fromCy(amount);
}

} // namespace

TEST(DetailValue, ToText)
{
    struct Case {
        Variant value;
        const char *text;
    } cases[] = {
        {Variant(), ""},           {Variant(int32_t(-7)), "-7"}, {Variant(12.5), "12.50"},
        {Variant(-0.05), "-0.05"}, {Variant(0.004), "0.00"},     {Variant(1234.567), "1234.57"},
        {Text("plain"), "plain"},  {Variant(true), "-1"},        {Variant::fromError(E_FAIL), ""}, // no text conversion
    };
    // Reals are rounded to two decimals, so 0.004 becomes "0.00" and 1234.567 becomes "1234.57".
    // True reads "-1", the number VARIANT_TRUE holds.
    for (const Case &c : cases)
        EXPECT_EQ(DetailValueToText(c.value), c.text) << c.text;
    EXPECT_EQ(DetailValueToText(Date(2025, 4, 3)), FormatShortDateNumericText(Date(2025, 4, 3).date));
    EXPECT_FALSE(DetailValueToText(Date(2025, 4, 3)).IsEmpty());
}

TEST(DetailValue, ConvertByFieldType)
{
    EXPECT_EQ(ConvertDetailValue(Text("42"), DetailInteger), Variant(int32_t(42)));
    EXPECT_EQ(ConvertDetailValue(Text("2.5"), DetailReal), Variant(2.5));
    EXPECT_EQ(ConvertDetailValue(Variant(int32_t(3)), DetailCurrency), Currency(30000));
    EXPECT_EQ(ConvertDetailValue(Variant(int32_t(1)), DetailYesNo), Variant(true));
    EXPECT_EQ(ConvertDetailValue(Variant(int32_t(5)), DetailText), Text("5"));
    EXPECT_EQ(ConvertDetailValue(Date(2025, 4, 3), DetailText),
              Variant(FormatShortDateNumericText(Date(2025, 4, 3).date)));
    // Dates typed as text are read in the user's order; what does not read is empty.
    EXPECT_EQ(ConvertDetailValue(Variant(FormatShortDateNumericText(Date(2025, 4, 3).date)), DetailDate),
              Date(2025, 4, 3));
    EXPECT_TRUE(ConvertDetailValue(Text("99/99/99"), DetailDate).isEmpty());
    EXPECT_TRUE(ConvertDetailValue(Variant(), DetailDate).isEmpty());
    // Failures and graphics give empty.
    EXPECT_TRUE(ConvertDetailValue(Text("many"), DetailInteger).isEmpty());
    EXPECT_TRUE(ConvertDetailValue(Text("picture.jpg"), DetailGraphic).isEmpty());
    // 17 serves as a type the conversion does not know; even a plain text then gives empty.
    EXPECT_TRUE(ConvertDetailValue(Text("x"), 17).isEmpty());
}

TEST(DetailValue, Compare)
{
    // The type decides the order: "10" sorts before "9" as text but after it as an integer. Text
    // ignores case, while DetailGraphic puts "b.jpg" after "B.jpg". True comes before false, as -1
    // does before 0.
    struct Case {
        Variant a;
        Variant b;
        int type;
        int sign;
    } cases[] = {
        {Text("apple"), Text("Banana"), DetailText, -1},
        {Text("APPLE"), Text("apple"), DetailText, 0},
        {Variant(int32_t(10)), Text("9"), DetailText, -1}, // as texts
        {Variant(), Text("a"), DetailText, -1},
        {Text("a"), Variant(), DetailText, 1},
        {Variant(), Variant(), DetailInteger, 0},
        {Text("10"), Text("9"), DetailInteger, 1},
        {Text("x"), Text("9"), DetailInteger, 0}, // a failed conversion
        {Text("2.5"), Variant(2.25), DetailReal, 1},
        {Date(2024, 1, 2), Date(2025, 1, 1), DetailDate, -1},
        {Currency(10000), Currency(20000), DetailCurrency, -1},
        {Variant(true), Variant(false), DetailYesNo, -1},
        {Variant(false), Variant(false), DetailYesNo, 0},
        {Text("b.jpg"), Text("B.jpg"), DetailGraphic, 1},
        {Text("a"), Text("b"), 17, 0},
    };
    for (const Case &c : cases) {
        const int result = CompareDetailValues(c.a, c.b, c.type);
        // Only the sign of the result is part of the contract, so it is reduced to -1, 0 or 1
        // first: a result of 5 gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign)
            << DetailValueToText(c.a).toUtf8() << " vs " << DetailValueToText(c.b).toUtf8() << " type " << c.type;
    }
}
