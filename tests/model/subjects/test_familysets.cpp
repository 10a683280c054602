/*
 * Checks that family sets and family member attributes follow changes and keep their stored bytes.
 * Objects are filled through setters, written as hex text and compared, and such text is read back
 * through an in-memory archive. The byte strings hold a schema word, a four-byte count with the
 * low byte first, and then the entries, in which a text is a length byte followed by its
 * characters. The last test feeds wrong schema words to both readers and looks at the place the
 * error reports.
 */
#include "model/subjects/familymemberattributes.h"
#include "model/subjects/familysets.h"
#include "tests/foundation/archivetesting.h"

#include <gtest/gtest.h>

namespace {

// Also checks that the reader used up all the bytes, so one that stops early fails here even when
// the value looks right. The value is returned either way.
template <class T, class Read> T ReadHex(const std::string &hex, Read read)
{
    QByteArray bytes = Bytes(hex);
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    T value;
    read(ar, value);
    EXPECT_EQ(ar.GetPosition(), ar.GetSize()) << hex;
    return value;
}

} // namespace

TEST(FamilySets, KeyCacheFollowsChanges)
{
    CFamilySets sets;
    sets.SetSet({"1", "K1", "One", "", 0});
    EXPECT_EQ(sets.FindSetByKey("K1"), "1"); // builds the cache
    EXPECT_EQ(sets.FindSetByKey("k1"), "");  // case-sensitive

    sets.SetSet({"2", "K2", "Two", "", 0});
    EXPECT_EQ(sets.FindSetByKey("K2"), "2");
    sets.SetSet({"1", "K3", "One", "", 0}); // replaces the set of id 1
    // K1 must vanish with the replaced set; a cache that merely gained K3 would still answer "1".
    EXPECT_EQ(sets.FindSetByKey("K1"), "");
    EXPECT_EQ(sets.FindSetByKey("K3"), "1");
    sets.RemoveSet("2");
    EXPECT_EQ(sets.FindSetByKey("K2"), "");

    const std::string stored = "00 01 01 00 00 00 00 01 00 01 01 39 00 01 4B 00 00 00 00 00";
    const CFamilySets read = ReadHex<CFamilySets>(stored, ReadFamilySets);
    EXPECT_EQ(read.FindSetByKey("K"), "9");
    QByteArray bytes = Bytes(stored);
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    ReadFamilySets(ar, sets); // reading replaces the sets and empties the cache
    EXPECT_EQ(sets.FindSetByKey("K3"), "");
    EXPECT_EQ(sets.FindSetByKey("K"), "9");
    sets.Clear();
    EXPECT_EQ(sets.FindSetByKey("K"), "");
}

TEST(FamilySets, StoredFormAndAbsentSet)
{
    CFamilySets sets;
    sets.SetSet({"10", "k", "School", "x", -2});
    sets.SetSet({"9", "", "", "", 7});
    // The name is stored before the key, unlike in the initializers: 06 starts "School", then 01
    // 6B is the key and 01 78 the extra text. The number -2 takes four bytes, FE FF FF FF. Set 9
    // is written first although 10 was added first, so ids don't follow plain text order.
    const std::string hex = "00 01 02 00 00 00"
                            " 00 01 00 01 01 39 00 00 00 07 00 00 00"                             // 9
                            " 00 01 00 01 02 31 30 06 53 63 68 6F 6F 6C 01 6B 01 78 FE FF FF FF"; // 10
    EXPECT_EQ(Written([&](Archive &ar) { WriteFamilySets(ar, sets); }), hex);

    const CFamilySets back = ReadHex<CFamilySets>(hex, ReadFamilySets);
    EXPECT_EQ(back.Ids(), (std::vector<CString>{"9", "10"}));
    const CFamilySet school = back.GetSet("10");
    EXPECT_EQ(school.name, "School");
    EXPECT_EQ(school.key, "k");
    EXPECT_EQ(school.extra, "x");
    EXPECT_EQ(school.number, -2);

    // An unknown id gives an empty set instead of an error.
    const CFamilySet absent = back.GetSet("11");
    EXPECT_TRUE(absent.name.IsEmpty() && absent.key.IsEmpty() && absent.extra.IsEmpty());
    EXPECT_EQ(absent.number, 0);
}

TEST(FamilyMemberAttributes, LookUpCreatesThePair)
{
    CFamilyMemberAttributes attributes;
    // Asking for a missing pair returns default attributes and also stores the pair, which is why
    // member 2 turns up in the bytes below.
    EXPECT_EQ(attributes.GetAttributes("F", "2"), CFamilyMemberAttribute());
    attributes.SetAttributes("F", "10", {"b", true});
    const std::string hex = "00 01 01 00 00 00 00 01 01 46 02 00 00 00"
                            " 00 01 01 32 00 01 00 00 00"        // 2: created by the look-up
                            " 00 01 02 31 30 00 01 01 62 01 00"; // 10
    EXPECT_EQ(Written([&](Archive &ar) { WriteMemberAttributes(ar, attributes); }), hex);

    CFamilyMemberAttributes back = ReadHex<CFamilyMemberAttributes>(hex, ReadMemberAttributes);
    EXPECT_EQ(back.GetAttributes("F", "10"), (CFamilyMemberAttribute{"b", true}));

    // Any value other than 0 is responsible.
    CFamilyMemberAttributes two = ReadHex<CFamilyMemberAttributes>(
        "00 01 01 00 00 00 00 01 01 46 01 00 00 00 00 01 01 32 00 01 00 02 00", ReadMemberAttributes);
    EXPECT_TRUE(two.GetAttributes("F", "2").responsible);
}

TEST(FamilyMemberAttributes, Removing)
{
    CFamilyMemberAttributes attributes;
    attributes.SetAttributes("F", "1", {"a", false});
    attributes.SetAttributes("G", "1", {"b", true});
    attributes.SetAttributes("G", "2", {"c", true});
    // RemoveMember reaches into both families and RemoveFamily drops F whole, so of the three
    // pairs G/2 alone is left.
    attributes.RemoveMember("1");
    attributes.RemoveFamily("F");
    EXPECT_EQ(Written([&](Archive &ar) { WriteMemberAttributes(ar, attributes); }),
              "00 01 01 00 00 00 00 01 01 47 01 00 00 00 00 01 01 32 00 01 01 63 01 00");
    attributes.Clear();
    EXPECT_EQ(Written([&](Archive &ar) { WriteMemberAttributes(ar, attributes); }), "00 01 00 00 00 00");
}

TEST(FamilySets, WrongSchemaWordsNameTheFamiliesList)
{
    struct Case {
        const char *what;
        const char *hex;
        std::function<void(Archive &)> read;
    };
    CFamilySets sets;
    CFamilyMemberAttributes attributes;
    // The second row has a valid list word and a count of 1, so there the failure comes from the
    // schema word of the set itself.
    const Case cases[] = {
        {"sets", "00 02", [&](Archive &ar) { ReadFamilySets(ar, sets); }},
        {"one set", "00 01 01 00 00 00 00 02", [&](Archive &ar) { ReadFamilySets(ar, sets); }},
        {"member attributes", "00 02", [&](Archive &ar) { ReadMemberAttributes(ar, attributes); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = Bytes(c.hex);
        ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
        EXPECT_EQ(BadSchemaPlace([&] { c.read(ar); }).substr(0, 17), "familieslist.cpp(");
    }
}
