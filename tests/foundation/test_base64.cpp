/*
 * Checks the Base64 encoders and the decoder against fixed texts and against Python's base64
 * module. The encoders produce a string, fill a caller's buffer or write UTF-16 units, and the
 * latter two are measured against the string form, with filler characters behind the output to
 * catch writes beyond its end. The decoder takes both alphabets, and missing or surplus padding. A
 * 16-byte digest has its own unpadded form of fixed length.
 */
#include "foundation/text/base64.h"
#include "python.h"
#include "samples.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

std::string encode(const std::string &bytes, bool urlSafe)
{
    return Base64Encode(bytes.data(), bytes.size(), urlSafe);
}

} // namespace

TEST(Base64, EncodesShortInputsInBothAlphabets)
{
    for (bool urlSafe : {false, true}) {
        EXPECT_EQ(encode("", urlSafe), "");
        EXPECT_EQ(encode("abc", urlSafe), "YWJj");
        EXPECT_EQ(encode("ab", urlSafe), "YWI=");
        EXPECT_EQ(encode("a", urlSafe), "YQ==");
    }
    // The 24 bits split into the values 62, 63, 62, 63, the two places at which the alphabets
    // differ.
    EXPECT_EQ(encode("\xfb\xff\xbf", false), "+/+/");
    EXPECT_EQ(encode("\xfb\xff\xbf", true), "-_-_");
}

// Written into a caller's buffer, the text fills exactly its length, padding included.
TEST(Base64, EncodesIntoABufferUpToItsLength)
{
    // The explicit length keeps the zero byte in. Lengths 0 to 5 meet each remainder of a division
    // by three, and so each amount of padding.
    const std::string bytes("\xfb\xff\xbf\x00\x01", 5);
    for (size_t length = 0; length <= bytes.size(); ++length) {
        const std::string expected = Base64Encode(bytes.data(), length, false);
        std::string buffer(expected.size() + 4, '#');
        Base64EncodeTo(bytes.data(), length, false, buffer.data());
        EXPECT_EQ(buffer, expected + "####") << length;
    }
}

// In UTF-16 units and without padding: the padded text less its "=", and nothing written after it.
TEST(Base64, EncodesUnpaddedUnitsUpToTheirLength)
{
    const std::string bytes("\xfb\xff\xbf\x00\x01", 5);
    for (size_t length = 0; length <= bytes.size(); ++length) {
        std::string expected = Base64Encode(bytes.data(), length, true);
        // For empty text find_last_not_of gives npos, and adding 1 wraps to 0, so the erase still
        // works.
        expected.erase(expected.find_last_not_of('=') + 1);
        // Five bytes need seven unpadded characters, so at least one filler unit is left to reveal
        // a write too far.
        std::u16string units(8, u'#');
        const char16_t *end = Base64EncodeIn("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_",
                                             bytes.data(), length, false, units.data());
        EXPECT_EQ(size_t(end - units.data()), expected.size()) << length;
        EXPECT_EQ(units, std::u16string(expected.begin(), expected.end()) + std::u16string(8 - expected.size(), u'#'))
            << length;
    }
}

TEST(Base64, DecodesByTheLenientRules)
{
    struct Case {
        std::string text;
        bool ok;
        std::string bytes;
    };
    // Padding at the end may be missing or too long, but a single character left over after groups
    // of four is refused, as its 6 bits do not fill a byte. "YQ=A" counts four characters with "="
    // as zero bits, giving 61 00 00.
    const Case cases[] = {
        {"", true, ""},
        {"YWJj", true, "abc"},
        {"YWI=", true, "ab"},
        {"YWI", true, "ab"},
        {"YQ==", true, "a"},
        {"YQ", true, "a"},
        {"YQ=====", true, "a"},
        {"+/+/", true, "\xfb\xff\xbf"},
        {"-_-_", true, "\xfb\xff\xbf"},
        {"-/+_", true, "\xfb\xff\xbf"},          // the two alphabets mixed
        {"YQ=A", true, std::string("a\0\0", 3)}, // "=" inside the text counts as 0
        {"YWJjZ", false, ""},                    // 5 significant characters
        {"YWJjZ===", false, ""},
        {"==", false, ""},
        {"=", false, ""},
        {"Y", false, ""},
        {"YW J", false, ""},
        {"YWJ*", false, ""},
        {"YWJj\n", false, ""},
    };
    for (const Case &c : cases) {
        // Starts filled, so a successful decode must replace the content instead of appending,
        // even for empty text.
        std::vector<uint8_t> bytes{1, 2, 3};
        EXPECT_EQ(Base64Decode(c.text.data(), c.text.size(), bytes), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.text;
        }
    }
}

TEST(Base64, DigestKeyIs22UrlSafeCharacters)
{
    const uint8_t zero[16] = {};
    EXPECT_EQ(EncodeDigestBase64(zero), std::string(22, 'A'));
    uint8_t ones[16];
    std::fill(std::begin(ones), std::end(ones), 0xFF);
    // 21 characters carry 126 of the 128 bits. The last two ones, followed by four zero bits, make
    // 110000, or 48, which is "w".
    EXPECT_EQ(EncodeDigestBase64(ones), std::string(21, '_') + "w");
}

TEST(Base64, MatchesPython)
{
    const QList<QByteArray> inputs = SampleInputs();
    // One Python run answers for the whole list, with three texts per input: standard, URL-safe,
    // and the unpadded form of the first 16 bytes, filled up with zeros.
    const QJsonDocument reference = RunPythonJson(QStringLiteral(R"(
import base64, json, sys
out = []
for h in json.load(sys.stdin):
    b = bytes.fromhex(h)
    out.append([base64.b64encode(b).decode(), base64.urlsafe_b64encode(b).decode(),
                base64.urlsafe_b64encode(b[:16].ljust(16, b'\0')).decode().rstrip('=')])
json.dump(out, sys.stdout)
)"),
                                                  QJsonDocument(ToHexArray(inputs)));
    // Must stop the test on a mismatch, since the loop pairs inputs and answers by index.
    ASSERT_EQ(reference.array().size(), inputs.size());
    for (int i = 0; i < inputs.size(); ++i) {
        const QByteArray &in = inputs[i];
        const QJsonArray expected = reference.array()[i].toArray();
        const std::string standard = expected[0].toString().toStdString();
        const std::string urlSafe = expected[1].toString().toStdString();
        EXPECT_EQ(Base64Encode(in.constData(), size_t(in.size()), false), standard) << i;
        EXPECT_EQ(Base64Encode(in.constData(), size_t(in.size()), true), urlSafe) << i;

        // Without padding find gives npos, and substr then takes the whole text.
        const std::string unpadded = urlSafe.substr(0, urlSafe.find('='));
        for (const std::string &text : {standard, urlSafe, unpadded}) {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(Base64Decode(text.data(), text.size(), bytes)) << text;
            EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size())), in) << text;
        }

        // Cut to 16 bytes or filled up with zeros, just as the script does before encoding its
        // third text.
        uint8_t key[16] = {};
        std::copy_n(in.constData(), std::min(16, int(in.size())), key);
        EXPECT_EQ(EncodeDigestBase64(key), expected[2].toString().toStdString()) << i;
    }
}
