// The tag text of a tag set both ways (the quoted form of tags with ";" or quotes, and random sets
// that must read back equal), the short path of a graphic's file, and which typed texts a cell type
// reads whole.
#include "controls/grid/gridcell.h"
#include "details/data/detailstext.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

TagSet tags(std::initializer_list<const char *> list)
{
    TagSet set;
    for (const char *tag : list)
        set.insert(CString(tag));
    return set;
}

TEST(DetailsTagText, SplitReadsFieldsAsACsvLine)
{
    struct Case {
        const char *text;
        TagSet expected;
    };
    const Case cases[] = {
        {"", {}},
        {"b;a;a", tags({"a", "b"})},
        {"a;", tags({"a"})},             // a ";" at the very end adds nothing
        {"a;;b", tags({"a", "", "b"})},  // an empty field between two ";" is a tag
        {";", tags({""})},
        {"\"x;y\";z", tags({"x;y", "z"})},
        {"\"say \"\"hi\"\"\"", tags({"say \"hi\""})},
        {"\"a\"\";b\"", tags({"a\";b"})}, // the doubled quote before ";" does not end the field
        {"\"open", tags({"open"})},       // no closing quote: to the end
        {"\"ab\"c;d", tags({"abc", "d"})},  // text after the closing quote joins the field
        {"B;a", tags({"B", "a"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitTagText(CString(c.text)), c.expected);
    }
}

TEST(DetailsTagText, JoinQuotesOnlyTheTagsThatNeedIt)
{
    EXPECT_EQ(JoinTagText(tags({"b", "a"})), CString("a;b")) << "in the set's order";
    EXPECT_EQ(JoinTagText(tags({"x;y", "z"})), CString("\"x;y\";z"));
    EXPECT_EQ(JoinTagText(tags({"say \"hi\""})), CString("\"say \"\"hi\"\"\""));
    EXPECT_EQ(JoinTagText(tags({""})), CString("\"\""));
    EXPECT_EQ(JoinTagText(TagSet()), CString());
}

TEST(DetailsTagText, EverySetReadsBackEqual)
{
    const QString alphabet = QStringLiteral("ab;\" é");
    QRandomGenerator random(156);
    for (int round = 0; round < 2000; ++round) {
        TagSet set;
        const int count = random.bounded(5);
        for (int i = 0; i < count; ++i) {
            QString tag;
            const int length = random.bounded(5);
            for (int j = 0; j < length; ++j)
                tag += alphabet[random.bounded(alphabet.size())];
            set.insert(CString(tag));
        }
        const CString joined = JoinTagText(set);
        ASSERT_EQ(SplitTagText(joined), set) << joined.qstring().toStdString();
    }
}

TEST(DetailsTagText, CompactPath)
{
    EXPECT_EQ(CompactPathText(CString()), CString("..."));
    EXPECT_EQ(CompactPathText(CString("logo.png")), CString("logo.png"));
    EXPECT_EQ(CompactPathText(CString("/home/a/logo.png")), CString("...\\logo.png"));
    EXPECT_EQ(CompactPathText(CString("C:\\Art\\logo.png")), CString("...\\logo.png"));
    EXPECT_EQ(CompactPathText(CString("C:logo.png")), CString("...\\logo.png"));
    EXPECT_EQ(CompactPathText(CString("/dir/")), CString("...\\"));
}

TEST(DetailsTypedText, WhatEachTypeReadsWhole)
{
    struct Case {
        int type;
        const char *text;
        bool whole;
    };
    const Case cases[] = {
        {GVT_INTEGER, "", true},          {GVT_INTEGER, "42", true},      {GVT_INTEGER, " -7 ", true},
        {GVT_INTEGER, "abc", false},      {GVT_INTEGER, "12abc", false},  {GVT_INTEGER, "99999999999", false},
        {GVT_DECIMAL, "1.5", true},       {GVT_DECIMAL, "1.5kg", false},  {GVT_DECIMAL, "x", false},
        {GVT_DATE, "2024-02-30", false},  {GVT_DATE, "nonsense", false},  {GVT_CURRENCY, "abc", false},
        {GVT_STRING, "anything;at all", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " as " + std::to_string(c.type));
        EXPECT_EQ(TypedTextReadsWhole(c.type, CString(c.text)), c.whole);
    }
}

} // namespace
