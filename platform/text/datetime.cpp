/*
 * Converts between OLE dates, broken-down times and FILETIME ticks by way of a day count from
 * 1970-01-01, negative for earlier days. A pair of helpers maps that count to and from calendar
 * fields, and two epoch constants shift it to the OLE and FILETIME origins. The local time
 * conversions go through milliseconds since 1970 so that Qt can supply the zone offset.
 * Conversions that can fail return FALSE before writing the output.
 */
#include "platform/text/datetime.h"

#include <QDateTime>
#include <cmath>

namespace {

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from 1 March so that a leap day falls at the end; January and February
    // belong to the year before. 1970-01-01 becomes year 1969, day 306.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void civilFromDays(int64_t z, int &y, unsigned &m, unsigned &d)
{
    z += 719468;
    // Rounds down for negative counts too, which keeps doe within 0 to 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Leap days passed so far in the 400-year era are taken out before dividing by 365: for
    // 1970-01-01, doe 135080 gives 134991 / 365 = 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = int(int64_t(yoe) + era * 400 + (m <= 2));
}

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned daysInMonth(int y, unsigned m)
{
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// The month is tested before the day because daysInMonth indexes its table with it. wDayOfWeek is
// not checked.
bool validFields(const SYSTEMTIME &t, int minYear, int maxYear)
{
    return t.wYear >= minYear && t.wYear <= maxYear && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= daysInMonth(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 &&
           t.wMilliseconds < 1000;
}

// 1899-12-30 and 1601-01-01 counted from 1970-01-01.
const int64_t kOleEpochDays = daysFromCivil(1899, 12, 30);
const int64_t kFileTimeEpochDays = daysFromCivil(1601, 1, 1);
constexpr int64_t kTicksPerMs = 10000;
constexpr int64_t kMsPerDay = 86400000;

void fillFromDays(int64_t unixDays, int64_t msOfDay, SYSTEMTIME &out)
{
    int y;
    unsigned m, d;
    civilFromDays(unixDays, y, m, d);
    out.wYear = WORD(y);
    out.wMonth = WORD(m);
    out.wDay = WORD(d);
    // The remainder is negative for some days before 1970, hence the added 7: day -1 gives (-1 + 7
    // + 4) % 7 = 3, a Wednesday.
    out.wDayOfWeek = WORD(((unixDays % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
    out.wHour = WORD(msOfDay / 3600000);
    out.wMinute = WORD(msOfDay / 60000 % 60);
    out.wSecond = WORD(msOfDay / 1000 % 60);
    out.wMilliseconds = WORD(msOfDay % 1000);
}

uint64_t ticksOf(const FILETIME &ft)
{
    return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME fileTimeOf(uint64_t ticks)
{
    return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}

// FILETIME ticks to milliseconds since 1970 and back.
int64_t msSinceUnixEpoch(uint64_t ticks)
{
    return int64_t(ticks / kTicksPerMs) + kFileTimeEpochDays * kMsPerDay;
}

// Returns false and leaves out unwritten for a moment before 1601, which unsigned ticks cannot
// express.
bool ticksFromMs(int64_t ms, uint64_t subMsTicks, FILETIME &out)
{
    const int64_t sinceFileEpoch = ms - kFileTimeEpochDays * kMsPerDay;
    if (sinceFileEpoch < 0)
        return false;
    out = fileTimeOf(uint64_t(sinceFileEpoch) * kTicksPerMs + subMsTicks);
    return true;
}

} // namespace

INT VariantTimeToSystemTime(DATE date, SYSTEMTIME *out)
{
    if (!out || !IsValidDate(date))
        return FALSE;
    int64_t day = int64_t(std::trunc(date));
    // The fraction is taken without its sign because it counts forward from midnight even on
    // negative days: -1.25 gives day -1 and 21600 seconds, 06:00.
    int64_t seconds = std::llround(std::fabs(date - double(day)) * 86400.0);
    // Rounding can reach a full 86400 seconds, which becomes midnight of the next day. The upper
    // limit is therefore tested again below.
    if (seconds >= 86400) {
        ++day;
        seconds -= 86400;
    }
    if (day > int64_t(DATE_MAX))
        return FALSE;
    fillFromDays(day + kOleEpochDays, seconds * 1000, *out);
    return TRUE;
}

INT SystemTimeToVariantTime(const SYSTEMTIME *time, DATE *out)
{
    if (!time || !out)
        return FALSE;
    SYSTEMTIME t = *time;
    // Cleared before validation so that out-of-range milliseconds do not reject the time.
    t.wMilliseconds = 0;
    if (!validFields(t, 100, 9999))
        return FALSE;
    const double day = double(daysFromCivil(t.wYear, t.wMonth, t.wDay) - kOleEpochDays);
    // On days before the epoch the fraction is subtracted: 1899-12-29 06:00 is -1 - 0.25 = -1.25.
    const double fraction = (t.wHour * 3600 + t.wMinute * 60 + t.wSecond) / 86400.0;
    *out = day >= 0 ? day + fraction : day - fraction;
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME *fileTime, SYSTEMTIME *out)
{
    if (!fileTime || !out)
        return FALSE;
    const uint64_t ticks = ticksOf(*fileTime);
    if (ticks > uint64_t(INT64_MAX))
        return FALSE;
    const int64_t ms = int64_t(ticks / kTicksPerMs);
    fillFromDays(ms / kMsPerDay + kFileTimeEpochDays, ms % kMsPerDay, *out);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME *time, FILETIME *out)
{
    if (!time || !out || !validFields(*time, 1601, 30827))
        return FALSE;
    const int64_t days = daysFromCivil(time->wYear, time->wMonth, time->wDay);
    const int64_t ms =
        days * kMsPerDay + ((time->wHour * 60 + time->wMinute) * 60 + time->wSecond) * 1000 + time->wMilliseconds;
    return ticksFromMs(ms, 0, *out) ? TRUE : FALSE;
}

BOOL FileTimeToLocalFileTime(const FILETIME *utc, FILETIME *out)
{
    if (!utc || !out)
        return FALSE;
    const uint64_t ticks = ticksOf(*utc);
    const int64_t ms = msSinceUnixEpoch(ticks);
    const int offset = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime().offsetFromUtc();
    // Qt works in whole milliseconds, so the remaining ticks are carried around it and added back
    // unchanged.
    return ticksFromMs(ms + int64_t(offset) * 1000, ticks % kTicksPerMs, *out) ? TRUE : FALSE;
}

BOOL LocalFileTimeToFileTime(const FILETIME *local, FILETIME *out)
{
    if (!local || !out)
        return FALSE;
    const uint64_t ticks = ticksOf(*local);
    const int64_t ms = msSinceUnixEpoch(ticks);
    // Read the wall-clock value as local time to learn the offset that applies to it.
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    // The offset is subtracted here: 12:00 local at +3600 seconds becomes 11:00 UTC.
    const int offset = QDateTime(wall.date(), wall.time(), Qt::LocalTime).offsetFromUtc();
    return ticksFromMs(ms - int64_t(offset) * 1000, ticks % kTicksPerMs, *out) ? TRUE : FALSE;
}

// The result has millisecond resolution, and out must not be null.
void GetSystemTimeAsFileTime(FILETIME *out)
{
    ticksFromMs(QDateTime::currentMSecsSinceEpoch(), 0, *out);
}

void GetSystemTime(SYSTEMTIME *out)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    FileTimeToSystemTime(&now, out);
}

void GetLocalTime(SYSTEMTIME *out)
{
    FILETIME now, local;
    GetSystemTimeAsFileTime(&now);
    FileTimeToLocalFileTime(&now, &local);
    FileTimeToSystemTime(&local, out);
}
