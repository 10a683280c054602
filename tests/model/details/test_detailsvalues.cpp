/*
 * Tests the set of values a details object holds, keyed by field id and kept in id order. Copies
 * share their data until one of them is changed, and setting an empty value either makes or
 * removes an entry, depending on whether the id is there. The stored form is a version, a count
 * and the entries in id order, and reading replaces what the set held before.
 */
#include "detailstesting.h"
#include "tests/foundation/archivetesting.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

// An empty value set for an absent id makes an entry, but set for a present one removes it. Get
// answers VT_EMPTY in both states, so only Contains tells an empty entry from none.
TEST(DetailsValues, EmptyValuesMakeOrRemoveEntries)
{
    CDetailsValues values;
    values.Set("a", Variant());
    EXPECT_TRUE(values.Contains("a"));
    EXPECT_EQ(values.Get("a").vt, VT_EMPTY);
    values.Set("b", Variant(int32_t(5)));
    values.Set("b", Variant());
    EXPECT_FALSE(values.Contains("b"));
    EXPECT_EQ(values.Get("b").vt, VT_EMPTY);
    values.Remove("a");
    EXPECT_TRUE(values.IsEmpty());
}

TEST(DetailsValues, ChangingACopyLeavesTheOriginal)
{
    CDetailsValues original = TextValues({{"a", "one"}, {"b", "two"}});
    // Comparing addresses shows whether data is shared: the copy answers the same VARIANT at
    // first, and the original must still hold it in place after the copy has changed.
    const VARIANT *before = &original.Get("a");
    CDetailsValues copy = original;
    EXPECT_EQ(&copy.Get("a"), before); // shared until changed
    copy.Set("a", Variant(CString("changed")));
    copy.Remove("b");
    const CDetailsValues with = original.With("c", Variant(int32_t(3)));
    EXPECT_EQ(Variant(original.Get("a")), Variant(CString("one")));
    EXPECT_EQ(&original.Get("a"), before);
    EXPECT_TRUE(original.Contains("b"));
    EXPECT_FALSE(original.Contains("c"));
    EXPECT_EQ(Variant(copy.Get("a")), Variant(CString("changed")));
    EXPECT_EQ(with.Get("c").lVal, 3);

    // Reading into a copy gives it new data.
    ArchiveMemory ar(4000);
    WriteDetailsValues(ar, TextValues({{"z", "new"}}));
    ar.Seek(0, STREAM_SEEK_SET);
    CDetailsValues read = original;
    ReadDetailsValues(ar, read);
    EXPECT_FALSE(read.Contains("a"));
    EXPECT_EQ(Variant(original.Get("a")), Variant(CString("one")));
}

TEST(DetailsValues, SetAllSetsEachEntry)
{
    CDetailsValues values = TextValues({{"a", "one"}, {"b", "two"}});
    CDetailsValues other = TextValues({{"b", "new"}});
    // This makes an empty entry, since "a" is not yet in the set. SetAll then hands it on to a set
    // that has "a", where it removes the entry.
    other.Set("a", Variant());
    values.SetAll(other);
    EXPECT_FALSE(values.Contains("a"));
    EXPECT_EQ(Variant(values.Get("b")), Variant(CString("new")));
    // Setting a set from itself must leave it as it is, though source and target are the same
    // data.
    values.SetAll(values);
    EXPECT_EQ(values.GetCount(), 1);
}

// Values are found, and new ones placed, at every place of the id order: before the first entry,
// between two, at the last and after it; an id of another spelling ("07") finds its entry.
TEST(DetailsValues, EveryPlaceOfTheIdOrderIsFound)
{
    // Number ids come first, by value, then the text ids; compared as plain text, "10" would come
    // before "2".
    const char *const ordered[] = {"2", "7", "10", "300", "a", "b1", "c", "zz"};
    const int count = int(std::size(ordered));
    // Each insertion order: ascending, descending, and the odd places before the even ones.
    std::vector<std::vector<int>> orders(3);
    for (int i = 0; i < count; ++i) {
        orders[0].push_back(i);
        orders[1].push_back(count - 1 - i);
    }
    // Gives the places 1, 3, 5, 7, then 0, 2, 4, 6, so the later half is inserted before or
    // between entries already there.
    for (int start : {1, 0})
        for (int i = start; i < count; i += 2)
            orders[2].push_back(i);
    for (const std::vector<int> &order : orders) {
        CDetailsValues values;
        for (int i : order)
            values.Set(ordered[i], Variant(int32_t(i)));
        ASSERT_EQ(values.GetCount(), count);
        int place = 0;
        for (const auto &[id, value] : values) {
            EXPECT_EQ(id, CString(ordered[place]));
            EXPECT_EQ(value.lVal, place);
            ++place;
        }
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(values.Contains(ordered[i])) << ordered[i];
            EXPECT_EQ(values.Get(ordered[i]).lVal, i) << ordered[i];
        }
        // These ids fall before the first entry, between neighbours and after the last, so a
        // search that stops one place off would answer a neighbour's value.
        for (const char *absent : {"1", "8", "299", "301", "", "a0", "b", "b2", "zzz"}) {
            EXPECT_FALSE(values.Contains(absent)) << absent;
            EXPECT_EQ(values.Get(absent).vt, VT_EMPTY) << absent;
        }
        // Ids that read as numbers match by value: "07" is the 7 at place 1 and "+300" the 300 at
        // place 3.
        EXPECT_EQ(values.Get("07").lVal, 1);
        EXPECT_EQ(values.Get("+300").lVal, 3);
        // Another spelling changes the entry it finds rather than adding one.
        values.Set("0010", Variant(int32_t(-10)));
        EXPECT_EQ(values.GetCount(), count);
        EXPECT_EQ(values.Get("10").lVal, -10);
    }
}

TEST(DetailsValues, StoredFormInIdOrder)
{
    CDetailsValues values;
    values.Set("10", Variant());
    values.Set("2", Variant());
    ArchiveMemory ar(4000);
    WriteDetailsValues(ar, values);
    // Version "00 01", then the count in four bytes, low byte first. Each entry has its own
    // version, the id's length and characters, and two zero bytes for the empty value. "2" is
    // stored ahead of "10" although it was set later.
    EXPECT_EQ(Hex(ar), "00 01 02 00 00 00 00 01 01 32 00 00 00 01 02 31 30 00 00");

    ar.Seek(0, STREAM_SEEK_SET);
    CDetailsValues read = TextValues({{"x", "old"}});
    ReadDetailsValues(ar, read);
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_TRUE(read.Contains("2"));
    EXPECT_TRUE(read.Contains("10"));
    EXPECT_FALSE(read.Contains("x"));
}

TEST(DetailsValues, ValuesSurviveTheRoundTrip)
{
    CDetailsValues values = TextValues({{"t", "Ann \u00E9"}});
    values.Set("i", Variant(int32_t(-7)));
    values.Set("r", Variant(2.5));
    ArchiveMemory ar(4000);
    WriteDetailsValues(ar, values);
    ar.Seek(0, STREAM_SEEK_SET);
    CDetailsValues read;
    ReadDetailsValues(ar, read);
    // The count has to be checked too, because the loop looks up only the ids that were written
    // and would miss an extra one.
    ASSERT_EQ(read.GetCount(), 3);
    for (const auto &[id, value] : values)
        EXPECT_EQ(value, read.Get(id)) << id.toUtf8();
}

TEST(DetailsValues, BrokenStoredForms)
{
    QByteArray version = Bytes("00 02 00 00 00 00");
    ArchiveMemory a(version.data(), ULONG(version.size()));
    CDetailsValues values;
    EXPECT_THROW(ReadDetailsValues(a, values), Archive::BadSchema);

    // Two entries stated, one stored: the first stays.
    QByteArray cut = Bytes("00 01 02 00 00 00 00 01 01 32 00 00");
    ArchiveMemory b(cut.data(), ULONG(cut.size()));
    EXPECT_THROW(ReadDetailsValues(b, values), Archive::EndOfFile);
    // A failed read is not undone: the entry read before the data ran out remains, so a caller
    // catching the exception may hold a partly filled set.
    EXPECT_EQ(values.GetCount(), 1);
    EXPECT_TRUE(values.Contains("2"));
}
