/*
 * Converts reply texts to numbers and dates without raising. Unreadable input gives 0, so callers
 * cannot tell it from a real zero. Dates are built on the integer reader and then checked by
 * converting them back.
 */
#include "orders/online/replynumbers.h"

#include <QByteArray>
#include <QList>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace {

constexpr int kDecimal = 10;
constexpr int kDateParts = 3;

locale_t cLocale()
{
    // Created on first use and kept for the life of the process.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

} // namespace

double ReadReplyNumber(const char *text)
{
    if (!text)
        return 0;
    // "1,5" gives 1, as only a point separates decimals here.
    const double value = strtod_l(text, nullptr, cLocale());
    return std::isfinite(value) ? value : 0;
}

LONG ReadReplyInteger(const char *text)
{
    if (!text)
        return 0;
    // Where long has 64 bits, "3000000000" arrives intact and is held at 2147483647 below.
    const long value = strtol_l(text, nullptr, kDecimal, cLocale());
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return LONG(value);
}

DATE ReadReplyDate(const char *text)
{
    if (!text)
        return 0;
    // "2024-05-17T10:00" has the third part "17T10:00", which reads as 17.
    const QList<QByteArray> parts = QByteArray(text).split('-');
    if (parts.size() < kDateParts)
        return 0;
    const LONG year = ReadReplyInteger(parts[0].constData());
    const LONG month = ReadReplyInteger(parts[1].constData());
    const LONG day = ReadReplyInteger(parts[2].constData());
    SYSTEMTIME time;
    // 67560 wraps to 2024 here; the check below compares with the unwrapped `year` and refuses it.
    time.wYear = WORD(year);
    time.wMonth = WORD(month);
    time.wDay = WORD(day);
    // "1899-12-30" is day 0 of OLE dates, so its result equals that of a failure.
    DATE date = 0;
    if (!SystemTimeToVariantTime(&time, &date))
        return 0;
    // The conversion rolls some impossible days over (30 February), and a field beyond 16 bits
    // wraps on the way in: only a date that reads back as written counts.
    SYSTEMTIME back;
    if (!VariantTimeToSystemTime(date, &back) || back.wYear != year || back.wMonth != month || back.wDay != day ||
        back.wHour != 0 || back.wMinute != 0 || back.wSecond != 0)
        return 0;
    return date;
}
