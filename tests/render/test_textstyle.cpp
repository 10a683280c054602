// Style texts: directives after slashes, colours read as three numbers, faces trimmed,
// the style number that stops the reading and saturates, and texts that are colours alone.
#include "render/composition/textstyle.h"

#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The style as "any colour number face bold italic underline strikeout", "-" for what is not set.
std::string describeStyle(const TextStyle &s)
{
    auto flag = [](int32_t v) { return v > 0 ? std::string("+") : v < 0 ? std::string("-") : std::string("0"); };
    return std::string(s.any ? "any" : "none") + " " + (s.hasColour ? std::to_string(s.colour) : "-") + " " +
           (s.hasStyleNumber ? std::to_string(s.styleNumber) : "-") + " " + (s.hasFace ? s.face.toUtf8() : "-") + " " +
           flag(s.bold) + flag(s.italic) + flag(s.underline) + flag(s.strikeout);
}

TEST(TextStyle, ParseTextStyle)
{
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"/B//C:255 0 0", "any 255 - - +000"},
        {"0 128 0", "any 32768 - - 0000"},
        {"/I-//F:Arial", "any - - Arial 0-00"},
        {"/O5//B", "any - 5 - 0000"},
        {"  /U", "any - - - 00+0"},
        {"U", "any 0 - - 0000"},
        {"//s//u-//b", "any - - - +0-+"},
        {"/C: 1, 2, 3, 4//I", "any 197121 - - 0+00"},
        {"/C:300 256 511", "any 16711724 - - 0000"},
        {"/F:  Times New Roman  //B", "any - - Times New Roman +000"},
        {"/X//B", "any - - - +000"},
        {"/X", "none - - - 0000"},
        {"", "none - - - 0000"},
        {"/O261", "any - 5 - 0000"},
        {"/O99999999999999", "any - 255 - 0000"},
        {"/O-99999999999999", "any - 0 - 0000"},
        {"/O", "any - 0 - 0000"},
        {"10 20 30/B", "any 1971210 - - 0000"},
        {"\t\r\n/B", "any - - - +000"},
        {"/C:99999999999999999999 1 1", "any 66047 - - 0000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(describeStyle(ParseTextStyle(CString(c.text).qstring())), c.expected);
    }
}

// A value's style: a text read where it stands, up to its length (a NUL inside is text), any other
// value as its text.
TEST(TextStyle, ParseTextStyleValue)
{
    const std::u16string withNul(u"/C:1\0 2 3", 10);
    const struct {
        const char *what;
        Variant value;
        const char *expected;
    } cases[] = {
        {"a text", Variant(u"/C:0 0 255//F: Arial "), "any 16711680 - Arial 0000"},
        {"a text holding a NUL", Variant(CString(withNul.data(), int(withNul.size()))), "any 197121 - - 0000"},
        {"a number", Variant(int32_t(7)), "any 7 - - 0000"},
        {"an empty text", Variant(u""), "none - - - 0000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(describeStyle(ParseTextStyleValue(c.value)), c.expected);
    }
}

} // namespace
