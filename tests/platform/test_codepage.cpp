#include "platform/text/codepage.h"

#include <gtest/gtest.h>

TEST(CodePage, Windows1252HighHalf)
{
    // Bytes 0x80-0x9F, including the five undefined ones that map to C1 controls of the same value.
    const char16_t expected[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (int b = 0x80; b <= 0x9F; ++b) {
        EXPECT_EQ(AnsiToUnicode(uint8_t(b)), expected[b - 0x80]) << std::hex << b;
        EXPECT_EQ(UnicodeToAnsi(expected[b - 0x80]), std::optional<uint8_t>(uint8_t(b))) << std::hex << b;
    }
    for (int b : {0x00, 0x41, 0x7F, 0xA0, 0xE9, 0xFF}) {
        EXPECT_EQ(AnsiToUnicode(uint8_t(b)), char16_t(b));
        EXPECT_EQ(UnicodeToAnsi(char32_t(b)), std::optional<uint8_t>(uint8_t(b)));
    }
    // C1 controls other than the five undefined bytes are not in the code page.
    for (char32_t c : {0x80, 0x9F, 0x100, 0x3B1, 0x1F600})
        EXPECT_EQ(UnicodeToAnsi(c), std::nullopt) << std::hex << c;
}

TEST(CodePage, AnsiTextHelpers)
{
    EXPECT_EQ(AnsiToQString(QByteArray("A\x80\x81\xE9", 4)), QString::fromUtf16(u"A\u20AC\u0081\u00E9"));
    // One '?' for each character the code page lacks, also for a surrogate pair.
    EXPECT_EQ(QStringToAnsi(QString::fromUtf16(u"\u00E9\u0100x\U0001F600\u20AC")), QByteArray("\xE9?x?\x80"));
    EXPECT_EQ(QStringToAnsi(QString(QChar(0xD800))), QByteArray("?"));
    // Text that is Latin-1 throughout, and the control characters the code page puts elsewhere.
    EXPECT_EQ(AnsiToQString(QByteArray("Caf\xE9 \xA0\xFF", 7)), QString::fromUtf16(u"Caf\u00E9 \u00A0\u00FF"));
    EXPECT_EQ(QStringToAnsi(QString::fromUtf16(u"Caf\u00E9 \u00A0\u00FF")), QByteArray("Caf\xE9 \xA0\xFF", 7));
    EXPECT_EQ(QStringToAnsi(QString::fromUtf16(u"a\u0085\u009F")), QByteArray("a??"));
    EXPECT_EQ(AnsiToQString(QByteArray("a\x9F", 2)), QString::fromUtf16(u"a\u0178"));
}

TEST(CodePage, MultiByteToWideCharInTheWindowsManner)
{
    const char *text = "caf\xE9";
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 5); // the terminating NUL counts
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 4, nullptr, 0), 4);
    char16_t buffer[8] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, 8), 5);
    EXPECT_EQ(std::u16string(buffer), u"caf\u00E9");
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, 4), 0); // too small
    EXPECT_EQ(MultiByteToWideChar(1250, 0, text, -1, buffer, 8), 0);   // unsupported code page
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 0, buffer, 8), 0);

    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "caf\xC3\xA9", 5, buffer, 8), 4);
    EXPECT_EQ(std::u16string(buffer, 4), u"caf\u00E9");
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xF0\x9F\x98\x80", 4, buffer, 8), 2);
    EXPECT_EQ(std::u16string(buffer, 2), u"\U0001F600");
    // A byte-order mark is kept as U+FEFF.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0,
                                  "\xEF\xBB\xBF"
                                  "a",
                                  4, buffer, 8),
              2);
    EXPECT_EQ(buffer[0], 0xFEFF);
    // Invalid UTF-8: replaced, or rejected on request.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFFz", 3, buffer, 8), 3);
    EXPECT_EQ(std::u16string(buffer, 3), u"a\uFFFDz");
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFFz", 3, buffer, 8), 0);
    // So is a sequence cut off at the end.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xF0\x9F", 3, buffer, 8), 2);
    EXPECT_EQ(std::u16string(buffer, 2), u"a\uFFFD");
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC3", 2, buffer, 8), 0);
}

TEST(CodePage, WideCharToMultiByteInTheWindowsManner)
{
    const char16_t *text = u"\u20ACx\u0100";
    char buffer[8] = {};
    BOOL usedDefault = FALSE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr), 4);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, 8, nullptr, &usedDefault), 4);
    EXPECT_STREQ(buffer, "\x80x?");
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 2, buffer, 8, nullptr, &usedDefault), 2);
    EXPECT_FALSE(usedDefault);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 3, buffer, 8, "#", nullptr), 3);
    EXPECT_EQ(std::string(buffer, 3), "\x80x#");
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 3, buffer, 2, nullptr, nullptr), 0);

    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9\U0001F600", 3, buffer, 8, nullptr, nullptr), 6);
    EXPECT_EQ(std::string(buffer, 6), "\xC3\xA9\xF0\x9F\x98\x80");
    // UTF-8 has no default character; an unpaired surrogate becomes U+FFFD unless rejected.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, buffer, 8, "?", nullptr), 0);
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 3, buffer, 8, nullptr, nullptr), 5);
    EXPECT_EQ(std::string(buffer, 5), "a\xEF\xBF\xBD"
                                      "b");
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 3, buffer, 8, nullptr, nullptr), 0);
}

TEST(CodePage, ByteOrderMarks)
{
    struct Case {
        QByteArray bytes;
        std::optional<TextEncoding> encoding;
        int markLength;
    } cases[] = {
        {QByteArray("\xEF\xBB\xBFhi", 5), TextEncoding::Utf8, 3},
        {QByteArray("\xFF\xFEh\0", 4), TextEncoding::Utf16LE, 2},
        {QByteArray("\xFE\xFF\0h", 4), TextEncoding::Utf16BE, 2},
        {QByteArray("\xFF\xFE\0\0h\0\0\0", 8), TextEncoding::Utf32LE, 4},
        {QByteArray("\0\0\xFE\xFF\0\0\0h", 8), TextEncoding::Utf32BE, 4},
        {QByteArray("hi"), std::nullopt, 0},
        {QByteArray("\xEF\xBB"), std::nullopt, 0},
        {QByteArray(), std::nullopt, 0},
    };
    for (const Case &c : cases) {
        int length = -1;
        EXPECT_EQ(DetectByteOrderMark(c.bytes, &length), c.encoding) << c.bytes.toHex().constData();
        EXPECT_EQ(length, c.markLength) << c.bytes.toHex().constData();
    }
}

TEST(CodePage, EncodingsRoundTrip)
{
    const QString text = QString::fromUtf16(u"A\u00E9\u20AC\U0001F600");
    for (TextEncoding e : {TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE, TextEncoding::Utf32LE,
                           TextEncoding::Utf32BE}) {
        const QByteArray bytes = EncodeText(text, e);
        EXPECT_EQ(DecodeText(bytes, e), text) << int(e);
        EXPECT_EQ(DecodeTextWithBom(ByteOrderMark(e) + bytes, TextEncoding::Ansi), text) << int(e);
    }
    EXPECT_EQ(EncodeText(QStringLiteral("Ab"), TextEncoding::Utf16BE), QByteArray("\0A\0b", 4));
    EXPECT_EQ(EncodeText(QStringLiteral("Ab"), TextEncoding::Utf16LE), QByteArray("A\0b\0", 4));
    // Without a mark the fallback decides.
    EXPECT_EQ(DecodeTextWithBom(QByteArray("\xE9"), TextEncoding::Ansi), QString(QChar(0xE9)));
    EXPECT_EQ(DecodeTextWithBom(QByteArray("\xC3\xA9"), TextEncoding::Utf8), QString(QChar(0xE9)));
}

// The bytes that depart from Latin-1 are found wherever they stand in a text of any length: at each
// place of texts up to three words long, one such byte or a neighbouring Latin-1 one.
TEST(CodePage, AnsiTextFindsTheHighControlsAnywhere)
{
    struct Case {
        char byte;
        char16_t unit;
    } cases[] = {{'\x80', u'\u20AC'}, {'\x9F', u'\u0178'}, {'\x7F', u'\u007F'},
                 {'\xA0', u'\u00A0'}, {'\xC0', u'\u00C0'}, {'\xE9', u'\u00E9'}};
    for (const Case &c : cases) {
        for (int length = 1; length <= 24; ++length) {
            for (int at = 0; at < length; ++at) {
                QByteArray bytes(length, 'x');
                bytes[at] = c.byte;
                QString expected(length, QLatin1Char('x'));
                expected[at] = QChar(c.unit);
                EXPECT_EQ(AnsiToQString(bytes.constData(), length), expected)
                    << int(uint8_t(c.byte)) << " at " << at << " of " << length;
            }
        }
    }
}

// Texts of every length to past four blocks of sixteen, with and without the bytes that depart from
// Latin-1, convert byte by byte as the code page maps each.
TEST(CodePage, AnsiTextsOfEveryLengthConvertByteByByte)
{
    for (const bool withControls : {true, false}) {
        for (int length = 0; length <= 70; ++length) {
            QByteArray bytes(length, '\0');
            QString expected(length, Qt::Uninitialized);
            for (int i = 0; i < length; ++i) {
                uint8_t byte = uint8_t(i * 37 + length * 11 + 1);
                if (!withControls && byte >= 0x80 && byte <= 0x9F)
                    byte += 0x20;
                bytes[i] = char(byte);
                expected[i] = QChar(AnsiToUnicode(byte));
            }
            EXPECT_EQ(AnsiToQString(bytes.constData(), length), expected)
                << length << (withControls ? " with controls" : " without");
        }
    }
}
