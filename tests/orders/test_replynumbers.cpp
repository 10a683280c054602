// Numbers and dates of the replies: C's rules in the "C" locale whatever the user's locale.
#include "orders/online/replynumbers.h"

#include "platform/text/datetime.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Runs the test under a locale whose decimal separator is a comma.
class ReplyNumbers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A null locale only queries the current setting. The name is copied because a later
        // setlocale call may overwrite the returned buffer.
        m_previous = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            GTEST_SKIP() << "no de_DE.UTF-8 locale";
    }
    // The locale belongs to the whole process, so tests that follow would inherit the comma
    // without this. It also runs after a skip.
    void TearDown() override { std::setlocale(LC_ALL, m_previous.c_str()); }

private:
    std::string m_previous;
};

TEST_F(ReplyNumbers, NumbersTakeTheLongestLeadingNumber)
{
    struct Case {
        const char *text;
        double expected;
    };
    // "1,5" gives 1 because the comma ends the number even under this locale. Text that reads as
    // NaN, an infinity or an overflow such as 1e999 gives 0, so callers see only finite values.
    const Case cases[] = {
        {"19.90", 19.9}, {"  -2.5e1xyz", -25}, {"+.5", 0.5}, {"1,5", 1},   {"abc", 0},
        {"", 0},         {"nan", 0},           {"-inf", 0},  {"1e999", 0}, {"infinity", 0},
        {"0x10", 16},    {"\t\n7", 7},         {"3.", 3},    {"-0", 0},    {"1e-3", 0.001},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(ReadReplyNumber(c.text), c.expected) << c.text;
    EXPECT_EQ(ReadReplyNumber(nullptr), 0);
}

TEST_F(ReplyNumbers, IntegersAreDecimalAndHeldAt32Bits)
{
    struct Case {
        const char *text;
        LONG expected;
    };
    // Unlike ReadReplyNumber, "0x10" stops at the x and gives 0, and "010" is ten, not octal
    // eight. Values outside the range are held at its nearest end, not wrapped.
    const Case cases[] = {
        {"3", 3},
        {" -12abc", -12},
        {"2.9", 2},
        {"0x10", 0},
        {"", 0},
        {"+7", 7},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        {"010", 10},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadReplyInteger(c.text), c.expected) << c.text;
    EXPECT_EQ(ReadReplyInteger(nullptr), 0);
}

TEST_F(ReplyNumbers, DatesAreRealDaysAtMidnight)
{
    const auto ole = [](WORD year, WORD month, WORD day) {
        SYSTEMTIME time;
        time.wYear = year;
        time.wMonth = month;
        time.wDay = day;
        DATE date = 0;
        EXPECT_TRUE(SystemTimeToVariantTime(&time, &date));
        return date;
    };
    struct Case {
        const char *text;
        DATE expected;
    };
    // A DATE counts days from 1899-12-30, so that valid day gives the same 0 as a rejected text.
    // In 16 bits 65537 would wrap to month 1, so ranges must be checked before narrowing to WORD.
    const Case cases[] = {
        {"2024-05-17", ole(2024, 5, 17)},
        {"2024-2-3", ole(2024, 2, 3)},
        {"2024-05-17T10:00:00", ole(2024, 5, 17)},
        {"2024-02-29", ole(2024, 2, 29)},
        {"1899-12-30", 0},
        {"2024-02-30", 0},
        {"2023-02-29", 0},
        {"2024-13-01", 0},
        {"2024-00-10", 0},
        {"2024-05", 0},
        {"", 0},
        {"99", 0},
        {"67560-1-1", 0}, // wraps to 2024 in 16 bits
        {"2024-65537-1", 0},
        {"10000-01-01", 0},
        {"-2024-01-01", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadReplyDate(c.text), c.expected) << c.text;
    EXPECT_EQ(ReadReplyDate(nullptr), 0);
}

} // namespace
