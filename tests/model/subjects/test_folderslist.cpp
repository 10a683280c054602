/*
 * Checks which stored version the folder list writer picks, how the list's indexes and orders
 * answer, and how a folder filter becomes a name. Folders are built by a small helper, added to a
 * list, written as hex text and read back into a fresh list. Unknown ids and an unknown iteration
 * kind surface as CMyException.
 */
#include "model/subjects/folderslist.h"
#include "foundation/errors/myexception.h"
#include "tests/model/recordtesting.h"

#include <gtest/gtest.h>

namespace {

using Ids = std::vector<CString>;

CFoldersList::FOLDER Folder(const char *id, const char *name, const char *key = "", const char *tags = "")
{
    CFoldersList::FOLDER folder;
    folder.id = id;
    folder.name = name;
    folder.key = key;
    folder.tags = tags;
    return folder;
}

} // namespace

TEST(FoldersList, WriterChoosesTheLowestVersion)
{
    // Version 1 has no room for key and tags. Once either is filled, the writer uses version 2 and
    // appends both, so the empty one still takes a length byte: key "K" gives 01 4B 00, tags "t"
    // give 00 01 74.
    const std::string head = "00 01 01 00 00 00 ";
    const std::string common = " 00 01 01 35 02 35 41 " + EmptyValues + " " + EmptyDetails; // id 5, name "5A"
    struct Case {
        CFoldersList::FOLDER folder;
        std::string hex;
    } cases[] = {
        {Folder("5", "5A"), head + "00 01" + common},
        {Folder("5", "5A", "K"), head + "00 02" + common + " 01 4B 00"},
        {Folder("5", "5A", "", "t"), head + "00 02" + common + " 00 01 74"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases));
        CFoldersList list;
        CFoldersList::FOLDER folder = c.folder;
        folder.excludeOnline = 1; // not stored
        list.Add(folder);
        EXPECT_EQ(Written([&](Archive &ar) { WriteFolders(ar, list); }), c.hex);

        CFoldersList back;
        ReadHex(c.hex, back, [](Archive &ar, auto &l) { ReadFolders(ar, l); });
        const CFoldersList::FOLDER &read = back.GetFolder("5");
        EXPECT_EQ(read.name, "5A");
        EXPECT_EQ(read.key, c.folder.key);
        EXPECT_EQ(read.tags, c.folder.tags);
        EXPECT_EQ(read.excludeOnline, 0);
        EXPECT_TRUE(read.gid.empty());
    }
}

TEST(FoldersList, IndexesAndOrders)
{
    CFoldersList list;
    list.Add(Folder("3", "Blue", "b"));
    list.Add(Folder("1", "Red"));
    list.Add(Folder("2", "Blue"));
    Ids byName;
    for (auto it = list.Begin(1); it.valid; list.Next(it))
        byName.push_back(list.Current(it));
    EXPECT_EQ(byName, (Ids{"3", "2", "1"})); // equal names in adding order
    EXPECT_THROW(list.Begin(2), CMyException);
    // Keys match without regard to case: "b" was stored and "B" finds it.
    EXPECT_EQ(list.FindByKey("B"), "3");
    list.Remove("3");
    EXPECT_EQ(list.FindByKey("b"), "");
    EXPECT_TRUE(list.IdMapContains("2"));
    EXPECT_THROW(list.GetFolder("3"), CMyException);
    EXPECT_THROW(list.Remove("3"), CMyException);
}

TEST(FoldersList, FilterNames)
{
    // Bit 4 gives the I/Folder part, as 0x17 against 0x13 shows, and 0x100 adds " *" at the end,
    // even to an empty name. All of 0xFF together collapses into -Everything, while 8 alone gives
    // no text.
    const std::pair<DWORD, const char *> cases[] = {
        {0x1FF, "-Everything *"},
        {0xFF, "-Everything"},
        {0x13, "-I/Subject -I/Family -Images"},
        {0x104, "-I/Folder *"},
        {0x17, "-I/Subject -I/Family -I/Folder -Images"},
        {8, ""},
        {0x100, " *"},
    };
    for (const auto &[filter, name] : cases)
        EXPECT_EQ(GetFolderFilterName(filter), name) << std::hex << filter;
}
