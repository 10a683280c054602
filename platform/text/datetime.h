#pragma once
// Dates and times as the Windows platform keeps them: OLE dates (DATE), broken-down times
// (SYSTEMTIME) and FILETIME ticks, with the conversions between them.
#include "platform/types.h"

// Days since 1899-12-30 with the time of day as the fraction. Before that day the whole value is
// negative but the fraction still counts forward from midnight: -1.25 is 1899-12-29 06:00.
using DATE = double;

// The first and last valid days, 0100-01-01 and 9999-12-31; any time of day on them is valid too.
constexpr DATE DATE_MIN = -657434.0;
constexpr DATE DATE_MAX = 2958465.0;
// True when the date falls on a day from DATE_MIN to DATE_MAX.
constexpr bool IsValidDate(DATE date)
{
    return date > DATE_MIN - 1.0 && date < DATE_MAX + 1.0;
}

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;     // 1 = January
    WORD wDayOfWeek = 0; // 0 = Sunday
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

// An OLE date as a broken-down time, rounded to the nearest second (milliseconds are 0).
// FALSE for an invalid date or one that rounds past 9999-12-31.
INT VariantTimeToSystemTime(DATE date, SYSTEMTIME *out);
// A broken-down time (years 100 to 9999) as an OLE date; milliseconds and the day of the week are
// ignored. FALSE for a field out of range.
INT SystemTimeToVariantTime(const SYSTEMTIME *time, DATE *out);

// FILETIME ticks (100 ns since 1601-01-01) and broken-down times, both in the same time zone.
BOOL FileTimeToSystemTime(const FILETIME *fileTime, SYSTEMTIME *out);
BOOL SystemTimeToFileTime(const SYSTEMTIME *time, FILETIME *out);
// UTC ticks to and from the local time zone's ticks, with the offset in force at that moment.
BOOL FileTimeToLocalFileTime(const FILETIME *utc, FILETIME *out);
BOOL LocalFileTimeToFileTime(const FILETIME *local, FILETIME *out);

// The current time in UTC and in the local time zone.
void GetSystemTimeAsFileTime(FILETIME *out);
void GetSystemTime(SYSTEMTIME *out);
void GetLocalTime(SYSTEMTIME *out);
