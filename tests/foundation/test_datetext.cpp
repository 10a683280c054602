/*
 * Checks the conversions between dates and short date texts: finding the order of day, month and
 * year in a pattern, parsing a text in a given order, and formatting. The order is a number whose
 * digits follow the fields: 123 is day, month, year; 213 is month, day, year; 321 is year, month,
 * day. Parsed() turns a result back into calendar fields so that the table can state them plainly.
 */
#include "foundation/text/datetext.h"

#include <gtest/gtest.h>

namespace {

struct Day {
    int year, month, day;
};

// Passes 2026 as the current year, so the century chosen for two-digit years does not depend on
// the day the test runs. A parsed date must also be exactly midnight.
std::optional<Day> Parsed(const char *text, int order)
{
    const std::optional<DATE> date = ParseDateText(text, order, 2026);
    if (!date)
        return std::nullopt;
    SYSTEMTIME time;
    EXPECT_TRUE(VariantTimeToSystemTime(*date, &time));
    EXPECT_EQ(time.wHour + time.wMinute + time.wSecond, 0);
    return Day{time.wYear, time.wMonth, time.wDay};
}

} // namespace

TEST(DateText, ShortDateOrder)
{
    EXPECT_EQ(ShortDateOrderOf("dd/MM/yyyy"), 123);
    EXPECT_EQ(ShortDateOrderOf("M/d/yy"), 213);
    EXPECT_EQ(ShortDateOrderOf("yyyy-MM-dd"), 321);
    EXPECT_EQ(ShortDateOrderOf("dd.MMM"), 321); // no year: any other order
    EXPECT_TRUE(GetShortDateOrder() == 123 || GetShortDateOrder() == 213 || GetShortDateOrder() == 321);
}

TEST(DateText, Parse)
{
    // Two-digit years reach nine years past 2026: 35 becomes 2035, but 36 becomes 1936. Digits
    // without separators are cut up by the order, so "250403" with 321 is 25, 04, 03.
    struct Case {
        const char *text;
        int order;
        bool valid;
        Day day;
    } cases[] = {
        {"3/4/25", 123, true, {2025, 4, 3}},
        {"3/4/40", 123, true, {1940, 4, 3}},
        {"3/4/35", 123, true, {2035, 4, 3}},
        {"3/4/36", 123, true, {1936, 4, 3}},
        {"3/4/0025", 123, false, {}}, // four digits are taken as written: year 25 is out of range
        {"31/4/2025", 123, false, {}},
        {"3/13/2025", 123, false, {}},
        {"03042025", 123, true, {2025, 4, 3}},
        {"4/3/2025", 213, true, {2025, 4, 3}},
        {"12.25.99", 213, true, {1999, 12, 25}},
        {"250403", 321, true, {2025, 4, 3}},
        {"20250403", 321, true, {2025, 4, 3}},
        {"2025-4-3", 321, true, {2025, 4, 3}},
        {"3//2025", 123, false, {}}, // an empty month is 0
        {"29/2/2024", 123, true, {2024, 2, 29}},
        {"29/2/2025", 123, false, {}},
        {"", 123, false, {}},
    };
    for (const Case &c : cases) {
        const std::optional<Day> day = Parsed(c.text, c.order);
        EXPECT_EQ(day.has_value(), c.valid) << c.text;
        if (day && c.valid) {
            EXPECT_EQ(day->year, c.day.year) << c.text;
            EXPECT_EQ(day->month, c.day.month) << c.text;
            EXPECT_EQ(day->day, c.day.day) << c.text;
        }
    }
}

TEST(DateText, FormatWithPattern)
{
    SYSTEMTIME time;
    time.wYear = 2025;
    time.wMonth = 4;
    time.wDay = 3;
    EXPECT_EQ(FormatDateWithPattern(time, "dd/MM/yyyy"), "03/04/2025");
    EXPECT_EQ(FormatDateWithPattern(time, "yy-M-d"), "25-4-3");
    // A zeroed time has no valid month or day and gives an empty text.
    EXPECT_EQ(FormatDateWithPattern(SYSTEMTIME(), "dd/MM/yyyy"), "");

    DATE date;
    ASSERT_TRUE(SystemTimeToDateChecked(date, time));
    const CString text = FormatShortDateNumericText(date);
    // The round trip uses the default order, so formatter and parser must agree on it whatever the
    // locale is.
    EXPECT_EQ(ParseDateText(text), date) << text.toUtf8();
    EXPECT_EQ(text.Find(u"Apr"), -1);
    EXPECT_EQ(FormatShortDateNumericText(DATE_MAX + 10), "");
}
