/*
 * Converts dates and numbers between their Automation values and text in the conventions of a
 * locale. fromLcid resolves a locale id to a Qt locale with a date and a time format, and the date
 * functions work from that result. Reading a date runs in stages: tokenize splits the text and
 * turns words into month, weekday or AM/PM tokens, OleDateFromText sorts the tokens into a time
 * and date parts, and the helpers above it try field orders until one gives a real date. Numbers
 * are read in one left-to-right scan into C-form text, not a binary value, so decimal digits are
 * kept as typed.
 */
#include "platform/text/olelocale.h"

#include <QDate>
#include <QTime>
#include <QVector>
#include <algorithm>
#include <array>

namespace {

struct LcidName {
    // Language and region only: fromLcid clears the upper 16 bits before it compares, so an entry
    // with one of those bits set could not match.
    LCID lcid;
    const char *name;
};

// Locale ids of the languages and regions the program meets, with their Qt names.
constexpr LcidName kLcids[] = {
    {0x0401, "ar_SA"}, {0x0405, "cs_CZ"}, {0x0406, "da_DK"}, {0x0407, "de_DE"}, {0x0408, "el_GR"}, {0x0409, "en_US"},
    {0x040A, "es_ES"}, {0x040B, "fi_FI"}, {0x040C, "fr_FR"}, {0x040D, "he_IL"}, {0x040E, "hu_HU"}, {0x0410, "it_IT"},
    {0x0411, "ja_JP"}, {0x0412, "ko_KR"}, {0x0413, "nl_NL"}, {0x0414, "nb_NO"}, {0x0415, "pl_PL"}, {0x0416, "pt_BR"},
    {0x0418, "ro_RO"}, {0x0419, "ru_RU"}, {0x041A, "hr_HR"}, {0x041B, "sk_SK"}, {0x041D, "sv_SE"}, {0x041F, "tr_TR"},
    {0x0422, "uk_UA"}, {0x0424, "sl_SI"}, {0x0804, "zh_CN"}, {0x0807, "de_CH"}, {0x0809, "en_GB"}, {0x080A, "es_MX"},
    {0x080C, "fr_BE"}, {0x0810, "it_CH"}, {0x0813, "nl_BE"}, {0x0816, "pt_PT"}, {0x0C07, "de_AT"}, {0x0C09, "en_AU"},
    {0x0C0A, "es_ES"}, {0x0C0C, "fr_CA"}, {0x1009, "en_CA"}, {0x100C, "fr_CH"}, {0x1409, "en_NZ"}, {0x1809, "en_IE"},
    {0x1C09, "en_ZA"}, {0x0404, "zh_TW"}, {0x0C04, "zh_HK"},
};

// Widens a two-digit year ("yy") to four digits.
QString withFourDigitYear(QString format)
{
    // The test keeps a four-digit year from being doubled, since "yy" matches twice in "yyyy".
    // "dd.MM.yy" becomes "dd.MM.yyyy".
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

// Tokens of a date text.
struct Token {
    enum Kind { Number, Month, Weekday, AmPm, DateSep, TimeSep } kind;
    int value = 0; // number value, month 1-12, or 0/12 for AM/PM
    // Digits as typed, leading zeros included; 0 for words and separators. It tells "24", a short
    // year read as 2024, from "0024", which stays year 24 and is then refused by dateFrom.
    int digits = 0;
};

// The value of a hex digit, or 99 for other characters. 99 is above both bases in use, so the
// caller's single test against the base also ends the number.
int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return 99;
}

bool matchesName(const QString &word, const QString &name)
{
    // tokenize leaves the period out of the word it passes, so the name's own period has to go as
    // well: "jan" then matches "Jan.". A name that is empty, or was only a period, matches
    // nothing.
    QString n = name;
    if (n.endsWith(QLatin1Char('.')))
        n.chop(1);
    return !n.isEmpty() && word.compare(n, Qt::CaseInsensitive) == 0;
}

std::optional<Token> wordToken(const QString &word, const QLocale &locale)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The given locale is searched completely before English, so a word that means something in
    // both takes the local meaning.
    for (const QLocale *l : {&locale, &english}) {
        for (int m = 1; m <= 12; ++m) {
            if (matchesName(word, l->monthName(m, QLocale::LongFormat)) ||
                matchesName(word, l->monthName(m, QLocale::ShortFormat)) ||
                matchesName(word, l->standaloneMonthName(m, QLocale::LongFormat)) ||
                matchesName(word, l->standaloneMonthName(m, QLocale::ShortFormat)))
                return Token{Token::Month, m, 0};
        }
        for (int d = 1; d <= 7; ++d) {
            if (matchesName(word, l->dayName(d, QLocale::LongFormat)) ||
                matchesName(word, l->dayName(d, QLocale::ShortFormat)))
                return Token{Token::Weekday, d, 0};
        }
        if (matchesName(word, l->amText()))
            return Token{Token::AmPm, 0, 0};
        // The value is what OleDateFromText adds to the hour after reducing it modulo 12, hence 12
        // for PM and 0 for AM.
        if (matchesName(word, l->pmText()))
            return Token{Token::AmPm, 12, 0};
    }
    return std::nullopt;
}

// Splits the text into tokens, dropping white space and commas. One unknown word or character
// rejects the whole text, so a caller gets either tokens for all of it or nothing.
std::optional<QVector<Token>> tokenize(const QString &text, const QLocale &locale)
{
    QVector<Token> tokens;
    for (int i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c.isSpace() || c == QLatin1Char(',')) {
            ++i;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            Token t{Token::Number, 0, 0};
            for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
                // Only the first nine digits enter the value, which keeps it within an int; the
                // count goes on, so a longer run is still seen as long.
                if (t.digits++ < 9)
                    t.value = t.value * 10 + (text.at(i).unicode() - '0');
            }
            tokens.append(t);
        } else if (c == QLatin1Char(':')) {
            tokens.append(Token{Token::TimeSep});
            ++i;
        } else if (c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.')) {
            tokens.append(Token{Token::DateSep});
            ++i;
        } else if (c.isLetter()) {
            int j = i;
            while (j < text.size() && text.at(j).isLetter())
                ++j;
            // A period may end an abbreviated name ("Jan.").
            const auto t = wordToken(text.mid(i, j - i), locale);
            if (!t)
                return std::nullopt;
            tokens.append(*t);
            i = j < text.size() && text.at(j) == QLatin1Char('.') ? j + 1 : j;
        } else {
            return std::nullopt;
        }
    }
    return tokens;
}

// The order of day, month and year in a date format, as a string of 'd', 'M' and 'y'.
QString fieldOrder(const QString &format)
{
    QString order;
    for (const QChar c : format) {
        if ((c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) && !order.contains(c))
            order += c;
    }
    // A format that lacks one of the three fields cannot order three numbers, so month, day, year
    // is used. "dd.MM.yyyy" gives "dMy": repeated letters count once.
    return order.size() == 3 ? order : QStringLiteral("Mdy");
}

int fullYear(const Token &t)
{
    // Two-digit years fall in 1930-2029.
    if (t.digits <= 2)
        return t.value < 30 ? 2000 + t.value : 1900 + t.value;
    return t.value;
}

std::optional<QDate> dateFrom(int y, int m, int d)
{
    // The year bounds are those of an Automation date. QDate::isValid refuses days such as 30
    // February, and that refusal is what makes the callers go on to another field order.
    if (y < 100 || y > 9999 || !QDate::isValid(y, m, d))
        return std::nullopt;
    return QDate(y, m, d);
}

int currentYear()
{
    // Local time, so a date typed without a year depends on the local day on which it is read.
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now.wYear;
}

bool looksLikeYear(const Token &t)
{
    // Neither a day nor a month can exceed 31 or needs three digits.
    return t.digits >= 3 || t.value > 31;
}

// A date from numbers in a field order ("dMy" ...).
std::optional<QDate> dateInOrder(const QVector<Token> &n, const QString &order)
{
    int y = 0, m = 0, d = 0;
    for (int i = 0; i < 3; ++i) {
        const QChar f = order.at(i);
        if (f == QLatin1Char('y'))
            y = fullYear(n[i]);
        else if (f == QLatin1Char('M'))
            m = n[i].value;
        else
            d = n[i].value;
    }
    // A long first number can only be a year. Without this test an order that starts with a day or
    // month could accept a padded number such as "005".
    if (n[0].digits > 2 && order.at(0) != QLatin1Char('y'))
        return std::nullopt;
    return dateFrom(y, m, d);
}

std::optional<QDate> dateFromNumbers(const QVector<Token> &n, const QString &order)
{
    if (n.size() == 3) {
        // The locale's order comes first and the first valid date wins. With "Mdy", "13/5/2024"
        // fails as month 13 and is then read by "dMy" as 13 May 2024, while "4/5/2024" stays 5
        // April.
        QStringList orders{order, QStringLiteral("Mdy"), QStringLiteral("dMy"), QStringLiteral("yMd")};
        // A leading year overrides the locale: "45/1/2" is tried as 2 January 1945 before the
        // other orders.
        if (looksLikeYear(n[0]))
            orders.prepend(QStringLiteral("yMd"));
        for (const QString &o : orders) {
            if (const auto date = dateInOrder(n, o))
                return date;
        }
        return std::nullopt;
    }
    if (n.size() == 2) {
        // Month and year, or month and day of this year in the locale's order, else the other.
        if (looksLikeYear(n[1]))
            return dateFrom(fullYear(n[1]), n[0].value, 1);
        if (looksLikeYear(n[0]))
            return dateFrom(fullYear(n[0]), n[1].value, 1);
        const bool dayFirst = order.indexOf(QLatin1Char('d')) < order.indexOf(QLatin1Char('M'));
        // Index of the month among the two numbers. When the day comes first, "3/4" takes n[1] as
        // the month and gives 3 April; if that is no valid date, the roles are swapped below.
        const int first = dayFirst ? 1 : 0;
        if (const auto date = dateFrom(currentYear(), n[first].value, n[1 - first].value))
            return date;
        return dateFrom(currentYear(), n[1 - first].value, n[first].value);
    }
    return std::nullopt;
}

std::optional<QDate> dateWithMonthName(const QVector<Token> &n, int month)
{
    // A lone number is a year or a day: "March 2024" gives 1 March 2024, "March 5" gives 5 March
    // of the current year. A month name with no number at all is not a date.
    if (n.size() == 1)
        return looksLikeYear(n[0]) ? dateFrom(fullYear(n[0]), month, 1) : dateFrom(currentYear(), month, n[0].value);
    if (n.size() == 2) {
        if (looksLikeYear(n[0]))
            return dateFrom(fullYear(n[0]), month, n[1].value);
        // Without an obvious year in front, the second number is the year, so "5 March 24" is 5
        // March 2024.
        return dateFrom(fullYear(n[1]), month, n[0].value);
    }
    return std::nullopt;
}

} // namespace

OleLocale OleLocale::fromLcid(LCID lcid)
{
    OleLocale l;
    // The bits above the low 16 hold the sort order, which does not affect the formats: 0x10407 is
    // looked up as 0x0407.
    const LCID id = lcid & 0xFFFF;
    const auto it =
        std::find_if(std::begin(kLcids), std::end(kLcids), [id](const LcidName &n) { return n.lcid == id; });
    // The invariant id is not in the table, so it needs its own test; it would otherwise get the
    // process's default locale.
    l.locale = id == 0x007F             ? QLocale::c()
               : it != std::end(kLcids) ? QLocale(QString::fromLatin1(it->name))
                                        : QLocale();
    // The invariant locale, and a process running in the C locale, use fixed formats.
    if (l.locale.language() == QLocale::C) {
        l.dateFormat = QStringLiteral("MM/dd/yyyy");
        l.timeFormat = QStringLiteral("HH:mm:ss");
        return l;
    }
    l.dateFormat = withFourDigitYear(l.locale.dateFormat(QLocale::ShortFormat));
    l.timeFormat = TimePatternWithSeconds(l.locale);
    return l;
}

QString TimePatternWithSeconds(const QLocale &locale)
{
    QString pattern = locale.timeFormat(QLocale::ShortFormat);
    const int minutes = pattern.indexOf(QLatin1String("mm"));
    // A match at index 0 has no separator before it to copy, and -1 means there are no minutes;
    // both leave the pattern as it is. In "h:mm AP" the minutes are at 2, so ":ss" goes in at 4
    // and gives "h:mm:ss AP".
    if (pattern.contains(u's') || minutes < 1)
        return pattern;
    return pattern.insert(minutes + 2, pattern[minutes - 1] + QLatin1String("ss"));
}

QString OleDateToText(DATE date, const OleLocale &locale)
{
    SYSTEMTIME st;
    if (!VariantTimeToSystemTime(date, &st))
        return {};
    const QDate day(st.wYear, st.wMonth, st.wDay);
    const QTime time(st.wHour, st.wMinute, st.wSecond);
    const bool zeroDay = day == QDate(1899, 12, 30);
    const bool midnight = time == QTime(0, 0);
    // Tested before midnight, so that the value 0, which is both, is written as the time
    // "00:00:00" in the fixed format and not as a date in 1899.
    if (zeroDay)
        return locale.locale.toString(time, locale.timeFormat);
    if (midnight)
        return locale.locale.toString(day, locale.dateFormat);
    return locale.locale.toString(day, locale.dateFormat) + QLatin1Char(' ') +
           locale.locale.toString(time, locale.timeFormat);
}

std::optional<DATE> OleDateFromText(const QString &text, const OleLocale &locale)
{
    const auto tokens = tokenize(text, locale.locale);
    if (!tokens || tokens->isEmpty())
        return std::nullopt;
    const QVector<Token> &t = *tokens;

    QVector<Token> dateNumbers;
    int month = 0;
    int hms[3] = {0, 0, 0};
    bool hasTime = false;
    int ampm = -1;
    for (int i = 0; i < t.size(); ++i) {
        const Token &k = t[i];
        // A number belongs to the time when a colon or an AM/PM word follows it, so "5 PM" is a
        // time without minutes. A second such number is refused.
        if (k.kind == Token::Number && ((i + 1 < t.size() && t[i + 1].kind == Token::TimeSep) ||
                                        (i + 1 < t.size() && t[i + 1].kind == Token::AmPm))) {
            if (hasTime)
                return std::nullopt;
            hasTime = true;
            int parts = 0;
            hms[parts++] = k.value;
            while (i + 2 < t.size() && t[i + 1].kind == Token::TimeSep && t[i + 2].kind == Token::Number) {
                if (parts == 3)
                    return std::nullopt;
                hms[parts++] = t[i + 2].value;
                // Steps over the colon and the number just read. The loop ends on the last number
                // of the time, so an AM/PM word after it is met on the next round.
                i += 2;
            }
            if (i + 1 < t.size() && t[i + 1].kind == Token::TimeSep)
                return std::nullopt;
        } else if (k.kind == Token::Number) {
            dateNumbers.append(k);
        } else if (k.kind == Token::Month) {
            if (month)
                return std::nullopt;
            month = k.value;
        } else if (k.kind == Token::AmPm) {
            if (ampm >= 0 || !hasTime)
                return std::nullopt;
            // Accepted only after a time and only once. Date separators and weekday names reach no
            // branch here: they are skipped, and a weekday is not compared with the date.
            ampm = k.value;
        } else if (k.kind == Token::TimeSep) {
            return std::nullopt;
        }
    }

    if (ampm >= 0) {
        // With a designator the hour must be 1 to 12. The modulo handles twelve: "12 AM" gives 0,
        // "12 PM" gives 12 and "5 PM" gives 17.
        if (hms[0] < 1 || hms[0] > 12)
            return std::nullopt;
        hms[0] = hms[0] % 12 + ampm;
    }
    if (hms[0] > 23 || hms[1] > 59 || hms[2] > 59)
        return std::nullopt;
    const double fraction = (hms[0] * 3600 + hms[1] * 60 + hms[2]) / 86400.0;

    // A time alone needs no calendar: on the zero day the value is just the fraction, so 18:00
    // gives 64800 / 86400 = 0.75.
    if (!month && dateNumbers.isEmpty())
        return hasTime ? std::optional<DATE>(fraction) : std::nullopt;
    const auto day =
        month ? dateWithMonthName(dateNumbers, month) : dateFromNumbers(dateNumbers, fieldOrder(locale.dateFormat));
    if (!day)
        return std::nullopt;
    // The day and time go through SYSTEMTIME because before the zero day the fraction still counts
    // as a magnitude: 06:00 on 1899-12-29 is -1.25, not -1 + 0.25.
    SYSTEMTIME st;
    st.wYear = WORD(day->year());
    st.wMonth = WORD(day->month());
    st.wDay = WORD(day->day());
    st.wHour = WORD(hms[0]);
    st.wMinute = WORD(hms[1]);
    st.wSecond = WORD(hms[2]);
    DATE result;
    if (!SystemTimeToVariantTime(&st, &result))
        return std::nullopt;
    return result;
}

std::optional<std::string> OleNumberFromText(const QString &text, const QLocale &locale)
{
    const QChar decimal = locale.decimalPoint();
    const QChar group = locale.groupSeparator();
    const QString currency = locale.currencySymbol();
    int i = 0;
    const int n = text.size();
    auto skipSpace = [&] {
        // Null characters count as white space, so padding at the end of the text does not make it
        // fail the final test.
        while (i < n && (text.at(i).isSpace() || text.at(i).isNull()))
            ++i;
    };
    auto take = [&](QChar c) {
        if (i < n && text.at(i) == c) {
            ++i;
            return true;
        }
        return false;
    };
    auto takeCurrency = [&] {
        if (!currency.isEmpty() && text.midRef(i).startsWith(currency)) {
            i += currency.size();
            skipSpace();
        }
    };
    auto isDigit = [&](int at) { return at < n && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9'); };
    // Group separators that are spaces also match an ordinary space.
    auto isGroup = [&](QChar c) { return c == group || (group.isSpace() && c.isSpace()); };

    // haveSign records that a leading sign was read, plus included, so that a second one after the
    // number is left over and rejects the text.
    bool negative = false, haveSign = false;
    skipSpace();
    const bool paren = take(QLatin1Char('('));
    skipSpace();
    takeCurrency();
    if (!paren && i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i++) == QLatin1Char('-');
        haveSign = true;
        skipSpace();
        takeCurrency();
    }

    std::string digits, fraction;
    int exponent = 0;
    if (i + 1 < n && text.at(i) == QLatin1Char('&') &&
        (text.at(i + 1).toUpper() == QLatin1Char('H') || text.at(i + 1).toUpper() == QLatin1Char('O'))) {
        const int base = text.at(i + 1).toUpper() == QLatin1Char('H') ? 16 : 8;
        i += 2;
        unsigned long long value = 0;
        int count = 0;
        for (; i < n; ++i, ++count) {
            const int d = hexDigit(text.at(i));
            if (d >= base)
                break;
            // The largest value that can take another hex digit: a 17th significant one would
            // leave 64 bits and is refused. The value is unsigned, so "&HFFFF" gives 65535.
            if (value > (~0ULL >> 4))
                return std::nullopt;
            value = value * unsigned(base) + unsigned(d);
        }
        if (count == 0)
            return std::nullopt;
        digits = std::to_string(value);
    } else {
        // A group separator counts only between digits; the sizes of the groups are not checked.
        // The digit required after it keeps the space in "12 €" out of the number where spaces
        // separate groups.
        while (i < n && (isDigit(i) || (!digits.empty() && isGroup(text.at(i)) && isDigit(i + 1)))) {
            if (isDigit(i))
                digits += char(text.at(i).unicode());
            ++i;
        }
        if (take(decimal)) {
            while (isDigit(i))
                fraction += char(text.at(i++).unicode());
        }
        if (digits.empty() && fraction.empty())
            return std::nullopt;
        if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
            int j = i + 1;
            bool expNegative = false;
            if (j < n && (text.at(j) == QLatin1Char('-') || text.at(j) == QLatin1Char('+')))
                expNegative = text.at(j++) == QLatin1Char('-');
            if (!isDigit(j))
                return std::nullopt;
            for (; isDigit(j); ++j)
                exponent = std::min(exponent * 10 + (text.at(j).unicode() - '0'), 100000);
            if (expNegative)
                exponent = -exponent;
            i = j;
        }
    }

    skipSpace();
    takeCurrency();
    if (!paren && !haveSign && i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i++) == QLatin1Char('-');
        skipSpace();
        takeCurrency();
    }
    // The closing parenthesis comes after a trailing currency symbol and makes the number
    // negative: with en_US, "(1,234.50)" gives "-1234.50".
    if (paren) {
        if (!take(QLatin1Char(')')))
            return std::nullopt;
        negative = true;
    }
    skipSpace();
    // Whatever has not been consumed, such as a second sign or a stray letter, makes the text no
    // number.
    if (i != n)
        return std::nullopt;

    std::string out = negative ? "-" : "";
    // C form with a digit before the point: ".5" gives "0.5", while "5." gives "5".
    out += digits.empty() ? "0" : digits;
    if (!fraction.empty())
        out += "." + fraction;
    if (exponent)
        out += "e" + std::to_string(exponent);
    return out;
}

QString OleNumberToText(const std::string &number, const QLocale &locale)
{
    QString text = QString::fromLatin1(number.c_str());
    // A C-form number has at most one period, its decimal point. No group separators are added.
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}
