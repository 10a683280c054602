/*
 * Writes dates by the locale's short date pattern and reads typed dates in the same order of
 * parts. The pattern is fetched once and feeds both the numeric-month format and the order code,
 * whose digits are 1 for day, 2 for month and 3 for year. Parsing splits the text into three
 * fields by that order, completes a short year and accepts only a result that survives the round
 * trip through DATE.
 */
#include "foundation/text/datetext.h"

#include "foundation/text/localetext.h"

#include <QDate>
#include <QLocale>

namespace {

const CString &ShortDatePattern()
{
    static const CString pattern = GetLocaleText(LOCALE_SSHORTDATE);
    return pattern;
}

} // namespace

int ShortDateOrderOf(const CString &pattern)
{
    const QString upper = pattern.qstring().toUpper();
    int order = 0;
    for (int i = 0; i < upper.size();) {
        const QChar letter = upper[i];
        const int digit = letter == u'D' ? 1 : letter == u'M' ? 2 : letter == u'Y' ? 3 : 0;
        if (digit == 0) {
            ++i;
            continue;
        }
        // A run of one letter adds one digit: "M/d/yyyy" goes 2, 21, 213.
        order = order * 10 + digit;
        while (i < upper.size() && upper[i] == letter)
            ++i;
    }
    return order == 123 || order == 213 ? order : 321;
}

int GetShortDateOrder()
{
    static const int order = ShortDateOrderOf(ShortDatePattern());
    return order;
}

bool SystemTimeToDateChecked(DATE &date, const SYSTEMTIME &time)
{
    SYSTEMTIME back;
    if (!SystemTimeToVariantTime(&time, &date) || !VariantTimeToSystemTime(date, &back))
        return false;
    return back.wYear == time.wYear && back.wMonth == time.wMonth && back.wDay == time.wDay &&
           back.wHour == time.wHour && back.wMinute == time.wMinute && back.wSecond == time.wSecond;
}

CString FormatDateWithPattern(const SYSTEMTIME &time, const CString &pattern)
{
    const QDate day(time.wYear, time.wMonth, time.wDay);
    if (!day.isValid())
        return CString();
    return CString(QLocale().toString(day, pattern.qstring()));
}

CString FormatShortDateNumericText(DATE date)
{
    static const CString numericPattern = [] {
        CString pattern = ShortDatePattern();
        // MMMM is tested first, since replacing MMM inside it would leave MM plus M, a month name
        // again.
        if (pattern.Find(u"MMMM") >= 0)
            pattern.Replace(u"MMMM", u"MM");
        else
            pattern.Replace(u"MMM", u"MM");
        return pattern;
    }();
    SYSTEMTIME time;
    // The zeroed time has no valid day, so the text comes out empty.
    if (!VariantTimeToSystemTime(date, &time))
        time = SYSTEMTIME();
    return FormatDateWithPattern(time, numericPattern);
}

std::optional<DATE> ParseDateText(const CString &text)
{
    return ParseDateText(text, GetShortDateOrder(), QDate::currentDate().year());
}

std::optional<DATE> ParseDateText(const CString &text, int order, int currentYear)
{
    // The part (1 day, 2 month, 3 year) at each of the three places.
    const int parts[3] = {order / 100, order / 10 % 10, order % 10};
    // With the year first, a text under 8 characters has a two-digit year: "240315" splits into
    // 24, 03, 15, while "20240315" starts with 2024.
    int maxDigits[3];
    for (int i = 0; i < 3; ++i)
        maxDigits[i] = parts[i] != 3 ? 2 : order == 321 && text.GetLength() < 8 ? 2 : 4;

    QString fields[3];
    int current = 0;
    for (int i = 0; i < text.GetLength() && current < 3; ++i) {
        const char16_t ch = text[i];
        const bool digit = ch >= u'0' && ch <= u'9';
        // Moves on once for a separator or a full field, and a digit that finds its field full
        // starts the next one. Two separators in a row leave a field empty.
        if (!digit || fields[current].size() == maxDigits[current])
            ++current;
        if (digit && current < 3)
            fields[current] += QChar(ch);
    }

    int values[4] = {};
    int yearDigits = 0;
    for (int i = 0; i < 3; ++i) {
        values[parts[i]] = fields[i].toInt(); // an empty field gives 0
        if (parts[i] == 3)
            yearDigits = fields[i].size();
    }
    int year = values[3];
    if (year < 100 && yearDigits <= 2) {
        // With currentYear 2024 the pivot is 34, so 30 becomes 2030 and 40 becomes 1940; a year
        // typed with four digits is left alone.
        const int pivot = currentYear % 100 + 10;
        year += year < pivot ? 2000 : 1900;
    }

    SYSTEMTIME time;
    time.wYear = WORD(year);
    time.wMonth = WORD(values[2]);
    time.wDay = WORD(values[1]);
    DATE date;
    if (!SystemTimeToDateChecked(date, time))
        return std::nullopt;
    return date;
}
