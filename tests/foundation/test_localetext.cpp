/*
 * Checks how dates, times and money are written under a given locale, and how typed money and
 * numbers are read back. The functions under test take no locale argument, so tests whose expected
 * text depends on one change Qt's default locale for their own scope. The largest test collects
 * its results as JSON rows and pipes them to a Python script, which recomputes them with Babel and
 * returns a list of disagreements; an empty list is a pass. The other tests compare with literals,
 * the last of them through a real line edit.
 */
#include "foundation/text/localetext.h"

#include "platform/ui/dialogs/dataexchange.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "python.h"
#include "widgetapplication.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Makes `name` the locale of QLocale() for one test.
class ScopedLocale {
public:
    // The old default is copied in the initializer, before the body replaces it. The locale is
    // process-wide state, so two of these must end in the reverse order of their creation, as
    // nested scopes do.
    explicit ScopedLocale(const char *name) : m_old(QLocale())
    {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    }
    // Runs also when a failed ASSERT returns early, so later tests never inherit this locale.
    ~ScopedLocale() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

// Puts the numbers in unchecked, so that a test can also build a time that does not exist, such as
// hour 25.
SYSTEMTIME at(int year, int month, int day, int hour, int minute, int second)
{
    SYSTEMTIME time;
    time.wYear = WORD(year);
    time.wMonth = WORD(month);
    time.wDay = WORD(day);
    time.wHour = WORD(hour);
    time.wMinute = WORD(minute);
    time.wSecond = WORD(second);
    return time;
}

} // namespace

// Dates, times and money of four locales as Babel writes them with the same patterns and CLDR data.
// Differences between Qt's CLDR and Babel's that the program accepts, each with its reason, are
// listed in the script.
TEST(LocaleText, DatesTimesAndMoneyAgreeWithBabel)
{
    // The numbers count ten-thousandths. They are chosen for rounding: 12.3456 becomes 12.35 where
    // the currency has two decimals and 12 for the yen, which has none, while -0.5 yen lies
    // exactly halfway and must become -1.
    const QJsonArray amounts = {-5000, 123456, QJsonValue()}; // -0.5, 12.3456, null
    QJsonArray rows;
    for (const char *name : {"de_DE", "en_GB", "en_US", "ja_JP"}) {
        // Must come before the patterns are read. It ends with each pass of the loop, so the
        // default is restored before the next locale is set.
        ScopedLocale locale(name);
        const CString datePattern = GetLocaleText(LOCALE_SSHORTDATE);
        const CString timePattern = GetLocaleText(LOCALE_STIMEFORMAT);
        QJsonArray times, money;
        // The first time is in the afternoon with one-digit fields, which shows zero padding and
        // the 12- or 24-hour clock; the second is in the morning with a two-digit month and day.
        // The key is written without padding, as in 2025-4-3 14:5:9, which strptime also reads.
        for (const SYSTEMTIME &t : {at(2025, 4, 3, 14, 5, 9), at(1999, 12, 31, 9, 7, 3)})
            times.append(QJsonArray{QStringLiteral("%1-%2-%3 %4:%5:%6")
                                        .arg(t.wYear)
                                        .arg(t.wMonth)
                                        .arg(t.wDay)
                                        .arg(t.wHour)
                                        .arg(t.wMinute)
                                        .arg(t.wSecond),
                                    FormatDateWithPattern(t, datePattern).qstring(),
                                    FormatTimeWithPattern(t, timePattern).qstring()});
        for (const QJsonValue &amount : amounts) {
            const COleCurrency value = amount.isNull() ? COleCurrency::Null() : COleCurrency::FromInt64(amount.toInt());
            money.append(QJsonArray{amount, FormatCurrencyText(value).qstring()});
        }
        // The patterns travel with the texts because the script uses them twice: it compares them
        // with CLDR's own, and it formats with them. A wrong pattern and a wrong use of a right
        // pattern are therefore reported as separate faults.
        rows.append(QJsonObject{{"locale", name},
                                {"date_pattern", datePattern.qstring()},
                                {"time_pattern", timePattern.qstring()},
                                {"times", times},
                                {"money", money}});
    }

    // The rows reach the script on standard input, and the JSON list it prints comes back as the
    // document. Each fault is a full sentence with both texts, so the failure message below needs
    // no further lookup.
    const QJsonDocument faults = RunPythonJson(QStringLiteral(R"(
import json, sys, datetime
from decimal import Decimal, ROUND_HALF_UP
from babel import Locale
from babel.dates import format_date, format_time, get_date_format, get_time_format
from babel.numbers import format_currency, get_currency_precision, get_territory_currencies

def ldml(qt):
    # Qt's pattern letters in LDML: AM/PM and day names differ, the rest is shared.
    return qt.replace('AP', 'a').replace('ap', 'a').replace('dddd', 'EEEE').replace('ddd', 'EEE')

faults = []
for row in json.load(sys.stdin):
    loc = row['locale']
    dp, tp = ldml(row['date_pattern']), ldml(row['time_pattern'])
    # Qt writes CLDR's "y" (the year as it is) as "yyyy"; both give four digits for these years.
    cldr_date = get_date_format('short', locale=loc).pattern
    if dp != cldr_date and dp.replace('yyyy', 'y') != cldr_date:
        faults.append(f'{loc}: short date pattern {dp} against CLDR {cldr_date}')
    # The time pattern is the locale's time with seconds: CLDR's medium time.
    cldr_time = get_time_format('medium', locale=loc).pattern
    if tp != cldr_time:
        faults.append(f'{loc}: time pattern {tp} against CLDR {cldr_time}')
    for when, date_text, time_text in row['times']:
        t = datetime.datetime.strptime(when, '%Y-%m-%d %H:%M:%S')
        want = format_date(t.date(), dp, locale=loc)
        if date_text != want:
            faults.append(f'{loc}: {when} date {date_text!r} against {want!r}')
        want = format_time(t.time(), tp, locale=loc)
        if time_text != want:
            faults.append(f'{loc}: {when} time {time_text!r} against {want!r}')
    currency = get_territory_currencies(Locale.parse(loc).territory)[0]
    step = Decimal(1).scaleb(-get_currency_precision(currency))
    for amount, text in row['money']:
        if amount is None:
            want = ''
        else:
            # Rounded half away from zero, as the system's currency formatting rounds.
            value = (Decimal(amount) / 10000).quantize(step, rounding=ROUND_HALF_UP)
            want = format_currency(value, currency, locale=loc)
        if text != want:
            faults.append(f'{loc}: {amount} as {text!r} against {want!r}')
print(json.dumps(faults))
)"),
                                               QJsonDocument(rows));
    // An empty document also has an empty array(), so without this check a script that returned no
    // list would count as agreement.
    ASSERT_TRUE(faults.isArray());
    EXPECT_TRUE(faults.array().isEmpty()) << faults.toJson().constData();
}

TEST(LocaleText, UnknownInformationGivesTheFallback)
{
    const CString fallback = u"none";
    // An unknown code gives back the text passed by pointer, or an empty string when no fallback
    // is passed.
    EXPECT_EQ(GetLocaleText(0x7777, &fallback), fallback);
    EXPECT_EQ(GetLocaleText(0x7777), CString());
    // The C locale does not depend on the machine's settings, so its patterns can be compared with
    // literals.
    ScopedLocale c("C");
    EXPECT_EQ(GetLocaleText(LOCALE_SSHORTDATE), CString(u"MM/dd/yyyy"));
    EXPECT_EQ(GetLocaleText(LOCALE_STIMEFORMAT), CString(u"HH:mm:ss"));
}

TEST(LocaleText, OutOfRangeDatesGiveNoText)
{
    EXPECT_EQ(FormatShortDateText(DATE_MAX + 10), CString());
    EXPECT_EQ(FormatTimeText(DATE_MAX + 10), CString());
    // A date inside the range, noon on 3 April 2025, as a control: the empty texts above come from
    // the range and not from formatting that fails for every date. Only non-emptiness is checked,
    // because the text depends on the default locale.
    EXPECT_FALSE(FormatTimeText(45750.5).IsEmpty());
    EXPECT_EQ(FormatTimeWithPattern(at(2025, 1, 1, 25, 0, 0), u"HH:mm"), CString());
}

TEST(LocaleText, TypedMoney)
{
    ScopedLocale german("de_DE");
    struct Case {
        const char *what;
        CString text;
        COleCurrency::CurrencyStatus status;
        // In ten-thousandths of the currency unit. In German the dot groups and the comma is the
        // decimal sign, so "1.234,5" is 1234.5 and is stored as 12345000. Empty text and "abc"
        // both have amount 0, and only the status tells them apart.
        LONGLONG amount;
    } cases[] = {
        {"empty is null", u"", COleCurrency::null, 0},
        {"not an amount is 0", u"abc", COleCurrency::valid, 0},
        {"with the symbol", u"12,35\u00a0\u20ac", COleCurrency::valid, 123500},
        {"plain", u"-0,5", COleCurrency::valid, -5000},
        {"four decimals", u"12,3456", COleCurrency::valid, 123456},
        {"groups", u"1.234,5", COleCurrency::valid, 12345000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const COleCurrency amount = ParseCurrencyText(c.text);
        EXPECT_EQ(amount.GetStatus(), c.status);
        EXPECT_EQ(amount.GetInt64(), c.amount);
    }
    // None of the texts above parses to the invalid status, so it is set by hand here.
    COleCurrency broken;
    broken.SetStatus(COleCurrency::invalid);
    EXPECT_EQ(FormatCurrencyText(broken), CString());
}

TEST(LocaleText, EmptyAsDefaultExchange)
{
    // Qt needs the application object before the first QWidget is constructed.
    ASSERT_TRUE(EnsureWidgetApplication());
    constexpr UINT kEdit = 1001;
    QWidget window;
    auto *edit = new QLineEdit(&window);
    // The exchange is given only the window and this ID, so the edit must carry the ID before the
    // first exchange runs.
    ui::SetDlgCtrlID(edit, kEdit);

    struct Load {
        const char *what;
        int value, defaultValue;
        bool emptyIsDefault;
        const char *shown;
    } loads[] = {
        {"the default shows empty", 0, 0, true, ""},
        {"without the flag it shows", 0, 0, false, "0"},
        {"another value shows", -12, 0, true, "-12"},
        {"another default", 5, 5, true, ""},
    };
    // With false the exchange goes from the variable to the control. The last case follows one
    // that left "-12" in the edit, so the exchange has to clear the field and not just leave it
    // alone.
    for (const Load &c : loads) {
        SCOPED_TRACE(c.what);
        ui::DataExchange dx(&window, false);
        int value = c.value;
        DDX_TextEmptyAsDefault(dx, kEdit, value, c.defaultValue, c.emptyIsDefault);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
    }

    struct Save {
        const char *what;
        const char *typed;
        int defaultValue;
        int value;
    } saves[] = {
        {"blanks give the default", "   ", 7, 7},
        {"empty gives the default", "", 0, 0},
        {"leading digits", "12abc", 0, 12},
        {"a sign", " -4 ", 0, -4},
        {"plus sign", "+8", 0, 8},
        {"no digits", "abc", 3, 0},
        {"beyond int", "99999999999", 0, 2147483647},
    };
    // With true the exchange goes from the control to the variable. Only blank text selects the
    // default: "abc" gives 0 although the default is 3. Reading stops at the first character after
    // the digits, so "12abc" is 12, and a number too large for int becomes the largest int.
    for (const Save &c : saves) {
        SCOPED_TRACE(c.what);
        edit->setText(QString::fromLatin1(c.typed));
        ui::DataExchange dx(&window, true);
        // No case expects -99, so an exchange that leaves the variable untouched fails.
        int value = -99;
        DDX_TextEmptyAsDefault(dx, kEdit, value, c.defaultValue, true);
        EXPECT_EQ(value, c.value);
    }
}
