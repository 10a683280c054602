/*
 * Turns wide texts into other written forms and back. Opposite or sibling functions share their
 * core, so a change there reaches both: escaping and unescaping read one table, both field readers
 * use one cutter, and both ParseNumber overloads end in one parser. Reading and writing numbers
 * ask the C locale for its decimal point on each call, so text written under one locale may be
 * refused under another.
 */
#include "foundation/text/texthelpers.h"

#include "platform/text/codepage.h"

#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

struct XmlReference {
    char16_t ch;
    const char16_t *text;
};

const XmlReference kXmlReferences[] = {
    {u'&', u"&amp;"}, {u'\'', u"&apos;"}, {u'"', u"&quot;"}, {u'<', u"&lt;"},
    {u'>', u"&gt;"},  {u'\n', u"&#xA;"},  {u'\r', u"&#xD;"},
};

QString localeDecimalPoint()
{
    return QString::fromLocal8Bit(std::localeconv()->decimal_point);
}

int spanNumberChars(const QString &text, int from)
{
    static const QString kNumberChars = QStringLiteral("+-0123456789dDeE");
    while (from < text.size() && kNumberChars.contains(text.at(from)))
        ++from;
    return from;
}

double failNumber(int error)
{
    errno = error;
    return 0;
}

double parseNumber(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return failNumber(ERANGE);
    const QString localePoint = localeDecimalPoint();
    int n = spanNumberChars(text, 0);
    int point = -1;
    int pointLength = 0;
    // A "." is accepted even where the locale writes ",": there 2.5 and 2,5 both reach strtod as
    // 2,5.
    if (n < text.size() && (text.at(n) == QLatin1Char('.') || text.midRef(n).startsWith(localePoint))) {
        point = n;
        pointLength = text.at(n) == QLatin1Char('.') ? 1 : localePoint.size();
        n = spanNumberChars(text, n + pointLength);
    }
    // Whatever the two spans left over is refused, such as the second point of 1.2.3. This keeps
    // inf, nan and hexadecimal from strtod, and lets the loop below narrow each character to char
    // without loss.
    if (n < text.size())
        return failNumber(ERANGE);

    // strtod with the locale's decimal point; "d" marks the exponent as "e" does.
    std::string number;
    for (int i = 0; i < text.size(); ++i) {
        if (i == point) {
            number += std::localeconv()->decimal_point;
            i += pointLength - 1;
        } else {
            const char c = char(text.at(i).unicode());
            number += c == 'd' || c == 'D' ? 'e' : c;
        }
    }
    // strtod leaves errno alone on success, so an old error must be cleared before the call.
    errno = 0;
    char *end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (errno != 0)
        return failNumber(errno);
    // The spans do not check the order of signs and exponent letters; strtod does so by stopping
    // early: in 1-2 it stops at the "-", and the text is refused.
    if (*end != '\0')
        return failNumber(ERANGE);
    return value;
}

} // namespace

std::string WideToMultiByte(const CString &text, UINT codePage)
{
    // The first call only asks for the size. An empty text is held back because the Win32 call
    // treats a length of 0 as an error.
    const int needed = text.IsEmpty() ? 0
                                      : WideCharToMultiByte(codePage, 0, text.GetString(), text.GetLength(), nullptr, 0,
                                                            nullptr, nullptr);
    if (needed <= 0)
        return {};
    std::string bytes(size_t(needed), '\0');
    const int written =
        WideCharToMultiByte(codePage, 0, text.GetString(), text.GetLength(), bytes.data(), needed, nullptr, nullptr);
    bytes.resize(size_t(std::max(written, 0)));
    return bytes;
}

CString MultiByteToWide(const std::string &bytes, UINT codePage)
{
    const int needed =
        bytes.empty() ? 0 : MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    if (needed <= 0)
        return {};
    std::u16string units(size_t(needed), u'\0');
    const int written = MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), units.data(), needed);
    units.resize(size_t(std::max(written, 0)));
    return units;
}

std::string ToUtf8(const CString &text)
{
    return WideToMultiByte(text, CP_UTF8);
}

bool FromUtf8(const std::string &bytes, CString &text)
{
    text = MultiByteToWide(bytes, CP_UTF8);
    return bytes.empty() || !text.IsEmpty();
}

CString EscapeXml(const CString &text)
{
    QString out;
    out.reserve(text.GetLength());
    for (const QChar c : text.qstring()) {
        // Looking in the table first saves line feed and carriage return, which the test for
        // control characters below would drop. A NUL passes that test.
        const auto ref = std::find_if(std::begin(kXmlReferences), std::end(kXmlReferences),
                                      [c](const XmlReference &r) { return r.ch == c.unicode(); });
        if (ref != std::end(kXmlReferences))
            out += QString::fromUtf16(ref->text);
        else if (c.unicode() >= 32 || c.unicode() == u'\t' || c.unicode() == 0)
            out += c;
    }
    return out;
}

CString UnescapeXml(const CString &text)
{
    const QString &in = text.qstring();
    QString out;
    out.reserve(in.size());
    for (int i = 0; i < in.size(); ++i) {
        if (in.at(i) == QLatin1Char('&')) {
            const auto ref =
                std::find_if(std::begin(kXmlReferences), std::end(kXmlReferences), [&](const XmlReference &r) {
                    return in.midRef(i).startsWith(QString::fromUtf16(r.text));
                });
            if (ref != std::end(kXmlReferences)) {
                out += QChar(ref->ch);
                // The loop adds the last step: for &lt; at 0, i becomes 3 and then 4. The
                // character written is not read again, so &amp;lt; gives &lt; and not <.
                i += int(std::char_traits<char16_t>::length(ref->text)) - 1;
                continue;
            }
        }
        out += in.at(i);
    }
    return out;
}

namespace {

// The field that starts at `from` in `text`, as NextCsvField takes it; `from` moves past the field
// and its separator (to the end when the field used the rest up). The searches start at `from`, so
// that cutting a whole line costs time in step with its length.
CString csvFieldAt(const QString &text, int &from, char16_t separator)
{
    QString field;
    if (text[from] == u'"') {
        // With ";" as separator, "a;b";c has its closing quote at 4: the field is a;b and `from`
        // becomes 6.
        const int close = text.indexOf(QString(QChar(u'"')) + QChar(separator), from + 1);
        if (close >= 0) {
            field = text.mid(from + 1, close - from - 1);
            from = close + 2;
        } else {
            const int last = text.lastIndexOf(u'"');
            // When the last quote is the opening one, the field is unclosed and takes all the
            // rest; otherwise text after the last quote is dropped, so "ab"c gives ab.
            field = last > from ? text.mid(from + 1, last - from - 1) : text.mid(from + 1);
            from = text.size();
        }
        field.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return CString(field);
    }
    const int end = text.indexOf(QChar(separator), from);
    if (end < 0) {
        field = text.mid(from);
        from = text.size();
    } else {
        field = text.mid(from, end - from);
        from = end + 1;
    }
    return CString(field);
}

} // namespace

CString NextCsvField(CString &text, char16_t separator)
{
    if (text.IsEmpty())
        return CString();
    int from = 0;
    const CString field = csvFieldAt(text.qstring(), from, separator);
    text = text.Mid(from);
    return field;
}

std::vector<CString> SplitCsvFields(const CString &line, char16_t separator)
{
    std::vector<CString> fields;
    const QString &text = line.qstring();
    // Each call moves `from` past a separator or to the end, so the loop ends; with ";" a;;b gives
    // a, an empty field and b.
    for (int from = 0; from < text.size();)
        fields.push_back(csvFieldAt(text, from, separator));
    return fields;
}

CString QuoteDelimitedField(const CString &field, char16_t separator)
{
    // A quote further in needs no quoting by itself, since the readers give quotes a meaning only
    // in a field that starts with one.
    if (field.Find(separator) < 0 && !(field.GetLength() > 0 && field[0] == u'"'))
        return field;
    return QuotedField(field);
}

CString QuotedField(const CString &field)
{
    CString quoted = field;
    quoted.Replace(u"\"", u"\"\"");
    return CString(u"\"") + quoted + u"\"";
}

std::map<CString, CString> ParseKeyValueList(const CString &text)
{
    std::map<CString, CString> list;
    // Splitting comes before the replacements, so a stored "&comma;" or "&equals;" cannot act as a
    // delimiter: a=1&comma;2,b=3 gives a the value 1,2.
    const QStringList parts = text.qstring().split(QLatin1Char(','));
    for (const QString &part : parts) {
        QStringList pieces = part.split(QLatin1Char('='));
        if (pieces.size() != 2)
            continue;
        const QString key = pieces[0].replace(QLatin1String("&equals;"), QLatin1String("="));
        const QString value = pieces[1].replace(QLatin1String("&comma;"), QLatin1String(","));
        list[key] = UnescapeXml(value);
    }
    return list;
}

CString GetTagText(const CString &text, const CString &tag)
{
    const CString open = "<" + tag + ">";
    const int start = text.Find(open);
    const int end = text.Find("</" + tag + ">");
    // `start` is at least 0 when `end < start` is tested, so that test also catches a missing
    // closing tag, whose position is -1.
    if (start < 0 || end < start)
        return {};
    return text.Mid(start + open.GetLength(), end - start - open.GetLength());
}

CString MidTrimmed(const CString &text, int start, int end)
{
    start = std::clamp(start, 0, text.GetLength());
    // Clamping `end` against the clamped `start` turns a reversed range into an empty one and
    // keeps std::clamp's bounds in order.
    end = std::clamp(end, start, text.GetLength());
    return TrimSpaces(text.Mid(start, end - start));
}

CString TrimSpaces(const CString &text)
{
    CString trimmed = text;
    trimmed.Trim(u' ');
    return trimmed;
}

double ParseNumber(const CString &text)
{
    return parseNumber(text.qstring());
}

double ParseNumber(const std::string &text)
{
    return parseNumber(QString::fromLocal8Bit(text.data(), int(text.size())));
}

CString FormatNumber(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.7g", value);
    QString text = QString::fromLocal8Bit(buffer);
    const QString point = localeDecimalPoint();
    // Infinity and NaN stay as snprintf writes them. With "." as the point, 100 is written without
    // one and becomes 100.0, and 1e10 is written 1e+10 and becomes 1.0e+10.
    if (std::isfinite(value) && !text.contains(point)) {
        // A whole mantissa gets ".0", before the exponent when there is one.
        const int exponent = text.indexOf(QLatin1Char('e'));
        text.insert(exponent < 0 ? text.size() : exponent, point + QLatin1Char('0'));
    }
    return text;
}
