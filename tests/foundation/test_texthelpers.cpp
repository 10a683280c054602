/*
 * Drives the text helpers through tables of input and expected output, covering code pages, XML,
 * delimited fields, key-value lists, tags, trimming and numbers. Writers and readers are also run
 * against each other: a quoted field is taken back, a formatted number is parsed, and escaped XML
 * goes through Python's parser as an independent judge. ParseNumber reports through errno, so its
 * checks preset errno before the call. Two tests switch the numeric locale of the whole process
 * through GermanNumbers, whose destructor ends the switch.
 */
#include "foundation/text/texthelpers.h"
#include "platform/text/codepage.h"
#include "python.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

std::string str(const CString &s)
{
    return s.toUtf8();
}

} // namespace

TEST(TextHelpers, ConvertsBetweenWideTextAndCodePages)
{
    struct Case {
        CString wide;
        UINT codePage;
        std::string bytes;
        CString back; // what the bytes read back as
    };
    const CString mixed(u"Caf\u00e9 \u20ac \u65e5\U0001F600");
    const Case cases[] = {
        {"", CP_UTF8, "", ""},
        {mixed, CP_UTF8, "Caf\xc3\xa9 \xe2\x82\xac \xe6\x97\xa5\xf0\x9f\x98\x80", mixed},
        {CString(u"a\0b", 3), CP_UTF8, std::string("a\0b", 3), CString(u"a\0b", 3)},
        {mixed, CP_ACP, "Caf\xe9 \x80 ??", CString(u"Caf\u00e9 \u20ac ??")},
        {mixed, 1252, "Caf\xe9 \x80 ??", CString(u"Caf\u00e9 \u20ac ??")},
        {CString(u"\u0081\u009d"), 1252, "\x81\x9d", CString(u"\u0081\u009d")},
        {"abc", 12345, "", ""}, // a code page the system does not know
    };
    for (const Case &c : cases) {
        EXPECT_EQ(WideToMultiByte(c.wide, c.codePage), c.bytes) << c.codePage << " " << c.wide.toUtf8();
        EXPECT_EQ(str(MultiByteToWide(c.bytes, c.codePage)), str(c.back)) << c.codePage << " " << c.wide.toUtf8();
    }
    EXPECT_EQ(ToUtf8(mixed), WideToMultiByte(mixed, CP_UTF8));

    // The old text shows that empty input clears the target and still counts as success.
    CString wide = "stale";
    EXPECT_TRUE(FromUtf8("", wide));
    EXPECT_TRUE(wide.IsEmpty());
    EXPECT_TRUE(FromUtf8("\xe2\x82\xac", wide));
    EXPECT_EQ(str(wide), "\u20ac");
    // Bytes that are not UTF-8 read as replacement characters, so some text results.
    EXPECT_TRUE(FromUtf8("a\xff", wide));
    EXPECT_EQ(str(wide), "a\ufffd");
}

TEST(TextHelpers, EscapeXmlWritesReferencesAndDropsControlCharacters)
{
    // Line ends become references because an XML reader would turn a literal CR LF into one LF,
    // and into a blank within an attribute. Other control characters below 32, except the tab, are
    // dropped: XML 1.0 does not allow them even as references.
    const std::pair<CString, CString> cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
        {CString(u"\t\n\x01"), CString(u"\t&#xA;")},
        {CString(u"\r\n\x1f\x7f"), CString(u"&#xD;&#xA;\x7f")},
        {"&amp;", "&amp;amp;"}, // a replacement is not scanned again
        {CString(u"\u00e9\u20ac\U0001F600"), CString(u"\u00e9\u20ac\U0001F600")},
    };
    for (const auto &[text, escaped] : cases)
        EXPECT_EQ(str(EscapeXml(text)), str(escaped)) << str(text);
}

TEST(TextHelpers, UnescapeXmlReadsTheReferencesOnce)
{
    // One pass only: a second one would turn the text escaped twice into a bare less-than sign.
    // Unknown references such as "&#10;" and lone ampersands are copied as they stand, and a
    // reference right after a lone ampersand is still read.
    const std::pair<CString, CString> cases[] = {
        {"", ""},
        {"&lt;&gt;&amp;&apos;&quot;&#xA;&#xD;", CString(u"<>&'\"\n\r")},
        {"&amp;lt;", "&lt;"}, // escaped twice comes back escaped once
        {"& &am; &#10; &", "& &am; &#10; &"},
        {"a&&lt;", "a&<"},
        {CString(u"\t&#xA;"), CString(u"\t\n")},
    };
    for (const auto &[text, plain] : cases)
        EXPECT_EQ(str(UnescapeXml(text)), str(plain)) << str(text);
}

TEST(TextHelpers, EscapedXmlReadsBackInPython)
{
    QList<CString> texts = {"a&b<c>d\"e'f",     CString(u"line\nnext\r\nend\ttab"),
                            "&amp; &lt;",       CString(u"\u00e9\u20ac\U0001F600 \u4e2d"),
                            "]]> --> <!-- -->", ""};
    // All codes from 1 to 31 in one text; the x added behind them shows that the text after
    // dropped characters is kept.
    QString controls;
    for (char16_t c = 1; c < 32; ++c)
        controls += QChar(c);
    texts << CString(controls + QStringLiteral("x"));

    QJsonArray documents;
    for (const CString &text : texts) {
        const CString escaped = EscapeXml(text);
        // The same escaped text goes into both kinds of attribute quotes and into the element, so
        // either quote character left unescaped would break the document.
        documents.append(QStringLiteral("<r a=\"%1\" b='%1'>%1</r>").arg(escaped.qstring()));
    }
    // ElementTree gives None as the text of an empty element, which the script turns into an empty
    // string for the comparison.
    const QJsonDocument parsed = RunPythonJson(QStringLiteral(R"(
import json, sys, xml.etree.ElementTree as ET
out = []
for d in json.load(sys.stdin):
    r = ET.fromstring(d.encode('utf-8'))
    out.append([r.text or '', r.get('a'), r.get('b')])
json.dump(out, sys.stdout)
)"),
                                               QJsonDocument(documents));
    // Stops here if Python returned nothing, before the loop takes rows by index.
    ASSERT_EQ(parsed.array().size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        QString expected;
        for (const QChar c : texts[i].qstring()) {
            if (c.unicode() >= 32 || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                expected += c;
        }
        const QJsonArray row = parsed.array()[i].toArray();
        EXPECT_EQ(row[0].toString().toStdString(), expected.toStdString()) << i;
        // In attribute values an XML reader turns a literal tab into a blank; the escaped line ends
        // survive.
        const QString attribute = QString(expected).replace(QLatin1Char('\t'), QLatin1Char(' '));
        EXPECT_EQ(row[1].toString().toStdString(), attribute.toStdString()) << i;
        EXPECT_EQ(row[2].toString().toStdString(), attribute.toStdString()) << i;
    }
}

TEST(TextHelpers, NextCsvFieldTakesOneFieldOffTheFront)
{
    struct Case {
        CString text;
        char16_t separator;
        CString field;
        CString rest;
    };
    // A quoted field closes at a quote that stands before a separator, and doubled quotes inside
    // it become one. If no quote stands there, the field runs to the last quote, or to the end of
    // the text when the opening quote is the only one. Blanks around an unquoted field are kept.
    const Case cases[] = {
        {"", u',', "", ""},
        {"a,b", u',', "a", "b"},
        {"a", u',', "a", ""},
        {",b", u',', "", "b"},
        {"a,", u',', "a", ""},
        {" a ,b", u',', " a ", "b"},
        {"\"x,y\",z", u',', "x,y", "z"},
        {"\"say \"\"hi\"\"\",z", u',', "say \"hi\"", "z"},
        {"\"x,y\"", u',', "x,y", ""}, // no quote and separator: up to the last quote
        {"\"x\"y\"", u',', "x\"y", ""},
        {"\"open,end", u',', "open,end", ""}, // the opening quote is the only one
        {"\"", u',', "", ""},
        {"a|b|c", u'|', "a", "b|c"},
        {"\"a|b\"|c", u'|', "a|b", "c"},
        {CString(u"a\tb"), u'\t', "a", "b"},
    };
    for (const Case &c : cases) {
        CString text = c.text;
        // The call cuts the field and its separator off the front of text, so the next check sees
        // what remains.
        EXPECT_EQ(str(NextCsvField(text, c.separator)), str(c.field)) << str(c.text);
        EXPECT_EQ(str(text), str(c.rest)) << str(c.text);
    }
}

TEST(TextHelpers, SplitCsvFieldsCutsAWholeLine)
{
    struct Case {
        CString line;
        std::vector<std::string> fields;
    };
    // Splitting stops when nothing is left, so an empty line has no fields and a closing separator
    // adds none. A lone quote at the end still counts as an empty field.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a,,b", {"a", "", "b"}},
        {",a,", {"", "a"}}, // nothing after the last separator
        {"\"x,y\",\"say \"\"hi\"\"\",z", {"x,y", "say \"hi\"", "z"}},
        {"a,\"open,end", {"a", "open,end"}},
        {"a,\"x\"y\" b", {"a", "x\"y"}}, // no quote and separator: up to the last quote
        {"a,\"", {"a", ""}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> fields;
        for (const CString &field : SplitCsvFields(c.line, u','))
            fields.push_back(str(field));
        EXPECT_EQ(fields, c.fields) << str(c.line);
    }
    // A 1.6 MB line of many fields and one of 1.1 million characters.
    const QString big(1100000, QChar(u'F'));
    QStringList parts{big, QStringLiteral("\"q,\"\"\"")};
    for (int i = 0; i < 100000; ++i)
        parts << QString::number(i);
    // The big field, the quoted one and 100000 numbers make 100002 fields, so the last index,
    // 100001, holds 99999. Copying the remaining text after each field would move tens of billions
    // of characters here.
    const std::vector<CString> fields = SplitCsvFields(CString(parts.join(u',')), u',');
    ASSERT_EQ(fields.size(), 100002u);
    // Compared inside EXPECT_TRUE, so a failure does not print over a million characters.
    EXPECT_TRUE(fields[0].qstring() == big);
    EXPECT_EQ(str(fields[1]), "q,\"");
    EXPECT_EQ(str(fields[100001]), "99999");
}

TEST(TextHelpers, QuotedFieldsAreTakenBackWhole)
{
    struct Case {
        const char *what;
        CString field;
        CString written; // as QuoteDelimitedField writes it for a TAB separator
    };
    // Quotes are added only when the field holds the separator or begins with a quote, because a
    // reader takes a quote as opening only at the front. Once quoted, inner quotes are doubled: a
    // single quote is written as four, the outer pair and the doubled one.
    const Case cases[] = {
        {"plain", "Back row", "Back row"},
        {"empty", "", ""},
        {"holds the separator", CString(u"Front\trow"), CString(u"\"Front\trow\"")},
        {"starts with a quote", "\"Kids\" row", "\"\"\"Kids\"\" row\""},
        {"quote inside only", "Mr \"A\"", "Mr \"A\""},
        {"separator and quote", CString(u"a\t\"b\""), CString(u"\"a\t\"\"b\"\"\"")},
        {"only a quote", "\"", "\"\"\"\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(str(QuoteDelimitedField(c.field, u'\t')), str(c.written));
        // Read back in the middle of a line and at its end.
        for (const CString &after : {CString(u"\tnext"), CString()}) {
            CString line = QuoteDelimitedField(c.field, u'\t') + after;
            EXPECT_EQ(str(TakeDelimitedField(line, u'\t')), str(c.field));
            EXPECT_EQ(str(line), str(after.IsEmpty() ? CString() : CString(u"next")));
        }
    }
}

TEST(TextHelpers, ParseKeyValueListReadsPairs)
{
    using List = std::map<CString, CString>;
    // A piece without exactly one equals sign is passed over, and a repeated key keeps its last
    // value. Keys differ by case, and an empty key or value is allowed. In the case with
    // "&amp;comma;", reading the XML references first would produce "&comma;" and then a comma,
    // changing the value.
    const std::pair<CString, List> cases[] = {
        {"", {}},
        {"a=1,b=2", {{"a", "1"}, {"b", "2"}}},
        {"a=1=2", {}},
        {"a&equals;b=c&comma;d", {{"a=b", "c,d"}}},
        {"a=1,a=2", {{"a", "2"}}},
        {"a=,=b,c", {{"a", ""}, {"", "b"}}},
        {"x=&lt;&amp;comma;&gt;", {{"x", "<&comma;>"}}}, // "&comma;" is read before the references
        {"B=2,a=1,A=3", {{"A", "3"}, {"B", "2"}, {"a", "1"}}},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(ParseKeyValueList(text), expected) << str(text);
}

TEST(TextHelpers, GetTagTextFindsTheFirstPair)
{
    struct Case {
        CString text;
        CString tag;
        CString inner;
    };
    // The inner text runs from the first opening tag to the first closing tag after it, so a
    // nested tag of the same name is cut at the inner end. A missing pair and an empty one both
    // give an empty string.
    const Case cases[] = {
        {"<v>12</v>", "v", "12"},
        {"<v>12</v>", "w", ""},
        {"x<v></v>y", "v", ""},
        {"</v>12<v>", "v", ""},
        {"<v>12", "v", ""},
        {"<v>1</v><v>2</v>", "v", "1"},
        {"<v><v>1</v></v>", "v", "<v>1"},
        {"<portrait>a=1,b=2</portrait>", "portrait", "a=1,b=2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(str(GetTagText(c.text, c.tag)), str(c.inner)) << str(c.text) << " " << str(c.tag);
}

TEST(TextHelpers, TrimmingRemovesBlanksOnly)
{
    // Only the space character is trimmed; tabs at the ends stay.
    const std::pair<CString, CString> trims[] = {
        {"", ""}, {"   ", ""}, {" a b ", "a b"}, {CString(u"\ta\t"), CString(u"\ta\t")}, {"x", "x"},
    };
    for (const auto &[text, trimmed] : trims)
        EXPECT_EQ(str(TrimSpaces(text)), str(trimmed)) << str(text);

    struct Case {
        CString text;
        int start, end;
        CString result;
    };
    // The end is exclusive and both bounds are clipped to the text: -5 to 100 takes all of it.
    // From 0 to 3 the first sample gives a blank, a and b, and trimming follows the cut, leaving
    // "ab". A start beyond the end gives nothing.
    const Case mids[] = {
        {" abc ", -5, 100, "abc"}, {" abc ", 3, 1, ""}, {" abc ", 0, 3, "ab"},
        {"abcde", 1, 3, "bc"},     {"abcde", 5, 9, ""}, {"a   b", 1, 4, ""},
    };
    for (const Case &c : mids)
        EXPECT_EQ(str(MidTrimmed(c.text, c.start, c.end)), str(c.result)) << str(c.text) << c.start << c.end;
}

namespace {

struct NumberCase {
    const char *text;
    double value;
    int error;
};

// Runs each case through both overloads, CString and std::string. Presetting errno to -1 proves
// that ParseNumber writes it either way: 0 on success, ERANGE on failure.
void expectNumbers(std::initializer_list<NumberCase> cases)
{
    for (const NumberCase &c : cases) {
        errno = -1;
        EXPECT_EQ(ParseNumber(CString(c.text)), c.value) << c.text;
        EXPECT_EQ(errno, c.error) << c.text;
        errno = -1;
        EXPECT_EQ(ParseNumber(std::string(c.text)), c.value) << c.text;
        EXPECT_EQ(errno, c.error) << c.text;
    }
}

// Switches the C library's numeric locale to German (decimal comma) for one scope, building the
// locale in a temporary folder when the system has not got it.
class GermanNumbers {
public:
    GermanNumbers()
    {
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && m_folder.isValid()) {
            QProcess::execute(QStringLiteral("localedef"),
                              {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                               QStringLiteral("UTF-8"), m_folder.filePath(QStringLiteral("de_DE.UTF-8"))});
            // LOCPATH tells the C library where to look for locales, so it must be set before the
            // second setlocale. If localedef could not build the locale, that call fails and ok()
            // lets the test skip.
            qputenv("LOCPATH", QFile::encodeName(m_folder.path()));
            m_ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        } else {
            m_ok = true;
        }
    }
    ~GermanNumbers()
    {
        // The destructor's body runs before the members go, so the locale is switched away before
        // m_folder deletes its files.
        std::setlocale(LC_NUMERIC, "C");
        qunsetenv("LOCPATH");
    }
    bool ok() const { return m_ok; }

private:
    QTemporaryDir m_folder;
    bool m_ok = false;
};

} // namespace

TEST(TextHelpers, ParseNumberAcceptsOneNumberAndNothingElse)
{
    // Apart from white space around it, the whole text must be one decimal number. A failure
    // returns 0, so only errno tells it from a real zero. Hex and "inf", which strtod would take,
    // are refused, and so is the overflowing 1e999.
    expectNumbers({
        {"2.5", 2.5, 0},      {"  2.5 ", 2.5, 0}, {"\t-7\n", -7, 0},    {"+3", 3, 0},         {".5", 0.5, 0},
        {"5.", 5, 0},         {"1e3", 1000, 0},   {"1.5E-2", 0.015, 0}, {"1d3", 1000, 0}, // "d" marks an exponent as
                                                                                          // "e" does
        {"2.5D1", 25, 0},     {"", 0, ERANGE},    {"   ", 0, ERANGE},   {"12a", 0, ERANGE},   {"1-2", 0, ERANGE},
        {"1.2.3", 0, ERANGE}, {"1,5", 0, ERANGE}, {".", 0, ERANGE},     {"e", 0, ERANGE},     {"1e", 0, ERANGE},
        {"0x10", 0, ERANGE},  {"inf", 0, ERANGE}, {"1 2", 0, ERANGE},   {"1e999", 0, ERANGE},
    });
}

TEST(TextHelpers, ParseNumberTakesTheLocaleDecimalPoint)
{
    GermanNumbers german;
    if (!german.ok())
        GTEST_SKIP() << "no German locale available";
    // The comma is accepted beside the point, not instead of it, but a number may hold only one
    // decimal sign.
    expectNumbers({
        {"1,5", 1.5, 0},
        {"2.5", 2.5, 0},
        {" -0,25e1 ", -2.5, 0},
        {"1,5,5", 0, ERANGE},
        {"1.5,5", 0, ERANGE},
    });
}

TEST(TextHelpers, FormatNumberKeepsADecimalPlace)
{
    // Seven significant digits are kept: 1234567.8 rounds to 1234568 and then gets ".0", as it has
    // no decimal place. With an exponent the ".0" goes before the e, as in 1.0e+20.
    const std::pair<double, const char *> cases[] = {
        {0, "0.0"},   {100, "100.0"},   {2.5, "2.5"},           {0.1, "0.1"},      {1234567.8, "1234568.0"},
        {-3, "-3.0"}, {0.125, "0.125"}, {1.0 / 3, "0.3333333"}, {1e20, "1.0e+20"}, {1.5e-7, "1.5e-07"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(str(FormatNumber(value)), text) << value;
    // The expected value is read from the text, as the rounding has already changed numbers such
    // as one third. This must run before the locale switch below: std::stod follows the locale and
    // would stop at the point under a decimal comma.
    for (const auto &[value, text] : cases) {
        errno = 0;
        EXPECT_EQ(ParseNumber(FormatNumber(value)), std::stod(text)) << text;
    }

    GermanNumbers german;
    if (!german.ok())
        GTEST_SKIP() << "no German locale available";
    // FormatNumber writes the decimal sign of the current locale, also in the place it adds, and
    // ParseNumber reads it back.
    EXPECT_EQ(str(FormatNumber(2.5)), "2,5");
    EXPECT_EQ(str(FormatNumber(100)), "100,0");
    EXPECT_EQ(ParseNumber(FormatNumber(0.125)), 0.125);
}
