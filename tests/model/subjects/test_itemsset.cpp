/*
 * Checks how an items set is stored, read and searched by label. The stored form is a schema word
 * followed by seven parts, each with its own schema word and count, and in version 2 a number at
 * the end. Tests write sets and compare the bytes, or read bytes and compare the members. Reading
 * adds to the set it is given, so tests that need a clean result start from a new one.
 */
#include "model/subjects/itemsset.h"
#include "tests/foundation/archivetesting.h"

#include <gtest/gtest.h>

namespace {

// A stored part without entries: schema word 1 and a count of 0.
const std::string EmptyPart = "00 01 00 00 00 00";

CItemsSet ReadHex(const std::string &hex)
{
    QByteArray bytes = Bytes(hex);
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    CItemsSet set;
    ReadItemsSet(ar, set);
    EXPECT_EQ(ar.GetPosition(), ar.GetSize()) << hex;
    return set;
}

} // namespace

TEST(ItemsSet, StoredForms)
{
    // Built with true, the set has one entry with an empty id in its first stored part, seen in
    // the third row as 00 01 01 00 00 00 00 01 00.
    CItemsSet full(true);
    full.excludedSubjects = {"7"};
    full.firstIds = {"10", "9"};
    full.flag = true;
    full.number = 5;
    full.SetLabel("7", "Ab");
    CItemsSet flagged;
    flagged.flag = true;

    struct Case {
        // Refers to the sets above. The temporary in the first row lives as long as the array,
        // because brace initialization of an aggregate extends its life.
        const CItemsSet &set;
        std::string hex;
    } cases[] = {
        {CItemsSet(), "00 01 " + EmptyPart + " " + EmptyPart + " " + EmptyPart + " " + EmptyPart + " " + EmptyPart +
                          " " + EmptyPart + " " + EmptyPart},
        {flagged, "10 01 " + EmptyPart + " " + EmptyPart + " " + EmptyPart + " " + EmptyPart + " " + EmptyPart + " " +
                      EmptyPart + " " + EmptyPart},
        {full, "10 02 00 01 01 00 00 00 00 01 00 " + EmptyPart + " " + EmptyPart +
                   " 00 01 01 00 00 00 00 01 01 37"                 // excluded subjects
                   " 00 01 02 00 00 00 00 01 01 39 00 01 02 31 30 " // first ids in id order
                   + EmptyPart +                                    // second ids
                   " 00 01 01 00 00 00 00 01 01 37 02 41 62"        // labels
                   " 05 00"},
    };
    // The flag shows as 10 in the high byte of the schema word and needs no newer version. A
    // number other than 0 calls for version 2 and follows the parts in two bytes, 05 00 for 5.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases));
        EXPECT_EQ(Written([&](Archive &ar) { WriteItemsSet(ar, c.set); }), c.hex);
        const CItemsSet back = ReadHex(c.hex);
        EXPECT_EQ(back.includedFolders, c.set.includedFolders);
        EXPECT_EQ(back.excludedSubjects, c.set.excludedSubjects);
        EXPECT_EQ(back.firstIds, c.set.firstIds);
        EXPECT_EQ(back.GetLabels(), c.set.GetLabels());
        EXPECT_EQ(back.flag, c.set.flag);
        EXPECT_EQ(back.number, c.set.number);
    }
}

TEST(ItemsSet, NumberZeroIsWrittenAsVersionOne)
{
    std::string parts;
    for (int i = 0; i < 7; ++i)
        parts += " " + EmptyPart;
    // Version 2 with the number 0 can be read, but writing it again drops the two number bytes and
    // goes back to version 1.
    const CItemsSet set = ReadHex("00 02" + parts + " 00 00");
    EXPECT_EQ(Written([&](Archive &ar) { WriteItemsSet(ar, set); }), "00 01" + parts);
}

TEST(ItemsSet, ReaderAddsToTheSet)
{
    CItemsSet set;
    set.includedSubjects = {"1"};
    set.secondIds = {"5"};
    set.SetLabel("1", "x");
    // The second part brings subject 2 and the sixth brings second id 6. The last part, the
    // labels, is empty and leaves the label "x" in place.
    QByteArray bytes = Bytes("00 01 " + EmptyPart + " 00 01 01 00 00 00 00 01 01 32 " + EmptyPart + " " + EmptyPart +
                             " " + EmptyPart + " 00 01 01 00 00 00 00 01 01 36 " + EmptyPart);
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    ReadItemsSet(ar, set);
    EXPECT_EQ(set.includedSubjects, (std::vector<CString>{"1", "2"}));
    EXPECT_EQ(set.secondIds, (CIdSet{"5", "6"}));
    EXPECT_EQ(set.GetLabel("1"), "x");
}

TEST(ItemsSet, BrokenForms)
{
    struct Case {
        std::string hex;
        bool badSchema;
    } cases[] = {
        {"00 03", true},
        {"00 01 00 02 00 00 00 00", true}, // a part of version 2
        {"00 01 00 01 01 00", false},      // count cut short
    };
    for (const Case &c : cases) {
        QByteArray bytes = Bytes(c.hex);
        ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
        CItemsSet set;
        if (c.badSchema)
            EXPECT_THROW(ReadItemsSet(ar, set), Archive::BadSchema) << c.hex;
        else
            EXPECT_THROW(ReadItemsSet(ar, set), Archive::EndOfFile) << c.hex;
    }
}

TEST(ItemsSet, LabelsByText)
{
    CItemsSet set;
    set.SetLabel("1", "Front");
    set.SetLabel("2", "FRONT");
    set.SetLabel("3", "back");
    EXPECT_EQ(set.FindByLabel("front"), (CIdSet{"1", "2"}));

    set.SetLabel("2", "back"); // moves between labels
    EXPECT_EQ(set.FindByLabel("front"), (CIdSet{"1"}));
    EXPECT_EQ(set.FindByLabel("Back"), (CIdSet{"2", "3"}));

    set.SetLabel("3", ""); // taken away from both maps
    EXPECT_EQ(set.FindByLabel("back"), (CIdSet{"2"}));
    EXPECT_EQ(set.GetLabel("3"), "");
    // Items 1 and 2 are left: an empty label removes the entry of item 3 instead of storing an
    // empty text.
    EXPECT_EQ(set.GetLabels().size(), 2u);
}
