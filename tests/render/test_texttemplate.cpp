// The syntax of template text: field and style references with their names, objects, flags and
// ends; conditional and repeat sections with their parts, nesting and unclosed ends.
#include "render/composition/texttemplate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives "start..end object:field", then "?" and "quoted" if set. The end is one past the last unit
// that belongs to the reference.
std::string describe(const FieldReference &r)
{
    return std::to_string(r.start) + ".." + std::to_string(r.end) + " " + r.object.toUtf8() + ":" + r.field.toUtf8() +
           (r.question ? " ?" : "") + (r.quoted ? " quoted" : "");
}

TEST(TextTemplate, ParseTextFieldToken)
{
    // Reading starts at 1, after the "@" or "^". The range takes in what closes the name: `"first
    // name"` has its last quote at 12 and ends at 13, and "^bold style^" has its caret at 11 and
    // ends at 12. With a caret as stop, blanks and colons are part of the name. After "?" a quote
    // is an ordinary character, so the name is `"a` and the blank ends it. "((" ends the name
    // before the brackets, but the first one still counts to the reference.
    const struct {
        const char *text; // the reference starts after its first character
        char16_t stop;
        const char *expected;
    } cases[] = {
        {"@name,", 0, "1..5 :name"},
        {"@name", 0, "1..5 :name"},
        {"@ x", 0, "1..1 :"},
        {"@?name x", 0, "1..6 :name ?"},
        {"@?\"a b\"", 0, "1..4 :\"a ?"},
        {"@\"first name\"x", 0, "1..13 :first name quoted"},
        {"@<first name>x", 0, "1..13 :first name quoted"},
        {"@\"open", 0, "1..6 :open quoted"},
        {"@class:name.", 0, "1..11 class:name"},
        {"@class:\"the name\".", 0, "1..17 class:the name quoted"},
        {"@\"class\":name", 0, "1..13 class:name"},
        {"@name((", 0, "1..6 :name"},
        {"@name(x) y", 0, "1..8 :name(x)"},
        {"@name(x", 0, "1..7 :name(x"},
        {"^bold style^after", u'^', "1..12 :bold style"},
        {"^style", u'^', "1..6 :style"},
        {"^a:b^", u'^', "1..5 :a:b"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const CString text(c.text);
        EXPECT_EQ(describe(ParseTextFieldToken(text, 1, text.GetLength(), c.stop)), c.expected);
    }
}

// A part that is missing shows as -1..-1, which sets it apart from an empty one, whose two ends
// would be equal positions.
std::string describe(const ConditionalSection &c)
{
    return std::to_string(c.start) + ".." + std::to_string(c.end) + " [" + c.condition.toUtf8() + "] then " +
           std::to_string(c.thenStart) + ".." + std::to_string(c.thenEnd) + " else " + std::to_string(c.elseStart) +
           ".." + std::to_string(c.elseEnd);
}

TEST(TextTemplate, ParseConditionalSection)
{
    // Bars inside a nested section don't divide the outer one: in "{@a|y{@b|1|2}s|n|o}" the bars
    // at 8 and 10 are passed over, the one at 14 starts the else part, and the one at 16 is text
    // in it. A "[" hides its bars in the same way if repeats are allowed, but "[[" opens nothing.
    // Text that doesn't start with "{" gives the empty range 0..0.
    const struct {
        const char *text;
        bool allowRepeats;
        const char *expected;
    } cases[] = {
        {"x", false, "0..0 [] then -1..-1 else -1..-1"},
        {"{cond}", false, "0..6 [cond] then -1..-1 else -1..-1"},
        {"{@a|yes}!", false, "0..8 [@a] then 4..7 else -1..-1"},
        {"{@a|yes|no}!", false, "0..11 [@a] then 4..7 else 8..10"},
        {"{@a|y{@b|1|2}s|n|o}", false, "0..19 [@a] then 4..14 else 15..18"},
        {"{@a|[x|y]|n}", true, "0..12 [@a] then 4..9 else 10..11"},
        {"{@a|[x|y]|n}", false, "0..12 [@a] then 4..6 else 7..11"},
        {"{@a|[[x|n}", true, "0..10 [@a] then 4..7 else 8..9"},
        {"{@a|open", false, "0..8 [@a] then 4..8 else -1..-1"},
        {"{@a", false, "0..3 [@a] then -1..-1 else -1..-1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const CString text(c.text);
        EXPECT_EQ(describe(ParseConditionalSection(text, 0, text.GetLength(), c.allowRepeats)), c.expected);
    }
}

std::string describe(const RepeatSection &s)
{
    return std::to_string(s.start) + ".." + std::to_string(s.end) + " body " + std::to_string(s.bodyStart) + ".." +
           std::to_string(s.bodyEnd) + " separator " + std::to_string(s.separatorStart) + ".." +
           std::to_string(s.separatorEnd);
}

TEST(TextTemplate, ParseRepeatSection)
{
    // The first bar outside nested braces ends the body, and later ones belong to the separator:
    // "[a|b|c]" has the separator "b|c". "{{" opens nothing, so the bar after it still counts.
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"x", "0..0 body -1..-1 separator -1..-1"},        {"[@name]", "0..7 body 1..6 separator -1..-1"},
        {"[@name|, ]x", "0..10 body 1..6 separator 7..9"}, {"[{@a|x|y}|; ]", "0..13 body 1..9 separator 10..12"},
        {"[{{|x]", "0..6 body 1..3 separator 4..5"},       {"[a|b|c]", "0..7 body 1..2 separator 3..6"},
        {"[open", "0..5 body 1..5 separator -1..-1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const CString text(c.text);
        EXPECT_EQ(describe(ParseRepeatSection(text, 0, text.GetLength())), c.expected);
    }
}

// Past the deepest nesting a "{" is text: the section ends at the first "}" after the limit.
TEST(TextTemplate, NestingEndsAtItsLimit)
{
    std::string text;
    // Ten openings more than the limit but a single "}". With a limit of 64 that is 74 times 3
    // units and 2 more, 224 in all.
    for (int i = 0; i < kMaxSectionDepth + 10; ++i)
        text += "{a|";
    text += "x}";
    const CString template_(text.c_str());
    const ConditionalSection c = ParseConditionalSection(template_, 0, template_.GetLength(), false);
    EXPECT_EQ(c.end, template_.GetLength());
    // The outermost section is still split as usual: its then part starts right after the first
    // "{a|".
    EXPECT_EQ(c.thenStart, 3);
}

} // namespace
