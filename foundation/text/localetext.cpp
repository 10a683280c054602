#include "foundation/text/localetext.h"

#include "platform/text/olelocale.h"
#include "platform/ui/dialogs/dataexchange.h"
#include "platform/com/variant.h"

#include <QLocale>
#include <QTime>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

SYSTEMTIME timeOf(DATE date)
{
    SYSTEMTIME time;
    if (!VariantTimeToSystemTime(date, &time))
        time = SYSTEMTIME(); // no valid day, so nothing is written
    return time;
}

// The amount rounded half away from zero to `digits` decimals, in ten-thousandths.
LONGLONG roundedTo(LONGLONG tenThousandths, int digits)
{
    LONGLONG unit = 1;
    for (int i = digits; i < 4; ++i)
        unit *= 10;
    const LONGLONG whole = tenThousandths / unit;
    const LONGLONG rest = tenThousandths % unit;
    if (2 * (rest < 0 ? -rest : rest) >= unit)
        return (whole + (rest < 0 ? -1 : 1)) * unit;
    return whole * unit;
}

} // namespace

CString GetLocaleText(UINT number, const CString *fallback)
{
    const OleLocale user = OleLocale::fromLcid(LOCALE_USER_DEFAULT);
    switch (number) {
    case LOCALE_SSHORTDATE:
        // OleLocale's date pattern widens the year; the user's pattern keeps it as the locale has it.
        return CString(user.locale.language() == QLocale::C ? user.dateFormat
                                                            : user.locale.dateFormat(QLocale::ShortFormat));
    case LOCALE_STIMEFORMAT:
        return CString(user.timeFormat);
    default:
        return fallback ? *fallback : CString();
    }
}

CString FormatShortDateText(DATE date)
{
    static const CString pattern = GetLocaleText(LOCALE_SSHORTDATE);
    return FormatDateWithPattern(timeOf(date), pattern);
}

CString FormatTimeWithPattern(const SYSTEMTIME &time, const CString &pattern)
{
    const QTime clock(time.wHour, time.wMinute, time.wSecond);
    if (!clock.isValid() || time.wYear == 0)
        return CString();
    return CString(QLocale().toString(clock, pattern.qstring()));
}

CString FormatTimeText(DATE date)
{
    static const CString pattern = GetLocaleText(LOCALE_STIMEFORMAT);
    return FormatTimeWithPattern(timeOf(date), pattern);
}

CString FormatCurrencyText(const COleCurrency &amount)
{
    if (!amount.IsValid())
        return CString();
    const QLocale locale;
    // Qt keeps the currency's digits (2 for EUR, 0 for JPY) to itself: they are read off a
    // formatted 1. The amount is rounded here, on its exact decimal digits, not on a double.
    const QString two = locale.toCurrencyString(1.0);
    const int point = two.indexOf(locale.decimalPoint());
    int digits = 0;
    if (point >= 0)
        while (point + 1 + digits < two.size() && two[point + 1 + digits].isDigit())
            ++digits;
    digits = std::min(digits, 4);
    const LONGLONG rounded = roundedTo(amount.GetInt64(), digits);
    // Qt writes some locales' negative amounts in the accounting form "($0.50)"; the locale's
    // standard form, which the system's currency formatting uses too, is the minus sign in front.
    const QString text = locale.toCurrencyString(std::abs(double(rounded)) / 10000.0, QString(), digits);
    return CString(rounded < 0 ? locale.negativeSign() + text : text);
}

COleCurrency ParseCurrencyText(const CString &text)
{
    if (text.IsEmpty())
        return COleCurrency::Null();
    const COleCurrency amount{Variant(text)};
    return amount.IsValid() ? amount : COleCurrency();
}

void DDX_TextEmptyAsDefault(ui::DataExchange &dx, UINT id, int &value, int defaultValue, bool emptyIsDefault)
{
    CString text;
    if (!dx.m_bSaveAndValidate) {
        if (!(emptyIsDefault && value == defaultValue))
            text = CString(QString::number(value));
        ui::DDX_Text(dx, id, text);
        return;
    }
    ui::DDX_Text(dx, id, text);
    const QString trimmed = text.qstring().trimmed();
    if (trimmed.isEmpty()) {
        value = defaultValue;
        return;
    }
    // The leading integer, as the C library reads it; out of range gives the nearest int.
    const long number = std::strtol(trimmed.toUtf8().constData(), nullptr, 10);
    value = int(std::max<long>(INT_MIN, std::min<long>(INT_MAX, number)));
}
