// Values: dictionaries keep first-set order through their key index, copies are deep, and every
// kind is written as the file syntax needs it, at the levels that decide a dictionary's layout.
#include "print/pdf/object.h"
#include "print/pdf/objectwriter.h"

#include <gtest/gtest.h>

using pdf::Array;
using pdf::Dictionary;
using pdf::Object;

namespace {

std::string written(const Object &value, int level)
{
    std::string text;
    pdf::AppendObject(text, value, level);
    return text;
}

std::vector<std::string> dictionaryKeys(const Dictionary &dictionary)
{
    std::vector<std::string> keys;
    for (const Dictionary::Entry &entry : dictionary.Entries())
        keys.push_back(entry.key);
    return keys;
}

TEST(PdfDictionary, ATypeNameGivesTheFirstEntryAndAnEmptyOneNone)
{
    Dictionary page("Page");
    page["Parent"] = Object::Reference(7);
    ASSERT_EQ(dictionaryKeys(page), (std::vector<std::string>{"Type", "Parent"}));
    EXPECT_EQ(page.Entries()[0].value.GetKind(), Object::Kind::Name);
    EXPECT_EQ(page.Entries()[0].value.Text(), "Page");
    EXPECT_TRUE(Dictionary().Entries().empty());
    EXPECT_TRUE(Dictionary("").Entries().empty());
}

TEST(PdfDictionary, SettingAKeyAgainReplacesItsValueInPlace)
{
    Dictionary form("XObject");
    form["Length"] = Object::Integer(1);
    form["Resources"] = Dictionary();
    form["Length"] = Object::Integer(42);
    form["Filter"] = Object::Name("FlateDecode");
    EXPECT_EQ(dictionaryKeys(form), (std::vector<std::string>{"Type", "Length", "Resources", "Filter"}));
    EXPECT_EQ(form.Entries()[1].value.IntegerValue(), 42);
}

TEST(PdfDictionary, LookingUpAMissingKeyAppendsANull)
{
    Dictionary dictionary;
    dictionary["First"] = Object::Integer(1);
    EXPECT_EQ(dictionary["Missing"].GetKind(), Object::Kind::Null);
    EXPECT_EQ(dictionary["First"].IntegerValue(), 1);
    EXPECT_EQ(dictionaryKeys(dictionary), (std::vector<std::string>{"First", "Missing"}));
}

TEST(PdfObject, CopiesAreDeepAndAMovedFromValueIsNull)
{
    Dictionary inner("Inner");
    inner["List"] = Array{Object::Integer(1)};
    Dictionary outer;
    outer["Inner"] = inner;
    const Object original(outer);
    Object copy = original;
    outer["Inner"] = Object::Integer(0);
    EXPECT_EQ(written(copy, 0), "<< /Inner << /Type /Inner /List [ 1 ] >> >>");
    EXPECT_EQ(written(original, 0), written(copy, 0));

    Object moved = std::move(copy);
    EXPECT_EQ(copy.GetKind(), Object::Kind::Null);
    EXPECT_EQ(copy.DictionaryValue(), nullptr);
    EXPECT_EQ(written(moved, 0), written(original, 0));
}

TEST(PdfObject, EachKindIsWrittenAsTheFileSyntaxNeedsIt)
{
    Dictionary nested("Filespec");
    nested["F"] = Object::String("a.jpg");
    Dictionary twoLevels;
    twoLevels["Size"] = Object::Integer(3);
    twoLevels["F"] = nested;
    Dictionary withNull;
    withNull["Missing"];
    const struct {
        const char *what;
        Object value;
        int level;
        std::string expected;
    } cases[] = {
        {"null", Object(), 1, "null"},
        {"true", Object::Boolean(true), 1, "true"},
        {"false", Object::Boolean(false), 1, "false"},
        {"negative integer", Object::Integer(-42), 1, "-42"},
        {"largest integer", Object::Integer(2147483647), 1, "2147483647"},
        {"real zero", Object::Real(0), 1, "0.0"},
        {"real rounded to tenths", Object::Real(595.2756), 1, "595.3"},
        {"real with one decimal", Object::Real(1.5), 1, "1.5"},
        {"negative real", Object::Real(-12.25), 1, "-12.2"},
        {"string", Object::String("Img"), 1, "(Img)"},
        {"backslashes doubled", Object::String("C:\\a\\b"), 1, "(C:\\\\a\\\\b)"},
        {"parentheses escaped", Object::String("a (1).jpg"), 1, "(a \\(1\\).jpg)"},
        {"unbalanced parenthesis", Object::String("a).jpg"), 1, "(a\\).jpg)"},
        {"empty string", Object::String(""), 1, "()"},
        {"byte string", Object::ByteString({0x00, 0xAB, 0xFF, 0x10}), 1, "<00abff10>"},
        {"empty byte string", Object::ByteString({}), 1, "<>"},
        {"name", Object::Name("DCTDecode"), 1, "/DCTDecode"},
        {"reference", Object::Reference(4294967295u), 1, "4294967295 0 R"},
        {"empty array", Array(), 1, "[ ]"},
        {"array", Array{Object::Integer(1), Object::Name("N"), Object::Real(0)}, 1, "[ 1 /N 0.0 ]"},
        {"nested array", Array{Array{Object::Integer(1)}, Array()}, 1, "[ [ 1 ] [ ] ]"},
        {"empty dictionary at level 0", Dictionary(), 0, "<< >>"},
        {"empty dictionary at level 1", Dictionary(), 1, "<<\r\n>>"},
        {"empty dictionary at level 2", Dictionary(), 2, "<<\r\n\t>>"},
        {"dictionary at level 1", twoLevels, 1,
         "<<\r\n\t/Size 3\r\n\t/F <<\r\n\t\t/Type /Filespec\r\n\t\t/F (a.jpg)\r\n\t>>\r\n>>"},
        {"dictionary at level 0", twoLevels, 0, "<< /Size 3 /F << /Type /Filespec /F (a.jpg) >> >>"},
        {"dictionary in an array", Array{twoLevels}, 1, "[ << /Size 3 /F << /Type /Filespec /F (a.jpg) >> >> ]"},
        {"a missing key's null is a value", withNull, 1, "<<\r\n\t/Missing null\r\n>>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(written(c.value, c.level), c.expected);
    }
}

} // namespace
