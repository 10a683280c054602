/*
 * Checks the stored form of a CFamiliesList and the indexes it keeps by id, key, label and global
 * id. The writer test compares exact bytes for single families, then reads the same bytes back.
 * The index test runs as one sequence on one list, so each check depends on the additions, edits
 * and removals before it.
 */
#include "model/subjects/familieslist.h"
#include "foundation/errors/myexception.h"
#include "tests/model/recordtesting.h"

#include <gtest/gtest.h>

namespace {

using Ids = std::vector<CString>;

CFamiliesList::FAMILY Family(const char *id, const char *name, const char *key = "", const char *tags = "",
                             const char *label = "", bool flag = false)
{
    CFamiliesList::FAMILY family;
    family.id = id;
    family.name = name;
    family.key = key;
    family.tags = tags;
    family.label = label;
    family.flag = flag;
    return family;
}

} // namespace

TEST(FamiliesList, WriterChoosesTheLowestVersion)
{
    // The list's schema word and a count of 1; each row then adds the family's own version.
    const std::string head = "00 01 01 00 00 00 ";
    const std::string common = " 00 01 01 37 01 4E " + EmptyValues + " " + EmptyDetails; // id 7, name "N"
    // Key or tags need version 2, label or flag version 3. A higher version also stores the lower
    // fields, even when empty: for label "L" the tail is 00 00 for key and tags, 01 4C for the
    // text and 00 for the flag.
    struct Case {
        CFamiliesList::FAMILY family;
        std::string hex;
    } cases[] = {
        {Family("7", "N"), head + "00 01" + common},
        {Family("7", "N", "K"), head + "00 02" + common + " 01 4B 00"},
        {Family("7", "N", "", "a\tb"), head + "00 02" + common + " 00 03 61 09 62"},
        {Family("7", "N", "", "", "L"), head + "00 03" + common + " 00 00 01 4C 00"},
        {Family("7", "N", "", "", "", true), head + "00 03" + common + " 00 00 00 01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases));
        CFamiliesList list;
        list.Add(c.family);
        EXPECT_EQ(Written([&](Archive &ar) { WriteFamilies(ar, list); }), c.hex);

        CFamiliesList back;
        ReadHex(c.hex, back, [](Archive &ar, auto &l) { ReadFamilies(ar, l); });
        const CFamiliesList::FAMILY &family = back.GetFamily("7");
        EXPECT_EQ(family.name, "N");
        EXPECT_EQ(family.key, c.family.key);
        EXPECT_EQ(family.tags, c.family.tags);
        EXPECT_EQ(family.label, c.family.label);
        EXPECT_EQ(family.flag, c.family.flag);
        // No version stores the global id, so it is empty after reading.
        EXPECT_TRUE(family.gid.empty());
        // A list counts as changed straight after it was read.
        EXPECT_TRUE(back.IsChanged());
    }
}

TEST(FamiliesList, IndexesAndOrders)
{
    CFamiliesList list;
    list.Add(Family("1", "Smith", "k", "", "Class A"));
    list.Add(Family("2", "Jones", "K", "", "class a", true));
    list.Add(Family("3", "Adams", "", "", "CLASS A"));
    list.Add(Family("4", "Brown"));
    EXPECT_EQ(list.FindByLabel("Class a"), (Ids{"1", "2", "3"}));
    // Keys match without regard to case, and when "k" and "K" collide the first family added keeps
    // the index entry.
    EXPECT_EQ(list.FindByKey("K"), "1");

    // Kind 0 is the order of adding and kind 1 goes by name: Adams, Brown, Jones, Smith. Kind 2
    // goes by label and leaves out family 4, which has none.
    const std::pair<int, Ids> orders[] = {{0, {"1", "2", "3", "4"}}, {1, {"3", "4", "2", "1"}}, {2, {"1", "2", "3"}}};
    for (const auto &[kind, expected] : orders) {
        Ids walked;
        for (auto it = list.Begin(kind); it.valid; list.Next(it))
            walked.push_back(list.Current(it));
        EXPECT_EQ(walked, expected) << kind;
    }
    EXPECT_THROW(list.Begin(3), CMyException);

    list.Remove("1");
    EXPECT_EQ(list.FindByKey("k"), ""); // the second family's key was never indexed
    EXPECT_EQ(list.FindByLabel("class A"), (Ids{"2", "3"}));
    EXPECT_FALSE(list.IdMapContains("1"));
    list.SetKey("4", "New");
    EXPECT_EQ(list.FindByKey("new"), "4");
    // An empty label takes the family out of the label index rather than filing it under "".
    list.SetLabel("2", "");
    EXPECT_EQ(list.FindByLabel("class a"), Ids{"3"});

    // Setting gid through the member pointer also updates the global id index, and Remove clears
    // it again.
    list.Set<&CFamiliesList::FAMILY::gid>("3", "G3");
    EXPECT_EQ(list.FindByGlobalId("G3"), "3");
    list.Remove("3");
    EXPECT_EQ(list.FindByGlobalId("G3"), "");

    // Caught by hand because the test also looks at the result code and the message, which
    // EXPECT_THROW would not show.
    try {
        list.GetFamily("1");
        ADD_FAILURE() << "no error";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_INVALIDARG);
        EXPECT_NE(std::string(e.what()).find("familieslist"), std::string::npos) << e.what();
    }
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(list.IsChanged());
}
