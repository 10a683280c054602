/*
 * Tests the text class: printf-style formatting, extraction, searching, editing, comparison, case
 * mapping and direct access to the buffer. Positions and lengths count UTF-16 units, and
 * out-of-range arguments are clamped or answered with -1. Several tests keep a copy of a text
 * while the other is changed, since copies may share storage but must never see each other's
 * edits. Case-insensitive order is checked against Qt's own comparison instead of fixed results.
 */
#include "platform/text/cstring.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

// A character or a number never becomes a text unasked: a call that passes one where a text is
// expected must not compile.
static_assert(!std::is_convertible_v<char16_t, CString>);
static_assert(!std::is_convertible_v<int, CString>);
// A character with a repeat count can still be turned into a text when asked for explicitly.
static_assert(std::is_constructible_v<CString, char16_t, int>);

TEST(CString, FormatFollowsTheWindowsRuntime)
{
    struct Case {
        CString got;
        const char *want;
    };
    // Taking the format as a CString lets the rows use wide and narrow literals alike.
    auto f = [](const CString &fmt, auto... args) {
        CString s;
        s.Format(fmt, args...);
        return s;
    };
    // Arguments are read at the width the format names: %hd keeps the low 16 bits, so 70000 -
    // 65536 gives 4464, and %d reads 4294967295 as -1. The expected texts are UTF-8, where U+00E9
    // is the two bytes C3 A9.
    const Case cases[] = {
        {f(u"%s=%d", CString(u"a"), 5), "a=5"},
        {f("%s|%S", u"wide", "narrow"), "wide|narrow"},
        {f("%d", 4294967295u), "-1"}, // %d reads 32 bits
        {f("%u", -1), "4294967295"},
        {f("%I64d", int64_t(1) << 40), "1099511627776"},
        {f("%lld", -5LL), "-5"},
        {f("%08X", 0xBEEFu), "0000BEEF"},
        {f("%-5s|", u"ab"), "ab   |"},
        {f("%5s|", u"ab"), "   ab|"},
        {f("%.2s", u"abcdef"), "ab"},
        {f("%.3f", 2.5), "2.500"},
        {f("%c%c", char16_t(0xE9), 'x'), "\xC3\xA9x"},
        {f("%*d", 4, 7), "   7"},
        {f("100%%"), "100%"},
        {f("%hd", 70000), "4464"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, CString(c.want)) << c.want;
}

TEST(CString, ExtractionClampsLikeMfc)
{
    const CString s(u"Hello");
    EXPECT_EQ(s.Mid(1, 3), u"ell");
    EXPECT_EQ(s.Mid(10), u"");
    // The negative start becomes 0 while the count stays 2, so the result is "He" and not an empty
    // text.
    EXPECT_EQ(s.Mid(-2, 2), u"He");
    EXPECT_EQ(s.Left(99), u"Hello");
    EXPECT_EQ(s.Right(2), u"lo");
    EXPECT_EQ(s.Left(-1), u"");
    EXPECT_EQ(s.Find(u'l'), 2);
    // The search includes the start position itself: index 3 is the second l.
    EXPECT_EQ(s.Find(u'l', 3), 3);
    EXPECT_EQ(s.Find(u'z'), -1);
    EXPECT_EQ(s.Find(CString(u"lo")), 3);
    EXPECT_EQ(s.ReverseFind(u'l'), 3);
    EXPECT_EQ(s.FindOneOf(u"xyo"), 4);
}

TEST(CString, TokenizeSkipsEmptyTokensAndEndsWithMinusOne)
{
    const CString s(u";a;;bc;");
    int pos = 0;
    std::vector<CString> tokens;
    // The end shows in pos, not in the returned text, so pos is tested after each call and before
    // the token is stored. The call that returns "bc" must leave pos usable; only the next one,
    // which finds just the last separator, sets it to -1.
    for (CString t = s.Tokenize(u";", pos); pos != -1; t = s.Tokenize(u";", pos))
        tokens.push_back(t);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], u"a");
    EXPECT_EQ(tokens[1], u"bc");
}

TEST(CString, EditingAndCopyOnWrite)
{
    CString a(u"  a-b-c \t");
    CString b = a;
    a.Trim();
    EXPECT_EQ(a, u"a-b-c");
    // The copy made before Trim keeps its spaces and tab.
    EXPECT_EQ(b, u"  a-b-c \t");
    EXPECT_EQ(a.Replace(u'-', u'+'), 2);
    EXPECT_EQ(a, u"a+b+c");
    EXPECT_EQ(a.Replace(u'|', u'/'), 0);
    EXPECT_EQ(a, u"a+b+c");
    // Replacing "+b" with nothing turns "a+b+c" into "a+c", and removing the plus then leaves
    // "ac".
    EXPECT_EQ(a.Replace(CString(u"+b"), CString(u"")), 1);
    EXPECT_EQ(a.Remove(u'+'), 1);
    EXPECT_EQ(a, u"ac");
    a.Insert(1, u'b');
    EXPECT_EQ(a, u"abc");
    a.Delete(0, 2);
    EXPECT_EQ(a, u"c");
    CString t(u"xxhixx");
    EXPECT_EQ(t.Trim(u'x'), u"hi");
    EXPECT_EQ(CString(u"ABC").CompareNoCase(u"abd"), -1);
    EXPECT_EQ(CString(u"b").Compare(u"a"), 1);
    // Lengths count UTF-16 units: one character outside the BMP is two.
    EXPECT_EQ(CString("\xF0\x9F\x98\x80").GetLength(), 2);
}

// Case-insensitive order agrees with Qt's case folding, ASCII or not.
TEST(CString, CompareNoCaseFollowsQtFolding)
{
    const CString texts[] = {u"",           u"a",         u"A",        u"ab",       u"AB",         u"_",
                             u"[",          u"Z",         u"z",        u"Smith",    u"SMITHS",     u"smith ",
                             u"\u00C4",     u"\u00E4",    u"a\u00C4b", u"A\u00E4C", u"\u00E9",     u"\u00C91",
                             u"\u00DF",     u"SS",        u"\u0130",   u"i",        u"\U0001F600", u"\U0001F601x",
                             u"Subject 10", u"subject 9", u"7",        u"07"};
    for (const CString &x : texts)
        for (const CString &y : texts) {
            // Only the sign of Qt's answer counts, because CompareNoCase answers exactly -1, 0 or
            // 1.
            const int qt = x.qstring().compare(y.qstring(), Qt::CaseInsensitive);
            EXPECT_EQ(x.CompareNoCase(y), qt < 0 ? -1 : (qt > 0 ? 1 : 0)) << x.toUtf8() << " / " << y.toUtf8();
        }
}

// Long texts, read several units at a time while their heads are the same: a difference, a case
// change, a non-ASCII unit or a surrogate pair just before, at and after each step of the read
// (U+10400 and U+10428 are one letter in two cases, whose pairs differ only in the second unit).
TEST(CString, CompareNoCaseOfLongTextsFollowsQtFolding)
{
    const QString head = QStringLiteral("Subject_0123456789");
    // Four plain variants and eight inserted units at each of twelve positions make 100 texts,
    // compared in all 10,000 ordered pairs. The unit is inserted, not substituted, so the rest of
    // the head moves along: "Z" at 3 gives "SubZject_0123456789".
    std::vector<QString> texts{head, head.toUpper(), head + "x", head.left(12)};
    for (int at = 0; at < 12; ++at)
        for (const QString &unit : {QStringLiteral("Z"), QStringLiteral("z"), QStringLiteral("\u00C4"),
                                    QStringLiteral("\u00E4"), QStringLiteral("\U0001F600"), QStringLiteral("\U0001F601"),
                                    QStringLiteral("\U00010400"), QStringLiteral("\U00010428")})
            texts.push_back(head.left(at) + unit + head.mid(at));
    for (const QString &x : texts)
        for (const QString &y : texts) {
            const int qt = x.compare(y, Qt::CaseInsensitive);
            EXPECT_EQ(CString(x).CompareNoCase(CString(y)), qt < 0 ? -1 : (qt > 0 ? 1 : 0))
                << x.toStdString() << " / " << y.toStdString();
        }
}

TEST(CString, BufferRoundTrip)
{
    CString s;
    char16_t *p = s.GetBuffer(10);
    p[0] = u'o';
    p[1] = u'k';
    // ReleaseBuffer gets no length here and finds the end by this null, which makes the length 2
    // although 10 units were asked for.
    p[2] = 0;
    s.ReleaseBuffer();
    EXPECT_EQ(s, u"ok");
    EXPECT_EQ(s.GetLength(), 2);
}

// The buffer has exactly the length asked, keeps the text before it, and is the text's own: a copy
// that shared the text keeps it, also when the length does not change.
TEST(CString, BufferSetLengthWritesOnlyItsOwnText)
{
    struct Case {
        const char16_t *text;
        int length;
        const char16_t *after; // after writing 'x' at the last unit, when there is one
    } cases[] = {
        {u"abc", 3, u"abx"}, {u"abc", 2, u"ax"}, {u"abc", 5, u"abc\0x"}, {u"", 0, u""}, {u"abc", 0, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << CString(c.text).toUtf8() << " at " << c.length);
        CString text(c.text);
        // Makes the storage shared before the buffer is requested. The x written below must reach
        // text alone, even for "abc" at length 3, where no resize forces a new buffer.
        const CString shared = text;
        char16_t *buffer = text.GetBufferSetLength(c.length);
        // A length of 0 has no last unit, and the index would be -1.
        if (c.length > 0)
            buffer[c.length - 1] = u'x';
        EXPECT_EQ(text.GetLength(), c.length);
        // The length is passed explicitly because the row that grows "abc" to 5 units holds a null
        // in the middle, where a null-terminated read would stop.
        EXPECT_EQ(text.qstring(), QString::fromUtf16(c.after, c.length));
        EXPECT_EQ(shared, c.text);
    }
}

TEST(CString, CaseMappingKeepsOneUnitPerUnit)
{
    struct Case {
        const char *what;
        const char16_t *text;
        const char16_t *upper;
        const char16_t *lower;
    };
    const Case cases[] = {
        {"ascii", u"Mixed 42 Case", u"MIXED 42 CASE", u"mixed 42 case"},
        {"the letters' ascii neighbours", u"@AZ[`az{~", u"@AZ[`AZ{~", u"@az[`az{~"},
        {"ascii beside other letters", u"añÅz", u"AÑÅZ", u"añåz"},
        {"sharp s stays", u"straße", u"STRAßE", u"straße"},
        {"dotted capital I", u"İx", u"İX", u"ix"},
        {"title-case digraph", u"ǅa", u"ǄA", u"ǆa"},
        {"ligature ff", u"ﬀ", u"ﬀ", u"ﬀ"},
        {"simple mapping beside a longer full one", u"ᾀ", u"ᾈ", u"ᾀ"},
        {"outside the BMP untouched", u"\U00010428", u"\U00010428", u"\U00010428"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CString upper(c.text), lower(c.text);
        upper.MakeUpper();
        lower.MakeLower();
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(upper.GetLength(), CString(c.text).GetLength());
        EXPECT_EQ(lower.GetLength(), CString(c.text).GetLength());
    }
    EXPECT_NE(CString(u"Straße").MakeUpper(), CString(u"STRASSE").MakeUpper());
}

TEST(CString, FormatTakesLiteralsDirectly)
{
    CString s;
    // Each argument's own type decides how %s reads it, so a wide and a narrow literal can stand
    // side by side.
    s.Format(u"%s-%s", u"x", "y");
    EXPECT_EQ(s, u"x-y");
    s.AppendFormat(u"%s", u"z");
    EXPECT_EQ(s, u"x-yz");
}

TEST(CString, FindOfEmptyTextAnswersTheStart)
{
    const CString s(u"abc");
    EXPECT_EQ(s.Find(CString()), 0);
    EXPECT_EQ(s.Find(CString(u""), 2), 2);
    // The position just past the last unit is still a valid place for an empty text; one further
    // is not.
    EXPECT_EQ(s.Find(CString(), 3), 3);
    EXPECT_EQ(s.Find(CString(), 4), -1);
    EXPECT_EQ(CString().Find(CString()), 0);
}
