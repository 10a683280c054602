// Field text over a fake info source: references, qualifiers, quoting, terminators, and which
// answers are inserted; the value lookup that asks for pictures.
#include "document/subjects/fieldtext.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Answers from a table keyed "<object>field" (no object: "field"), and records each request as
// "[object]:field/flags/kind" ("-" for no object).
class FakeSource : public CInfoSource {
public:
    // The base class gets only a null pointer; the overridden GetValue works from the two members
    // below and nothing else.
    FakeSource() : CInfoSource(nullptr) {}
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override
    {
        // A null object and an empty one give different keys: no object looks up "name", an empty
        // object looks up "<>name". The case "@:name" depends on this difference.
        const std::string name = (object ? "<" + object->toUtf8() + ">" : std::string()) + field.toUtf8();
        // Recorded before the lookup, so a request that finds no answer is listed as well, as
        // "-:missing/0/0" is for "@missing".
        asked.push_back((object ? "[" + object->toUtf8() + "]" : std::string("-")) + ":" + field.toUtf8() + "/" +
                        std::to_string(flags) + "/" + std::to_string(kind));
        const auto found = answers.find(name);
        if (found == answers.end())
            return false;
        // The caller's VARIANT must be the base part of a Variant, since the assignment goes
        // through the derived class. On a miss the value is left untouched.
        static_cast<Variant &>(*value) = found->second;
        return true;
    }
    std::map<std::string, Variant> answers;
    std::vector<std::string> asked;
};

struct ExpandCase {
    const char *what;
    const char16_t *text;
    const char *expected;
    // The requests expected, in the order they are made; an empty list means that the source must
    // not be asked at all.
    std::vector<std::string> asked;
};

TEST(FieldText, ExpandsReferences)
{
    const ExpandCase cases[] = {
        {"plain text is copied", u"no fields", "no fields", {}},
        {"@@ is one at sign", u"a@@b", "a@b", {}},
        {"a final at sign is dropped", u"end@", "end", {}},
        {"a name stops at a terminator, which is copied", u"<@name.>", "<Ann.>", {"-:name/0/0"}},
        {"dash and underscore belong to a name", u"@first-name_x!", "!", {"-:first-name_x/0/0"}},
        {"an at sign before a space asks nothing", u"a @ b", "a  b", {}},
        {"qualifier and name", u"@folder:name", "Room 1", {"[folder]:name/0/0"}},
        {"a colon before a terminator is dropped", u"@name:.", "Ann.", {"-:name/0/0"}},
        {"a colon after the at sign gives an empty object", u"@:name", "", {"[]:name/0/0"}},
        {"quoted names are asked with flag 1", u"@\"full name\"", "Ann Smith", {"-:full name/1/0"}},
        {"question mark gives flag 2", u"@?name", "Ann", {"-:name/2/0"}},
        {"quoted after a question mark gives 3", u"@?<full name>", "Ann Smith", {"-:full name/3/0"}},
        {"angle brackets hold spaces, the next character is copied",
         u"@<full name>x",
         "Ann Smithx",
         {"-:full name/1/0"}},
        {"an empty quoted name asks nothing", u"[@\"\"]", "[]", {}},
        {"an unclosed quote takes the rest", u"@\"full name", "Ann Smith", {"-:full name/1/0"}},
        {"a quoted qualifier is split too", u"@\"folder\":name", "Room 1", {"[folder]:name/0/0"}},
        {"a number is not inserted", u"n=@count;", "n=;", {"-:count/0/0"}},
        {"an unknown field gives nothing", u"(@missing)", "()", {"-:missing/0/0"}},
    };
    for (const ExpandCase &c : cases) {
        SCOPED_TRACE(c.what);
        FakeSource source;
        // "<>name" is answered with an empty text, so "@:name" expands to nothing; were the empty
        // object taken for no object, the result would be "Ann". The integer under "count" is
        // found but is no text, which is why "n=@count;" loses only the reference.
        source.answers = {{"name", Variant(CString("Ann"))},
                          {"full name", Variant(CString("Ann Smith"))},
                          {"<folder>name", Variant(CString("Room 1"))},
                          {"<>name", Variant(CString(""))},
                          {"count", Variant(int32_t(4))}};
        EXPECT_EQ(ExpandFieldText(source, CString(c.text)).toUtf8(), c.expected);
        EXPECT_EQ(source.asked, c.asked);
    }
}

TEST(FieldText, ReadsOneToken)
{
    struct Case {
        const char *what;
        const char16_t *text;
        // The index where reading begins; `end` is where it must stand afterwards. In "x<a:b>"
        // reading starts at 1 on the opening bracket, the closing one is at 5, so the position
        // ends at 6. A plain name stops on its terminator instead, so "%x" leaves the position at
        // 0 and a caller has to step over the terminator itself.
        int start;
        const char *token;
        bool question, quoted;
        int end;
    } const cases[] = {
        {"plain name leaves its terminator", u"ab+c", 0, "ab", false, false, 2},
        {"quoted name consumes the closing quote", u"\"a b\"c", 0, "a b", false, true, 5},
        {"angle brackets", u"x<a:b>", 1, "a:b", false, true, 6},
        {"question mark", u"?ab cd", 0, "ab", true, false, 3},
        {"empty plain name at a terminator", u"%x", 0, "", false, false, 0},
        {"end of text", u"abc", 3, "", false, false, 3},
        {"carriage return ends a name", u"ab\rc", 0, "ab", false, false, 2},
        {"tab and quote belong to a plain name", u"a\t\"b c", 0, "a\t\"b", false, false, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because ReadFieldToken moves the position it is given and the cases are const.
        int position = c.start;
        const FieldToken token = ReadFieldToken(CString(c.text), position);
        EXPECT_EQ(token.text.toUtf8(), c.token);
        EXPECT_EQ(token.question, c.question);
        EXPECT_EQ(token.quoted, c.quoted);
        EXPECT_EQ(position, c.end);
    }
}

TEST(FieldText, TerminatorsAreExactlyTheListedCharacters)
{
    // Quotes, tab, dash, underscore, equals sign and asterisk are not in the list, so they can be
    // part of a plain name.
    const std::u16string_view listed = u" !~@#$%^&()[]{}\\|:;,.<>?/+\r\n";
    // The counter is wider than char16_t on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would not end.
    for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
        const auto ch = char16_t(unit);
        EXPECT_EQ(IsFieldNameTerminator(ch), listed.find(ch) != std::u16string_view::npos) << "unit " << unit;
    }
}

TEST(FieldText, ValueLookupAsksForObjects)
{
    // The text after the at sign is first asked whole, without an object, and is split only when
    // that finds nothing. "@folder:photo" thus asks "folder:photo", then "photo" of "folder". The
    // whole form keeps quotes in the name; the split form removes them and sets flag 1.
    struct Case {
        const char *what;
        const char16_t *text; // null: no text
        // Adds 16 to the request's flags, as the "@logo" case shows.
        bool passThrough;
        VARTYPE expected;
        std::vector<std::string> asked;
    } const cases[] = {
        {"no text asks the empty name", nullptr, false, VT_EMPTY, {"-:/0/1"}},
        {"a lone at sign asks nothing", u"@", false, VT_EMPTY, {}},
        {"the whole text found as a string ends the search empty", u"@name", false, VT_EMPTY, {"-:name/0/1"}},
        {"a whole-text answer that is no picture ends the search empty", u"@logo", true, VT_EMPTY, {"-:logo/16/1"}},
        {"then the split form", u"@folder:photo", false, VT_BSTR, {"-:folder:photo/0/1", "[folder]:photo/0/1"}},
        {"a quoted first name is not split", u"@\"a\":b", false, VT_EMPTY, {"-:\"a\":b/0/1", "-:a/1/1"}},
        {"an at sign and a space asks the empty field", u"@ x", false, VT_EMPTY, {"-: x/0/1", "-:/0/1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeSource source;
        // "name" and "logo" are found by the whole text, so their searches stop after one request
        // with an empty result. The string "p.jpg" is found by the split form and is returned.
        source.answers = {{"name", Variant(CString("Ann"))},
                          {"logo", Variant(int32_t(7))},
                          {"<folder>photo", Variant(CString("p.jpg"))}};
        const CString text = c.text ? CString(c.text) : CString();
        // Without text the lookup gets a null pointer, not a pointer to the empty string made
        // above.
        const Variant value = GetFieldValue(source, c.text ? &text : nullptr, c.passThrough, nullptr);
        EXPECT_EQ(value.vt, c.expected);
        EXPECT_EQ(source.asked, c.asked);
    }
}

} // namespace
