/*
 * Checks the links between items and folders, where a link can carry a text. Links are set,
 * queried from both sides, and removed singly, by item or by folder. The last test pins the stored
 * bytes and shows that reading replaces the links already there. Items come back in id order, but
 * the folders of an item in the order of relating.
 */
#include "model/subjects/itemrelationships.h"
#include "foundation/errors/myexception.h"
#include "tests/foundation/archivetesting.h"

#include <gtest/gtest.h>

namespace {

using Ids = std::vector<CString>;

} // namespace

TEST(ItemRelationships, SetKeepsOrReplacesTheText)
{
    CItemRelationships r;
    r.Set("1", "F", CString("teacher"));
    r.Set("1", "F"); // exists, no text: nothing changes
    EXPECT_EQ(r.Get("1", "F"), "teacher");
    r.Set("1", "F", CString("coach"));
    EXPECT_EQ(r.Get("1", "F"), "coach");
    EXPECT_EQ(r.GetFolders("1"), Ids{"F"}); // still one relationship
    r.Set("2", "F");
    EXPECT_EQ(r.Get("2", "F"), "");
    EXPECT_EQ(r.GetAllItems(), (Ids{"1", "2"}));
}

TEST(ItemRelationships, Queries)
{
    CItemRelationships r;
    r.Set("10", "B");
    r.Set("9", "B");
    r.Set("10", "A");
    r.Set("7", "A");
    EXPECT_EQ(r.GetItems("B"), (Ids{"9", "10"}));
    EXPECT_EQ(r.GetItems("C"), Ids{});
    EXPECT_EQ(r.GetFolders("10"), (Ids{"B", "A"})); // order of relating
    // One entry per link: item 10 is in both folders and is listed twice.
    EXPECT_EQ(r.GetAllItems(), (Ids{"7", "9", "10", "10"}));
    EXPECT_TRUE(r.Contains("7", "A"));
    EXPECT_FALSE(r.Contains("7", "B"));
    // Folder B exists without item 7, while folder C doesn't exist at all; both cases give the
    // same error code.
    for (const auto &[item, folder] : {std::pair<CString, CString>{"7", "B"}, {"7", "C"}}) {
        try {
            r.Get(item, folder);
            ADD_FAILURE() << "no error";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_INVALIDARG);
        }
    }
}

TEST(ItemRelationships, Removing)
{
    CItemRelationships r;
    r.Set("1", "A");
    r.Set("2", "A");
    r.Set("1", "B");
    r.Remove("3", "A"); // missing: nothing changes
    r.Remove("1", "C");
    EXPECT_EQ(r.GetAllItems(), (Ids{"1", "1", "2"}));

    r.RemoveItem("1");
    EXPECT_EQ(r.GetAllItems(), Ids{"2"});
    EXPECT_EQ(r.GetItems("B"), Ids{});
    r.RemoveFolder("A");
    EXPECT_EQ(r.GetAllItems(), Ids{});
    EXPECT_FALSE(r.IsEmpty()); // the folders keep their empty entries
    r.Clear();
    EXPECT_TRUE(r.IsEmpty());
}

TEST(ItemRelationships, StoredForm)
{
    CItemRelationships r;
    r.Set("2", "F", CString("x"));
    r.Set("10", "F");
    r.Set("2", "E", CString("y"));
    // Folder E is written before F although F was related first, and within F item 2 comes before
    // 10. Item 10 has no text and ends with a zero length byte.
    const std::string hex = "00 01 02 00 00 00"
                            " 00 01 01 45 01 00 00 00 00 01 01 32 01 79"                    // E: 2 "y"
                            " 00 01 01 46 02 00 00 00 00 01 01 32 01 78 00 01 02 31 30 00"; // F: 2 "x", 10 ""
    EXPECT_EQ(Written([&](Archive &ar) { WriteItemRelationships(ar, r); }), hex);

    QByteArray bytes = Bytes(hex);
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    CItemRelationships back;
    // Filled beforehand to show that reading drops the old links.
    back.Set("old", "G");
    ReadItemRelationships(ar, back);
    EXPECT_EQ(back.GetAllItems(), (Ids{"2", "2", "10"}));
    EXPECT_EQ(back.Get("2", "E"), "y");
    EXPECT_EQ(back.Get("2", "F"), "x");
    EXPECT_FALSE(back.Contains("old", "G"));

    QByteArray bad = Bytes("00 02 00 00 00 00");
    ArchiveMemory badAr(bad.data(), ULONG(bad.size()));
    EXPECT_THROW(ReadItemRelationships(badAr, back), Archive::BadSchema);
    // Ends after two of the four bytes of the item count of folder E.
    QByteArray cut = Bytes("00 01 01 00 00 00 00 01 01 45 01 00");
    ArchiveMemory cutAr(cut.data(), ULONG(cut.size()));
    EXPECT_THROW(ReadItemRelationships(cutAr, back), Archive::EndOfFile);
}
