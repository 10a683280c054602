/*
 * Tests conversions between OLE dates, broken-down system times, file times and local time. Most
 * are driven by tables that include the first and last values accepted, with the nearest values
 * outside checked for refusal. OLE dates count days from 30 December 1899, while file times count
 * 100 ns ticks from the start of 1601.
 */
#include "platform/text/datetime.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

struct Stamp {
    // dayOfWeek counts from Sunday as 0, as SYSTEMTIME does.
    int year, month, day, hour, minute, second, dayOfWeek;
};

} // namespace

TEST(DateTime, OleDatesToSystemTimes)
{
    // The whole part picks the day and the size of the fraction gives the time, so -1.25 is 29
    // December at 06:00 and -0.5 is noon on the 30th, the same moment as 0.5. Rounding to seconds
    // can carry into the date: 86399.6 seconds becomes 86400, which is midnight of the next day
    // and here the next year.
    struct Case {
        DATE date;
        Stamp expected;
    } cases[] = {
        {0.0, {1899, 12, 30, 0, 0, 0, 6}},
        {1.5, {1899, 12, 31, 12, 0, 0, 0}},
        {-1.25, {1899, 12, 29, 6, 0, 0, 5}}, // the fraction counts forward from midnight
        {-0.5, {1899, 12, 30, 12, 0, 0, 6}},
        {2.0, {1900, 1, 1, 0, 0, 0, 1}},
        {36526.0, {2000, 1, 1, 0, 0, 0, 6}},
        {45291.75, {2023, 12, 31, 18, 0, 0, 0}},
        {45291.0 + 0.4 / 86400, {2023, 12, 31, 0, 0, 0, 0}}, // rounded to the second
        {45291.0 + 86399.6 / 86400, {2024, 1, 1, 0, 0, 0, 1}},
        {-657434.0, {100, 1, 1, 0, 0, 0, 5}},
        {2958465.0 + 86399.0 / 86400, {9999, 12, 31, 23, 59, 59, 5}},
    };
    for (const Case &c : cases) {
        SYSTEMTIME st;
        ASSERT_TRUE(VariantTimeToSystemTime(c.date, &st)) << c.date;
        const Stamp &e = c.expected;
        EXPECT_EQ(st.wYear, e.year) << c.date;
        EXPECT_EQ(st.wMonth, e.month) << c.date;
        EXPECT_EQ(st.wDay, e.day) << c.date;
        EXPECT_EQ(st.wHour, e.hour) << c.date;
        EXPECT_EQ(st.wMinute, e.minute) << c.date;
        EXPECT_EQ(st.wSecond, e.second) << c.date;
        EXPECT_EQ(st.wDayOfWeek, e.dayOfWeek) << c.date;
        EXPECT_EQ(st.wMilliseconds, 0) << c.date;
    }
    SYSTEMTIME st;
    // One day before 1 January 100 and one day after 31 December 9999, the limits accepted above.
    EXPECT_FALSE(VariantTimeToSystemTime(-657435.0, &st));
    EXPECT_FALSE(VariantTimeToSystemTime(2958466.0, &st));
    EXPECT_FALSE(VariantTimeToSystemTime(2958465.0 + 86399.9 / 86400, &st)); // rounds past 9999
}

TEST(DateTime, SystemTimesToOleDates)
{
    struct Case {
        // The initialisers follow SYSTEMTIME's order, with the day of the week third, before the
        // day. It is 0 in every row, whatever the real weekday, and does not affect the result.
        SYSTEMTIME time;
        bool ok;
        DATE date;
    } cases[] = {
        {{1899, 12, 0, 30, 0, 0, 0, 0}, true, 0.0},         {{1899, 12, 0, 29, 6, 0, 0, 0}, true, -1.25},
        {{2023, 12, 0, 31, 18, 0, 0, 999}, true, 45291.75}, // milliseconds are ignored
        {{100, 1, 0, 1, 0, 0, 0, 0}, true, -657434.0},      {{2024, 2, 0, 29, 0, 0, 0, 0}, true, 45351.0},
        {{2023, 2, 0, 29, 0, 0, 0, 0}, false, 0},           {{99, 12, 0, 31, 0, 0, 0, 0}, false, 0},
        {{2023, 13, 0, 1, 0, 0, 0, 0}, false, 0},           {{2023, 1, 0, 1, 24, 0, 0, 0}, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases));
        DATE d = -99;
        EXPECT_EQ(SystemTimeToVariantTime(&c.time, &d) != FALSE, c.ok) << c.time.wYear << "-" << c.time.wMonth;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(d, c.date);
        }
    }
}

TEST(DateTime, FileTimes)
{
    struct Case {
        // The third row adds 12345670000 ticks, which is 1234.567 seconds or 20 minutes, 34
        // seconds and 567 milliseconds.
        uint64_t ticks;
        SYSTEMTIME time;
    } cases[] = {
        {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {116444736000000000ULL, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {116444736000000000ULL + 12345670000ULL, {1970, 1, 4, 1, 0, 20, 34, 567}},
        {133485408000000000ULL, {2024, 1, 1, 1, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "ticks " << c.ticks);
        // The cast keeps the low 32 bits and the shift supplies the high ones.
        const FILETIME ft{DWORD(c.ticks), DWORD(c.ticks >> 32)};
        SYSTEMTIME st;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
        EXPECT_EQ(std::make_tuple(st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond,
                                  st.wMilliseconds),
                  std::make_tuple(c.time.wYear, c.time.wMonth, c.time.wDayOfWeek, c.time.wDay, c.time.wHour,
                                  c.time.wMinute, c.time.wSecond, c.time.wMilliseconds))
            << c.ticks;
        FILETIME back;
        ASSERT_TRUE(SystemTimeToFileTime(&c.time, &back));
        // A system time stops at milliseconds, which are 10000 ticks each, so any smaller
        // remainder is lost on the way back.
        EXPECT_EQ((uint64_t(back.dwHighDateTime) << 32) | back.dwLowDateTime, c.ticks - c.ticks % 10000);
    }
    // With the top bit set, the 64-bit count is negative when read as signed, and it is refused.
    const FILETIME negative{0, 0x80000000};
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&negative, &st));
    // The day before file times begin, which has no tick count.
    const SYSTEMTIME before{1600, 12, 0, 31, 0, 0, 0, 0};
    FILETIME ft;
    EXPECT_FALSE(SystemTimeToFileTime(&before, &ft));
}

TEST(DateTime, LocalFileTimesFollowTheLocalZone)
{
    const FILETIME utc{DWORD(133485408000000000ULL), DWORD(133485408000000000ULL >> 32)};
    FILETIME local, back;
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(back.dwLowDateTime, utc.dwLowDateTime);
    EXPECT_EQ(back.dwHighDateTime, utc.dwHighDateTime);
    // The difference is taken unsigned and then read as signed, so a zone behind UTC comes out
    // negative.
    const int64_t offsetTicks = int64_t((uint64_t(local.dwHighDateTime) << 32 | local.dwLowDateTime) -
                                        (uint64_t(utc.dwHighDateTime) << 32 | utc.dwLowDateTime));
    // The expected offset comes from Qt for this same instant, so the test holds in whatever zone
    // the machine uses. One hour ahead is 3600 seconds, or 36000000000 ticks.
    const QDateTime moment = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).toLocalTime();
    EXPECT_EQ(offsetTicks, int64_t(moment.offsetFromUtc()) * 10000000);

    SYSTEMTIME now;
    GetLocalTime(&now);
    EXPECT_GE(now.wYear, 2024);
}
