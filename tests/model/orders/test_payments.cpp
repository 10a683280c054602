/*
 * Tests paid states and comments held by id. A state is stored just where it differs from the
 * assumed one, so most lookups can fall back to that single flag. The exact bytes written show
 * which entries exist, which the getters cannot.
 */
#include "model/orders/payments.h"
#include "tests/foundation/archivetesting.h"

#include <gtest/gtest.h>

namespace {

TEST(Payments, OnlyStatesThatDifferFromTheAssumedOneAreHeld)
{
    CPayments payments;
    EXPECT_TRUE(payments.GetAssumedPaid());
    payments.SetPaid("7", true);
    EXPECT_TRUE(payments.GetPaid("7"));
    // The schema word 00 01, the assumed state 01, then two zero counts, for states and comments.
    // Paid equals the assumed state, so "7" makes no entry.
    EXPECT_EQ(Written([&](Archive &ar) { WritePayments(ar, payments); }), "00 01 01 00 00 00 00 00 00 00 00");
    payments.SetPaid("7", false);
    EXPECT_FALSE(payments.GetPaid("7"));
    EXPECT_EQ(Written([&](Archive &ar) { WritePayments(ar, payments); }),
              "00 01 01 01 00 00 00 00 01 01 37 00 00 00 00 00");
    // Going back to the assumed state removes the entry; the bytes match the first record again.
    payments.SetPaid("7", true);
    EXPECT_EQ(Written([&](Archive &ar) { WritePayments(ar, payments); }), "00 01 01 00 00 00 00 00 00 00 00");
}

TEST(Payments, ChangingTheAssumedStateKeepsTheEntries)
{
    CPayments payments;
    payments.SetPaid("A", false);
    payments.SetAssumedPaid(false);
    EXPECT_FALSE(payments.GetPaid("A"));
    // B has no entry and follows the new assumption.
    EXPECT_FALSE(payments.GetPaid("B"));
    payments.SetPaid("B", true);
    EXPECT_TRUE(payments.GetPaid("B"));
}

TEST(Payments, ObjectsWithTheSameIdShareStateAndComment)
{
    CPayments payments;
    payments.SetComment("12", "cash");
    payments.SetPaid("12", false);
    EXPECT_EQ(payments.GetComment("12"), "cash");
    EXPECT_FALSE(payments.GetPaid("12"));
    payments.SetComment("12", "");
    EXPECT_EQ(payments.GetComment("12"), "");
    payments.SetComment("13", "");
    // One state entry: id word 00 01, length 02, "12" as 31 32, state 00. The comment count is 0,
    // so an empty comment removes or skips its entry.
    EXPECT_EQ(Written([&](Archive &ar) { WritePayments(ar, payments); }),
              "00 01 01 01 00 00 00 00 01 02 31 32 00 00 00 00 00");
}

TEST(Payments, ClearAssumesNotPaid)
{
    CPayments payments;
    payments.SetPaid("1", false);
    payments.Clear();
    // A new object assumes paid, a cleared one does not.
    EXPECT_FALSE(payments.GetAssumedPaid());
    EXPECT_FALSE(payments.GetPaid("1"));
    EXPECT_FALSE(payments.GetPaid("2"));
}

TEST(Payments, StoredEntriesAndCommentsRoundTripInIdOrder)
{
    CPayments payments;
    payments.SetPaid("A", false);
    payments.SetPaid("10", false);
    payments.SetPaid("9", false);
    payments.SetComment("B", "later");
    payments.SetComment("2", "sooner");
    ArchiveMemory ar(4000);
    WritePayments(ar, payments);
    const std::string hex = Hex(ar);
    // Order keys sort the other way round, with "10" before "9".
    EXPECT_LT(hex.find("39"), hex.find("31 30")); // "9" before "10"
    ar.Seek(0, STREAM_SEEK_SET);
    CPayments read;
    // Reading must drop this entry, so Z is paid again.
    read.SetPaid("Z", false);
    ReadPayments(ar, read);
    EXPECT_TRUE(read.GetAssumedPaid());
    EXPECT_FALSE(read.GetPaid("A"));
    EXPECT_FALSE(read.GetPaid("9"));
    EXPECT_TRUE(read.GetPaid("Z"));
    EXPECT_EQ(read.GetComment("2"), "sooner");
    EXPECT_EQ(read.GetComment("B"), "later");
    EXPECT_EQ(Written([&](Archive &a) { WritePayments(a, read); }), hex);
}

TEST(Payments, AWrongSchemaOrAShortRecordFails)
{
    QByteArray wrong = Bytes("00 02 01");
    ArchiveMemory ar(wrong.data(), ULONG(wrong.size()));
    CPayments payments;
    EXPECT_THROW(ReadPayments(ar, payments), Archive::BadSchema);
    // Two entries are announced, but the bytes end after the first.
    QByteArray cut = Bytes("00 01 00 02 00 00 00 00 01 01 37 00");
    ArchiveMemory shortAr(cut.data(), ULONG(cut.size()));
    EXPECT_THROW(ReadPayments(shortAr, payments), Archive::EndOfFile);
    // The assumed state was read before the failure and stays.
    EXPECT_FALSE(payments.GetAssumedPaid());
    EXPECT_FALSE(payments.GetPaid("7"));
}

} // namespace
