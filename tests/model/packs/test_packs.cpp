/*
 * Tests the collection of layouts, plates and pack sets: replacing and finding entries, removing
 * all that came from one source, copying, and reading sets from their binary record. Lookups take
 * a KEY that holds an index and a text, built here by byIndex and byKey. Copies share their data
 * until one of them is changed, which callers notice only by comparing addresses.
 */
#include "model/packs/packs.h"

#include "tests/model/packs/packstesting.h"
#include "tests/model/recordtesting.h"

#include <QJsonArray>

namespace {

// Only source, key and description matter to these tests; the remaining members get fixed texts.
CPacks::LAYOUT layout(const CString &source, const CString &key, const CString &description = u"")
{
    return {source, key, description, u"dk", u"price", u"size", u"item"};
}

CPacks::PLATE plate(const CString &source, const CString &key)
{
    return {source, key, u"", u"", u"", u""};
}

// The index -1 stands for no index, so the lookup depends on the text alone; byIndex does the
// reverse with an empty text.
CPacks::KEY byKey(const CString &key)
{
    return {-1, key};
}
CPacks::KEY byIndex(LONG index)
{
    return {index, u""};
}

} // namespace

// Layouts are matched by key alone: c.tpl replaces the entry from a.tpl because FAMILY equals
// Family without case. The entry keeps position 0 and takes the new spelling.
TEST(Packs, SetLayoutReplacesInPlaceIgnoringCase)
{
    CPacks packs;
    packs.SetLayout(layout(u"a.tpl", u"Family"));
    packs.SetLayout(layout(u"b.tpl", u"Single"));
    packs.SetLayout(layout(u"c.tpl", u"FAMILY", u"new"));
    ASSERT_EQ(packs.GetData().layouts.size(), 2u);
    EXPECT_EQ(packs.GetData().layouts[0].key, CString(u"FAMILY"));
    EXPECT_EQ(packs.GetEntry(byKey(u"family")).description, CString(u"new"));
}

TEST(Packs, LookupsByKeyAndIndex)
{
    CPacks packs;
    for (const char16_t *key : {u"A", u"B", u"C"})
        packs.SetLayout(layout(u"", key));
    // A text that is not empty decides the result, so {0, "c"} finds 2 and not 0. Without a text
    // the index is handed back without a check against the size: index 5 counts as found among
    // three layouts.
    struct Case {
        const char *what;
        CPacks::KEY key;
        LONG found;
        bool has;
    } cases[] = {
        {"key text wins", {0, u"c"}, 2, true},        {"missing text", byKey(u"Z"), -1, false},
        {"empty text, index 2", byIndex(2), 2, true}, {"index past the end is taken as it is", byIndex(5), 5, true},
        {"empty key", byIndex(-1), -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(packs.FindLayout(c.key), c.found);
        EXPECT_EQ(packs.HasLayout(c.key), c.has);
    }
    EXPECT_EQ(packs.GetEntry(byIndex(2)).key, CString(u"C"));
    // HasLayout is true for index 5, yet GetEntry throws, so a positive answer for an index does
    // not prove that the entry can be fetched.
    EXPECT_THROW(packs.GetEntry(byIndex(5)), std::out_of_range);
    EXPECT_THROW(packs.GetEntry(byIndex(-1)), std::out_of_range);
    // The empty key is a plate: the empty one.
    EXPECT_TRUE(packs.HasPlate(byIndex(-1)));
    const CPacks::PLATE &empty = packs.GetPlate(byIndex(-1));
    EXPECT_TRUE(empty.source.IsEmpty() && empty.key.IsEmpty() && empty.sizeCode.IsEmpty());
    // "A" is a layout here, which shows that the plates are searched on their own.
    EXPECT_FALSE(packs.HasPlate(byKey(u"A")));
    EXPECT_THROW(packs.GetPlate(byKey(u"A")), std::out_of_range);
}

TEST(Packs, RemoveSourceKeepsTheOrderOfTheRest)
{
    CPacks packs;
    packs.SetLayout(layout(u"x.tpl", u"1"));
    packs.SetLayout(layout(u"y.tpl", u"2"));
    packs.SetLayout(layout(u"X.TPL", u"3"));
    packs.SetPlate(plate(u"x.tpl", u"p1"));
    packs.SetPlate(plate(u"z.tpl", u"p2"));
    // The copy is taken before any removal and shares its data with packs. Equal addresses after
    // the first RemoveSource therefore prove that a call that matches nothing does not split the
    // two.
    const CPacks copy = packs;
    packs.RemoveSource(u"none.tpl");
    EXPECT_EQ(&packs.GetData(), &copy.GetData()); // nothing removed, nothing copied
    // The source is compared without case, so layouts 1 and 3 go together with plate p1, and only
    // packs gets a new state; the copy still has three layouts.
    packs.RemoveSource(u"x.tpl");
    ASSERT_EQ(packs.GetData().layouts.size(), 1u);
    EXPECT_EQ(packs.GetData().layouts[0].key, CString(u"2"));
    ASSERT_EQ(packs.GetData().plates.size(), 1u);
    EXPECT_EQ(packs.GetData().plates[0].key, CString(u"p2"));
    EXPECT_EQ(copy.GetData().layouts.size(), 3u);
}

TEST(Packs, CopiesAreIndependent)
{
    CPacks first;
    first.SetLayout(layout(u"", u"A"));
    CPacks::CSet set;
    set.key = u"S";
    set.AddInclude(u"A", u"one", u"K1");
    first.AddSet(set);
    // From here each side is changed separately: second gains a layout and loses its sets, and
    // setCopy gains an include. The counts below show that first and set kept what they had.
    CPacks second = first;
    CPacks::CSet setCopy = set;
    second.SetLayout(layout(u"", u"B"));
    second.ClearSets();
    setCopy.AddInclude(u"B", u"two", u"K2");
    EXPECT_EQ(first.GetData().layouts.size(), 1u);
    EXPECT_EQ(first.GetData().sets.size(), 1u);
    EXPECT_EQ(second.GetData().layouts.size(), 2u);
    EXPECT_EQ(set.GetIncludes().size(), 1u);
    EXPECT_EQ(setCopy.GetIncludes().size(), 2u);
}

TEST(Packs, PackSetsFromThePythonEncoder)
{
    const QJsonObject doc{
        {"sets", QJsonArray{QJsonObject{{"key", "Set1"},
                                        {"description", "School \u00e9"},
                                        {"includes",
                                         QJsonArray{QJsonArray{"L1", "Layout one", "A"}, QJsonArray{"L2", "", "B"}}}},
                            QJsonObject{{"key", ""}, {"description", "no key"}, {"includes", QJsonArray{}}},
                            QJsonObject{{"key", ""}, {"description", "no key either"}, {"includes", QJsonArray{}}}}}};
    // The old set must be gone after the read, since exactly the three sets of the document are
    // expected.
    CPacks packs;
    CPacks::CSet old;
    old.key = u"old";
    packs.AddSet(old);
    ReadScriptHex(RunPacksScript("packset", doc), [&](Archive &ar) { ReadPacks(ar, packs); });
    const auto &sets = packs.GetData().sets;
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0].key, CString(u"Set1"));
    EXPECT_EQ(sets[0].description, CString(u"School \u00e9"));
    ASSERT_EQ(sets[0].GetIncludes().size(), 2u);
    EXPECT_EQ(sets[0].GetIncludes()[1].layoutKey, CString(u"L2"));
    EXPECT_EQ(sets[0].GetIncludes()[1].keyCode, CString(u"B"));
    // A set stored with an empty key is given a generated one of 22 characters while reading. Two
    // such sets get different keys, so they can still be told apart.
    EXPECT_EQ(sets[1].key.GetLength(), 22);
    EXPECT_EQ(sets[2].key.GetLength(), 22);
    EXPECT_NE(sets[1].key, sets[2].key);
}

// Versions are checked at each level: for the list, for a set and for the id inside a set, each
// with its own schema word. Sets are added as they are read, so those completed before the data
// ends stay in the list.
TEST(Packs, ReaderFailures)
{
    CPacks packs;
    EXPECT_THROW(ReadHex("00 02", packs, ReadPacks), Archive::BadSchema);
    CPacks::CSet set;
    EXPECT_THROW(ReadHex("00 02", set, ReadPackSet), Archive::BadSchema);
    // A bare id of version 2 inside a set.
    EXPECT_THROW(ReadHex("00 01 00 02 00", set, ReadPackSet), Archive::BadSchema);
    // Two sets announced, one present: the first stays; a huge include count ends at the data's end.
    EXPECT_THROW(ReadHex("00 01 02 00 00 00 00 01 00 01 01 53 00 00 00 00 00", packs, ReadPacks), Archive::EndOfFile);
    ASSERT_EQ(packs.GetData().sets.size(), 1u);
    EXPECT_EQ(packs.GetData().sets[0].key, CString(u"S"));
    // The include count is 0x7FFFFFFF with no data after it, so the reader must stop at the end of
    // the data and not work through the count.
    EXPECT_THROW(ReadHex("00 01 00 01 00 00 FF FF FF 7F", set, ReadPackSet), Archive::EndOfFile);
}
