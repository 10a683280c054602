#pragma once
// The locale-dependent text forms of VARIANT values: how numbers and dates are written and read
// for a locale id, as VariantChangeTypeEx needs them.
#include "platform/text/datetime.h"
#include "platform/types.h"

#include <QLocale>
#include <QString>
#include <optional>
#include <string>

// A locale id resolved to its Qt locale and the date and time formats Automation uses for it: the
// short date format with a four-digit year and the short time format with seconds.
struct OleLocale {
    QLocale locale;
    QString dateFormat; // Qt date format
    QString timeFormat; // Qt time format

    // LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT and unknown ids give the process's default locale.
    // LOCALE_INVARIANT, and a default locale of C, give "MM/dd/yyyy" and "HH:mm:ss".
    static OleLocale fromLcid(LCID lcid);
};

// The locale's time pattern with seconds, as CLDR's medium time has it: Qt has only the short form
// (no seconds) and the long one (with the time zone, and in some locales with words between the
// numbers, "H時mm分ss秒"), so the seconds are added to the short form after its minutes with the
// separator that stands before them ("H:mm" gives "H:mm:ss", "HH.mm" "HH.mm.ss").
QString TimePatternWithSeconds(const QLocale &locale);

// A date as text: the date alone when the time is midnight, the time alone when the day is
// 1899-12-30 (the zero day), else both with a space between. Empty for an invalid date.
QString OleDateToText(DATE date, const OleLocale &locale);
// A date read from text: numbers in the locale's order (other orders when that gives no valid
// date), month and weekday names of the locale or English, a time "h[:mm[:ss]]" with an optional
// AM/PM designator. Text without a date gives a time on the zero day. Nothing for any other text.
std::optional<DATE> OleDateFromText(const QString &text, const OleLocale &locale);

// A number read from text as Automation reads it: white space around, a sign before or after or
// parentheses for a negative number, the locale's currency symbol, group separators and decimal
// point, an exponent, or "&H" hex and "&O" octal integers. The result is the number in the C
// form ("-1234.5e-3"), or nothing when the text is not a number.
std::optional<std::string> OleNumberFromText(const QString &text, const QLocale &locale);
// A C-form number ("-1234.5E+20") with the locale's decimal point.
QString OleNumberToText(const std::string &number, const QLocale &locale);
