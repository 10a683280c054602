/*
 * Pins down the stored form of the sort settings and the rules for the keys they hold. Settings
 * are written into an in-memory archive and compared as hex text, and hex text is read back into
 * an existing object, whose earlier contents matter because reading leaves part of them alone.
 * Damaged input has to end in an archive exception. The last two tests need no archive: they cover
 * the additional key type of the queue sort and the values a key may take when it is loaded.
 */
#include "model/objectssort.h"
#include "tests/foundation/archivetesting.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Reads into the caller's object instead of returning a new one, so a test can set values first
// and see which of them survive.
void ReadHex(const std::string &hex, CObjectsSort &sort)
{
    QByteArray bytes = Bytes(hex);
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    ReadObjectsSort(ar, sort);
}

// Eleven bytes come first: version, flag, a four-byte number and four reserved bytes. Four keys of
// six bytes follow, each a version and a four-byte type, which gives 11 + 4 * 6 = 35.
const std::string DefaultBytes = "00 01 01 00 00 00 00 00 00 00 00"
                                 " 00 01 00 00 00 00 00 01 00 00 00 00 00 01 00 00 00 00 00 01 00 00 00 00";

} // namespace

TEST(ObjectsSort, DefaultIsStoredIn35Bytes)
{
    for (const std::shared_ptr<CObjectsSort> &sort : {std::shared_ptr<CObjectsSort>(std::make_shared<CObjectsSort>()),
                                                      std::shared_ptr<CObjectsSort>(std::make_shared<CItemsSort>()),
                                                      std::shared_ptr<CObjectsSort>(std::make_shared<CFamiliesSort>()),
                                                      std::shared_ptr<CObjectsSort>(std::make_shared<CQueueSort>())}) {
        ArchiveMemory ar(4000);
        WriteObjectsSort(ar, *sort);
        EXPECT_EQ(ar.GetSize(), 35u);
        EXPECT_EQ(Hex(ar), DefaultBytes);
    }
}

TEST(ObjectsSort, KeyWithAFieldStoresFieldAndDirection)
{
    CItemsSort sort;
    sort.flag = false;
    sort.number = 0x01020304;
    sort.keys[0] = {1, 1, "Lastname", false};
    sort.keys[3] = {256, 0, "{order}", true};
    // Numbers are stored low byte first, so 0x01020304 becomes 04 03 02 01 and type 256 becomes 00
    // 01 00 00. A key with a field goes on after its type with a length byte, the text and the
    // direction; the two keys of type 0 end after the type.
    const std::string expected = "00 01 00 04 03 02 01 00 00 00 00"
                                 " 00 01 01 00 00 00 08 4C 61 73 74 6E 61 6D 65 00"
                                 " 00 01 00 00 00 00 00 01 00 00 00 00"
                                 " 00 01 00 01 00 00 07 7B 6F 72 64 65 72 7D 01";
    EXPECT_EQ(Written([&](Archive &ar) { WriteObjectsSort(ar, sort); }), expected);

    CItemsSort read;
    ReadHex(expected, read);
    sort.keys[0].By = 0; // not stored
    EXPECT_EQ(read, sort);
}

TEST(ObjectsSort, ReadingKeepsWhatIsNotStored)
{
    CObjectsSort sort;
    // None of these values is in the bytes below. Keys of type 0 and -1 have no field or direction
    // there, so the third key loses its type but keeps the rest.
    sort.keys[1].By = 1;
    sort.keys[2] = {1, 1, "Grade", false};
    // The reserved word is ignored; the third key is stored with type 0, the second with type -1.
    ReadHex("00 01 01 07 00 00 00 FF FF FF FF"
            " 00 01 00 00 00 00 00 01 FF FF FF FF 00 01 00 00 00 00 00 01 00 00 00 00",
            sort);
    EXPECT_EQ(sort.number, 7);
    EXPECT_EQ(sort.keys[1].Type, -1);
    EXPECT_EQ(sort.keys[1].By, 1);
    EXPECT_EQ(sort.keys[2].Type, 0);
    EXPECT_EQ(sort.keys[2].By, 1);
    EXPECT_EQ(sort.keys[2].Field, "Grade");
    EXPECT_FALSE(sort.keys[2].Ascending);
}

TEST(ObjectsSort, ReadFailures)
{
    CObjectsSort sort;
    try {
        // The second byte is the major version, and 2 is refused. A try block is used because the
        // message is examined too.
        ReadHex("00 02", sort);
        ADD_FAILURE() << "no exception";
    } catch (const Archive::BadSchema &e) {
        EXPECT_NE(std::string(e.what()).find("objectssort.cpp("), std::string::npos) << e.what();
    }
    // The settings themselves are valid here, but the first key has major version 3.
    EXPECT_THROW(ReadHex("00 01 01 00 00 00 00 00 00 00 00 00 03", sort), Archive::BadSchema);
    // Three characters are one byte with its space, so the last key's type is one byte short.
    EXPECT_THROW(ReadHex(DefaultBytes.substr(0, DefaultBytes.size() - 3), sort), Archive::EndOfFile);
    // The length byte promises five characters and one follows.
    EXPECT_THROW(ReadHex("00 01 01 00 00 00 00 00 00 00 00 00 01 01 00 00 00 05 41", sort), Archive::EndOfFile);
}

TEST(ObjectsSort, Equality)
{
    CObjectsSort a;
    EXPECT_EQ(a, a);
    CObjectsSort b = a;
    // The selector takes part in the comparison although it is not stored.
    b.keys[3].By = 1;
    EXPECT_NE(a, b);
    b = a;
    b.keys[0].Field = "x";
    EXPECT_NE(a, b);
    // Now the fields differ only in case, "X" against "x", which still counts as different.
    a.keys[0].Field = "X";
    EXPECT_NE(a, b);
    b.Reset();
    EXPECT_EQ(b, CObjectsSort());
}

TEST(QueueSort, OwnKeyType)
{
    CQueueSort queue;
    // Asked through the base, so the answers have to come from the derived object.
    const CObjectsSort &sort = queue;
    EXPECT_EQ(sort.GetExtraTypeCount(), 1);
    EXPECT_EQ(sort.GetExtraTypeName(), "Pack");
    EXPECT_EQ(sort.GetExtraFieldCount(), 10);
    EXPECT_EQ(sort.GetExtraFieldName(0), "[description]");
    EXPECT_EQ(sort.GetExtraFieldName(4), "[added order]");
    EXPECT_EQ(sort.GetExtraFieldName(9), "[order-source]");
    EXPECT_EQ(sort.GetExtraFieldToken(4), "{time}");
    EXPECT_EQ(sort.GetExtraFieldToken(8), "{delivery-code}");
    // With ten fields the valid indexes are 0 to 9; one outside them gives an empty string.
    EXPECT_EQ(sort.GetExtraFieldToken(10), "");
    EXPECT_EQ(sort.GetExtraFieldToken(-1), "");

    const CFamiliesSort families;
    EXPECT_EQ(families.GetExtraTypeCount(), 0);
    EXPECT_EQ(families.GetExtraTypeName(), "");
    EXPECT_EQ(families.GetExtraFieldToken(0), "");
}

TEST(QueueSort, LoadedKeysKeepOnlyKnownTypesAndSelectors)
{
    // Types 0, 1, 2 and the queue's own 256 are kept and others become 0. The selector is judged
    // separately: 0 and 1 are kept, while 2 and -1 become 0.
    struct Case {
        LONG type, by;
        LONG typeKept, byKept;
    } cases[] = {
        {0, 0, 0, 0},   {1, 1, 1, 1},     {2, 0, 2, 0},   {3, 0, 0, 0},       {-1, 2, 0, 0},
        {255, 0, 0, 0}, {256, 1, 256, 1}, {257, 0, 0, 0}, {100000, -1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", by " << c.by);
        CQueueSort sort;
        sort.LoadKey(1, c.type, c.by, "{order}", false);
        EXPECT_EQ(sort.keys[1].Type, c.typeKept) << c.type;
        EXPECT_EQ(sort.keys[1].By, c.byKept) << c.by;
        // Field and direction are kept even where the type was replaced.
        EXPECT_EQ(sort.keys[1].Field, "{order}");
        EXPECT_FALSE(sort.keys[1].Ascending);
    }
    // Without own types, 256 is unknown.
    CItemsSort items;
    items.LoadKey(0, 256, 0, "", true);
    EXPECT_EQ(items.keys[0].Type, 0);
}
