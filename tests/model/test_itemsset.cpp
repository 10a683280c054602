/*
 * Checks CItemsSet and its stored form: the labels, the exact bytes, and what reading does with a
 * set that is already filled or a version it does not know. sample fills a set with folders,
 * subjects, id sets, labels and the flag, and expectSame compares two sets field by field, so that
 * a round trip shows which field was lost.
 */
#include "model/itemsset.h"
#include "tests/foundation/archivetesting.h"

#include <gtest/gtest.h>

namespace {

CItemsSet sample()
{
    CItemsSet set(true);
    // The constructor argument has already put one empty id in the list, so this makes it {"",
    // "F2"}.
    set.IncludedFolders.push_back("F2");
    set.IncludedSubjects = {"S2", "S1"};
    set.ExcludedFolders = {"F9"};
    set.ExcludedSubjects = {"S3"};
    set.FirstIdSet = {"A", "10", "9"};
    set.SecondIdSet = {"S1"};
    set.SetLabel("S1", "Teacher");
    set.SetLabel("S2", "teacher");
    set.Flag = true;
    return set;
}

void expectSame(const CItemsSet &a, const CItemsSet &b)
{
    EXPECT_EQ(a.IncludedFolders, b.IncludedFolders);
    EXPECT_EQ(a.IncludedSubjects, b.IncludedSubjects);
    EXPECT_EQ(a.ExcludedFolders, b.ExcludedFolders);
    EXPECT_EQ(a.ExcludedSubjects, b.ExcludedSubjects);
    EXPECT_EQ(a.FirstIdSet, b.FirstIdSet);
    EXPECT_EQ(a.SecondIdSet, b.SecondIdSet);
    EXPECT_EQ(a.GetLabels(), b.GetLabels());
    EXPECT_EQ(a.Flag, b.Flag);
    EXPECT_EQ(a.Number, b.Number);
}

TEST(ItemsSet, AllFoldersIsOneEmptyId)
{
    EXPECT_EQ(CItemsSet(true).IncludedFolders, std::vector<CString>{CString()});
    EXPECT_TRUE(CItemsSet().IncludedFolders.empty());
}

TEST(ItemsSet, LabelsAreFoundWithoutRegardToCaseAndAnEmptyLabelRemovesOne)
{
    CItemsSet set = sample();
    // Both labels match although they are spelt "Teacher" and "teacher".
    EXPECT_EQ(set.FindByLabel("TEACHER"), (IdSet{"S1", "S2"}));
    set.SetLabel("S1", "Head");
    EXPECT_EQ(set.FindByLabel("teacher"), IdSet{"S2"});
    EXPECT_EQ(set.FindByLabel("head"), IdSet{"S1"});
    set.SetLabel("S2", "");
    EXPECT_TRUE(set.FindByLabel("teacher").empty());
    EXPECT_EQ(set.GetLabel("S2"), "");
    EXPECT_EQ(set.GetLabels().size(), 1u);
}

TEST(ItemsSet, TheFlagIsInTheSchemaWordAndTheNumberNeedsVersion2)
{
    CItemsSet set;
    // The set's own word 0x0100, low byte first, is followed by seven empty containers, each as a
    // version word 00 01 and a four-byte count of zero.
    EXPECT_EQ(Written([&](Archive &ar) { WriteItemsSet(ar, set); }),
              "00 01 00 01 00 00 00 00 00 01 00 00 00 00 00 01 00 00 00 00 00 01 00 00 00 00 "
              "00 01 00 00 00 00 00 01 00 00 00 00 00 01 00 00 00 00");
    set.Flag = true;
    EXPECT_EQ(Written([&](Archive &ar) { WriteItemsSet(ar, set); }).substr(0, 5), "10 01");
    // A number other than zero raises the high byte of the word to 2 while the flag keeps the low
    // byte at 0x10, and the number itself comes last, low byte first.
    set.Number = 0x1234;
    const std::string hex = Written([&](Archive &ar) { WriteItemsSet(ar, set); });
    EXPECT_EQ(hex.substr(0, 5), "10 02");
    EXPECT_EQ(hex.substr(hex.size() - 5), "34 12");
}

TEST(ItemsSet, RoundTripsAndWritesVersion1AgainWhenTheNumberIsZero)
{
    CItemsSet set = sample();
    set.Number = 5;
    ArchiveMemory ar(4000);
    WriteItemsSet(ar, set);
    // Writing left the position at the end, so reading has to start from the beginning again.
    ar.Seek(0, STREAM_SEEK_SET);
    CItemsSet read;
    ReadItemsSet(ar, read);
    EXPECT_EQ(ar.GetPosition(), ar.GetSize());
    expectSame(read, set);
    EXPECT_EQ(read.FindByLabel("teacher"), (IdSet{"S1", "S2"}));
    read.Number = 0;
    EXPECT_EQ(Written([&](Archive &a) { WriteItemsSet(a, read); }).substr(0, 5), "10 01");
}

TEST(ItemsSet, ReadingAddsToTheSet)
{
    CItemsSet stored;
    stored.IncludedSubjects = {"S9"};
    ArchiveMemory ar(4000);
    WriteItemsSet(ar, stored);
    ar.Seek(0, STREAM_SEEK_SET);
    CItemsSet read;
    // Read entries go behind those already there, so a caller that wants just the stored set must
    // read into an empty one.
    read.IncludedSubjects = {"S1"};
    ReadItemsSet(ar, read);
    EXPECT_EQ(read.IncludedSubjects, (std::vector<CString>{"S1", "S9"}));
}

TEST(ItemsSet, UnknownVersionsFail)
{
    // The first row has an unknown version of the set, the second a good set whose first container
    // has an unknown one. Both end right after that word, so it must be refused before anything
    // more is read.
    for (const char *hex : {"00 03", "00 01 00 02"}) {
        QByteArray bytes = Bytes(hex);
        ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
        CItemsSet set;
        EXPECT_THROW(ReadItemsSet(ar, set), Archive::BadSchema) << hex;
    }
}

} // namespace
