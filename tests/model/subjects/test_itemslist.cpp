/*
 * Checks the items list: its stored versions, its indexes by key, label, gid and retouch mark, its
 * iteration orders, and the changed flag and stamp that tell of modifications. Most tests add
 * items built by a helper, change them through the list's setters by id, and query the list again.
 * Storage tests compare the written bytes and read them into another list, which drops its earlier
 * items first. Calls with an unknown id are expected to throw, and a helper turns the exception
 * into its result code for comparison.
 */
#include "model/subjects/itemslist.h"
#include "foundation/errors/myexception.h"
#include "tests/model/recordtesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using Ids = std::vector<CString>;

CItemsList::ITEM Item(const char *id, const char *label = "", const char *key = "", bool flag = false,
                      bool retouch = false)
{
    CItemsList::ITEM item;
    item.id = id;
    item.label = label;
    item.key = key;
    item.flag = flag;
    item.retouchPending = retouch;
    return item;
}

std::string WrittenList(const CItemsList &list)
{
    return Written([&](Archive &ar) { WriteItemsList(ar, list); });
}

// Gives the result code of the error thrown by f; S_OK means that nothing was thrown. Exceptions
// of other types pass through and fail the test.
HRESULT ErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const CMyException &e) {
        return e.GetResult();
    }
    return S_OK;
}

} // namespace

TEST(ItemsList, WriterChoosesTheLowestVersion)
{
    // One item "1" labelled "L": the schema word carries the version and the retouch bit.
    const std::string head = "00 01 01 00 00 00 ";
    // Shared by both versions: a second schema word, id, label, values and details. Version 2,
    // needed once there is a key or a flag, adds the key and four bytes that begin with the flag,
    // so key "K" without the flag gives 01 4B 00 00 00 00.
    const std::string common = " 00 01 01 31 01 4C " + EmptyValues + " " + EmptyDetails;
    struct Case {
        CItemsList::ITEM item;
        std::string hex;
    } cases[] = {
        {Item("1", "L"), head + "00 01" + common},
        {Item("1", "L", "", false, true), head + "01 01" + common},
        {Item("1", "L", "K"), head + "00 02" + common + " 01 4B 00 00 00 00"},
        {Item("1", "L", "", true), head + "00 02" + common + " 00 01 00 00 00"},
        {Item("1", "L", "K", true, true), head + "01 02" + common + " 01 4B 01 00 00 00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases));
        CItemsList list;
        list.Add(c.item);
        EXPECT_EQ(WrittenList(list), c.hex);

        CItemsList back;
        ReadHex(c.hex, back, [](Archive &ar, auto &l) { ReadItemsList(ar, l); });
        const CItemsList::ITEM &item = back.GetItem("1");
        EXPECT_EQ(item.label, "L");
        EXPECT_EQ(item.key, c.item.key);
        EXPECT_EQ(item.flag, c.item.flag);
        EXPECT_EQ(item.retouchPending, c.item.retouchPending);
        EXPECT_EQ(back.GetRetouchIds(), c.item.retouchPending ? Ids{"1"} : Ids{});
        // Writing the list that was read must give the same bytes again, so nothing is lost or
        // added on the way.
        EXPECT_EQ(WrittenList(back), c.hex);
    }
}

TEST(ItemsList, VersionThreeLosesItsExtraText)
{
    CItemsList list;
    // Item 1 is a version 3 record with the extra text "xyz" (03 78 79 7A) after the version 2
    // fields. Item 2 has an empty extra text and the high byte FE, in which bit 0, the retouch
    // bit, is clear.
    ReadHex("00 01 02 00 00 00"
            " 00 03 00 01 01 31 00 " +
                EmptyValues + " " + EmptyDetails +
                " 00 00 00 00 00 03 78 79 7A"
                " FE 03 00 01 01 32 00 " +
                EmptyValues + " " + EmptyDetails + " 01 4B 01 00 00 00 00",
            list, [](Archive &ar, auto &l) { ReadItemsList(ar, l); });
    EXPECT_EQ(list.GetItem("2").key, "K");
    EXPECT_TRUE(list.GetItem("2").flag);
    // Low bits other than retouching are ignored.
    EXPECT_EQ(list.GetRetouchIds(), Ids{});
    // The versions are chosen afresh: item 1 has neither key nor flag and becomes version 1, item
    // 2 has both and becomes version 2.
    EXPECT_EQ(WrittenList(list), "00 01 02 00 00 00"
                                 " 00 01 00 01 01 31 00 " +
                                     EmptyValues + " " + EmptyDetails + " 00 02 00 01 01 32 00 " + EmptyValues + " " +
                                     EmptyDetails + " 01 4B 01 00 00 00");
}

TEST(ItemsList, DetailPartsRoundTrip)
{
    CItemsList list;
    CItemsList::ITEM item = Item("1");
    item.values.Set("f", Variant(int32_t(5)));
    item.details.values.Set("g", Variant(true));
    list.Add(item);
    // A value is stored as its name, a two-byte variant type and the data. For "f", 03 00 is
    // VT_I4, followed by 5 in four bytes; for "g", 0B 00 is VT_BOOL, followed by FF FF for
    // VARIANT_TRUE.
    const std::string hex = WrittenList(list);
    EXPECT_EQ(hex, "00 01 01 00 00 00 00 01 00 01 01 31 00"
                   " 00 01 01 00 00 00 00 01 01 66 03 00 05 00 00 00"
                   " 00 01 00 01 00 00 00 00 00 01 01 00 00 00 00 01 01 67 0B 00 FF FF");
    CItemsList back;
    ReadHex(hex, back, [](Archive &ar, auto &l) { ReadItemsList(ar, l); });
    EXPECT_EQ(back.GetItem("1").values.Get("f").lVal, 5);
    EXPECT_EQ(back.GetItem("1").details.values.Get("g").boolVal, VARIANT_TRUE);
}

TEST(ItemsList, ChangedFlag)
{
    CItemsList list;
    EXPECT_FALSE(list.IsChanged());
    list.Add(Item("1"));
    EXPECT_TRUE(list.IsChanged());
    list.Clear();
    EXPECT_FALSE(list.IsChanged());
    EXPECT_EQ(list.GetCount(), 0);

    // Set first, so that the check below proves that reading an empty list clears the flag. A read
    // that brings an item leaves it set.
    list.SetChanged();
    ReadHex("00 01 00 00 00 00", list, [](Archive &ar, auto &l) { ReadItemsList(ar, l); });
    EXPECT_FALSE(list.IsChanged());
    ReadHex("00 01 01 00 00 00 00 01 00 01 01 31 00 " + EmptyValues + " " + EmptyDetails, list,
            [](Archive &ar, auto &l) { ReadItemsList(ar, l); });
    EXPECT_TRUE(list.IsChanged());
}

TEST(ItemsList, ReadFailureKeepsTheItemsRead)
{
    CItemsList list;
    list.Add(Item("old"));
    const std::string one = "00 01 00 01 01 31 00 " + EmptyValues + " " + EmptyDetails;
    // One complete item, then one of the unknown version 4. The item "old" is gone and item 1
    // stays, so after the exception the list holds what was read up to the failure.
    QByteArray bytes = Bytes("00 01 02 00 00 00 " + one + " 00 04");
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    EXPECT_THROW(ReadItemsList(ar, list), Archive::BadSchema);
    EXPECT_EQ(list.Ids(), Ids{"1"});

    QByteArray cut = Bytes("00 01 02 00 00 00 " + one + " 00 01 00 01");
    ArchiveMemory cutAr(cut.data(), ULONG(cut.size()));
    EXPECT_THROW(ReadItemsList(cutAr, list), Archive::EndOfFile);
    // Still a single "1", because the second read emptied the list before adding its own item.
    EXPECT_EQ(list.Ids(), Ids{"1"});
    EXPECT_TRUE(list.IsChanged());

    QByteArray wrongList = Bytes("00 02 00 00 00 00");
    ArchiveMemory wrongAr(wrongList.data(), ULONG(wrongList.size()));
    EXPECT_THROW(ReadItemsList(wrongAr, list), Archive::BadSchema);
}

TEST(ItemsList, Indexes)
{
    CItemsList list;
    list.Add(Item("1", "Front", "abc"));
    list.Add(Item("2", "FRONT", "ABC"));
    list.Add(Item("3", "back", ""));
    // Keys and labels are looked up without regard to case. A key belongs to the first item that
    // brought it, while a label can lead to several items.
    EXPECT_EQ(list.FindByKey("Abc"), "1");
    EXPECT_EQ(list.FindByLabel("front"), (Ids{"1", "2"}));
    list.Remove("2");
    EXPECT_EQ(list.FindByKey("ABC"), "1"); // the second item's key was never indexed
    list.SetKey("1", "");
    EXPECT_EQ(list.FindByKey("abc"), "");
    list.SetLabel("3", "Front");
    EXPECT_EQ(list.FindByLabel("FRONT"), (Ids{"1", "3"}));
    EXPECT_EQ(list.FindByLabel(""), Ids{});

    list.SetRetouchPending("3", true);
    list.SetRetouchPending("1", true);
    // In id order, although item 3 was marked first.
    EXPECT_EQ(list.GetRetouchIds(), (Ids{"1", "3"}));
    list.SetRetouchPending("1", false);
    EXPECT_EQ(list.GetRetouchIds(), Ids{"3"});

    // Item 2 was removed above, so these calls all name an unknown id.
    for (const auto &f : std::vector<std::function<void()>>{
             [&] { list.GetItem("2"); }, [&] { list.Remove("2"); }, [&] { list.SetKey("2", "x"); },
             [&] { list.SetLabel("2", "x"); }, [&] { list.SetFlag("2", true); },
             [&] { list.SetRetouchPending("2", true); }, [&] { list.SetDetailValue("2", "f", Variant(1)); }})
        EXPECT_EQ(ErrorOf(f), E_INVALIDARG);
}

TEST(ItemsList, GlobalIds)
{
    CItemsList list;
    list.Add(Item("123"));
    EXPECT_EQ(list.GetItem("123").gid, "ICy5YqxZB1uWSwcVLSNLcA");
    EXPECT_EQ(list.FindByGid("ICy5YqxZB1uWSwcVLSNLcA"), "123");

    // Made afresh by the reader, never stored.
    const std::string hex = WrittenList(list);
    // 49 43 79 are the character codes of "ICy", the start of the gid. The list read back still
    // finds the item by the same gid, so the gid has to follow from the stored data.
    EXPECT_EQ(hex.find("49 43 79"), std::string::npos);
    CItemsList back;
    ReadHex(hex, back, [](Archive &ar, auto &l) { ReadItemsList(ar, l); });
    EXPECT_EQ(back.FindByGid("ICy5YqxZB1uWSwcVLSNLcA"), "123");
    back.Remove("123");
    EXPECT_EQ(back.FindByGid("ICy5YqxZB1uWSwcVLSNLcA"), "");
}

TEST(ItemsList, DetailValues)
{
    CItemsList list;
    list.Add(Item("1"));
    list.SetDetailValue("1", "f", Variant(int32_t(7)));
    // This has to be a copy: a reference would show the change made below, and the last check on
    // it would prove nothing.
    const CDetailsValues before = list.GetItem("1").values;
    // An empty variant removes the value instead of storing it.
    list.SetDetailValue("1", "f", Variant());
    EXPECT_FALSE(list.GetItem("1").values.Contains("f"));
    EXPECT_EQ(before.Get("f").lVal, 7); // copies handed out keep their values

    CDetailsValues shared;
    shared.Set("g", Variant(true));
    list.SetDetailValues("1", shared);
    EXPECT_TRUE(list.GetItem("1").values.Contains("g"));
}

TEST(ItemsList, Iteration)
{
    CItemsList list;
    auto none = list.Begin(0);
    EXPECT_FALSE(none.valid);
    EXPECT_EQ(ErrorOf([&] { list.Current(none); }), E_HANDLE);

    list.Add(Item("2"));
    list.Add(Item("1"));
    EXPECT_FALSE(list.Begin(1).valid); // no item has a label
    EXPECT_EQ(ErrorOf([&] { list.Begin(2); }), E_INVALIDARG);

    list.SetLabel("2", "b");
    list.SetLabel("1", "A");
    // Kind 0 follows the order of adding, so 2 comes before 1. Kind 1 follows the labels, so "A"
    // of item 1 comes before "b" of item 2.
    for (const auto &[kind, expected] : {std::pair<int, Ids>{0, {"2", "1"}}, {1, {"1", "2"}}}) {
        Ids walked;
        for (auto it = list.Begin(kind); it.valid; list.Next(it))
            walked.push_back(list.Current(it));
        EXPECT_EQ(walked, expected) << kind;
    }
}

// Every change gives the list a stamp it never showed, and no other list shows; a text value changed
// only in case through SetDetailCase keeps it, and the value is set all the same.
TEST(ItemsList, EveryChangeButACaseChangeGivesANewStamp)
{
    const auto readOne = [](CItemsList &list) {
        ReadHex("00 01 01 00 00 00 00 01 00 01 01 31 00 " + EmptyValues + " " + EmptyDetails, list,
                [](Archive &ar, auto &l) { ReadItemsList(ar, l); });
    };
    const auto readNone = [](CItemsList &list) {
        ReadHex("00 01 00 00 00 00", list, [](Archive &ar, auto &l) { ReadItemsList(ar, l); });
    };
    struct Case {
        const char *what;
        std::function<void(CItemsList &)> change;
        bool newStamp;
    } const cases[] = {
        {"add", [](CItemsList &l) { l.Add(Item("2")); }, true},
        {"remove", [](CItemsList &l) { l.Remove("1"); }, true},
        {"key", [](CItemsList &l) { l.SetKey("1", "K2"); }, true},
        {"label", [](CItemsList &l) { l.SetLabel("1", "Other"); }, true},
        {"flag", [](CItemsList &l) { l.SetFlag("1", true); }, true},
        {"retouch mark", [](CItemsList &l) { l.SetRetouchPending("1", true); }, true},
        {"detail value", [](CItemsList &l) { l.SetDetailValue("1", "f", Variant(CString("SMITH"))); }, true},
        {"detail values", [](CItemsList &l) { l.SetDetailValues("1", CDetailsValues()); }, true},
        {"clear", [](CItemsList &l) { l.Clear(); }, true},
        {"read", readOne, true},
        {"read of no item", readNone, true},
        {"case of a text", [](CItemsList &l) { l.SetDetailCase("1", "f", Variant(CString("SMITH"))); }, false},
    };
    // Shared by all rows. Each row builds a new list with the same contents, so a stamp made from
    // the contents alone would already fail at the first insert of the second row.
    std::set<quint64> seen;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CItemsList list;
        list.Add(Item("1", "Label", "K1"));
        list.SetDetailValue("1", "f", Variant(CString("Smith")));
        const quint64 before = list.Stamp();
        EXPECT_TRUE(seen.insert(before).second) << "another list showed the stamp";
        c.change(list);
        EXPECT_EQ(list.Stamp() != before, c.newStamp);
        if (c.newStamp) {
            EXPECT_TRUE(seen.insert(list.Stamp()).second) << "the stamp was shown before";
        }
    }
    CItemsList list;
    list.Add(Item("1"));
    list.SetDetailValue("1", "f", Variant(CString("Smith")));
    list.SetDetailCase("1", "f", Variant(CString("SMITH")));
    // Wrapped in a CString so that the texts are compared and not the pointers.
    EXPECT_EQ(CString(list.GetItem("1").values.Get("f").bstrVal), CString("SMITH"));
}
