#include "detailstesting.h"
#include "tests/foundation/archivetesting.h"

#include <gtest/gtest.h>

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
    other.Set("a", Variant());
    values.SetAll(other);
    EXPECT_FALSE(values.Contains("a"));
    EXPECT_EQ(Variant(values.Get("b")), Variant(CString("new")));
    values.SetAll(values);
    EXPECT_EQ(values.GetCount(), 1);
}

TEST(DetailsValues, StoredFormInIdOrder)
{
    CDetailsValues values;
    values.Set("10", Variant());
    values.Set("2", Variant());
    ArchiveMemory ar(4000);
    WriteDetailsValues(ar, values);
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
    EXPECT_EQ(values.GetCount(), 1);
    EXPECT_TRUE(values.Contains("2"));
}
