/*
 * Checks the table of names for a group picture, made of rows that hold places: its stored bytes,
 * its handling of damaged input, its index limits and its copy behaviour. The stored form is
 * compared as hex text and then read back into a table that already has a row. Broken input is
 * expected to raise an archive exception, and a bad index a CMyException with E_INVALIDARG.
 */
#include "model/groups/groupnames.h"
#include "foundation/errors/myexception.h"
#include "tests/model/recordtesting.h"

#include <gtest/gtest.h>

namespace {

CGroupNames::POSITION Place(LONG type, const char *text, const char *key, const char *prefix = "",
                            const char *suffix = "")
{
    return {type, text, key, prefix, suffix};
}

// S_OK means that nothing was thrown; exceptions of other types pass through and fail the test.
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

TEST(GroupNames, StoredForm)
{
    CGroupNames names;
    const UINT row = names.AddRow("Back", 1);
    // The type decides what is written: a subject place stores its key and drops the text, a text
    // place does the reverse.
    names.AddPosition(row, Place(CGroupNames::POSITION::TypeSubject, "not kept", "12", "Dr"));
    names.AddPosition(row, Place(CGroupNames::POSITION::TypeText, "Ann", "not kept"));
    // Two places exist, so raising the count to 3 adds an empty one at the end.
    names.SetPositionCount(row, 3);
    // Schema words have their version in the second byte, and counts are little-endian 32-bit
    // numbers. The second line is the row: schema, length 4 and "Back", type 1, then 3 places. The
    // prefix raises its place to version 2, while the other places stay at version 1.
    const std::string hex = "00 01 01 00 00 00"
                            " 00 01 04 42 61 63 6B 01 00 00 00 03 00 00 00"
                            " 00 02 02 00 00 00 00 01 02 31 32 02 44 72 00" // subject with a prefix
                            " 00 01 01 00 00 00 03 41 6E 6E"                // typed-in name
                            " 00 01 00 00 00 00";                           // empty place
    EXPECT_EQ(Written([&](Archive &ar) { WriteGroupNames(ar, names); }), hex);

    CGroupNames back;
    // Reading must replace this row, not add to it.
    back.AddRow("old", 0);
    ReadHex(hex, back, ReadGroupNames);
    ASSERT_EQ(back.GetRowCount(), 1u);
    EXPECT_EQ(back.GetRow(0).Description, "Back");
    EXPECT_EQ(back.GetRow(0).Type, 1);
    ASSERT_EQ(back.GetPositionCount(0), 3u);
    EXPECT_EQ(back.GetPosition(0, 0).SubjectKey, "12");
    EXPECT_EQ(back.GetPosition(0, 0).Text, "");
    EXPECT_EQ(back.GetPosition(0, 0).Prefix, "Dr");
    EXPECT_EQ(back.GetPosition(0, 1).Text, "Ann");
    EXPECT_EQ(back.GetPosition(0, 1).SubjectKey, "");
    EXPECT_EQ(back.GetPosition(0, 2).Type, CGroupNames::POSITION::TypeEmpty);

    CGroupNames none;
    ReadHex("00 01 00 00 00 00", none, ReadGroupNames);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(Written([&](Archive &ar) { WriteGroupNames(ar, none); }), "00 01 00 00 00 00");
}

TEST(GroupNames, BrokenForms)
{
    // Rows read before the failure stay. In the third case the row itself is read, and kept,
    // before its place is refused. The FF in the second case is accepted, so the error there comes
    // from the row's version.
    struct Case {
        std::string hex;
        bool badSchema;
        UINT rowsKept;
    } cases[] = {
        {"00 02 00 00 00 00", true, 0},
        {"FF 01 01 00 00 00 00 02", true, 0},                                  // row of version 2
        {"00 01 01 00 00 00 00 01 00 00 00 00 00 01 00 00 00 00 03", true, 1}, // place of version 3
        {"00 01 02 00 00 00 00 01 00 00 00 00 00 00 00 00 00", false, 1},      // second row missing
    };
    for (const Case &c : cases) {
        QByteArray bytes = Bytes(c.hex);
        ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
        CGroupNames names;
        if (c.badSchema)
            EXPECT_THROW(ReadGroupNames(ar, names), Archive::BadSchema) << c.hex;
        else
            EXPECT_THROW(ReadGroupNames(ar, names), Archive::EndOfFile) << c.hex;
        EXPECT_EQ(names.GetRowCount(), c.rowsKept) << c.hex;
    }
}

TEST(GroupNames, Ranges)
{
    CGroupNames names;
    names.AddRow("a", 0);
    names.AddRow("b", 0);
    names.InsertRow(2, "c", 0); // the count appends
    names.InsertRow(0, "z", 0);
    EXPECT_EQ(names.GetRow(0).Description, "z");
    EXPECT_EQ(names.GetRow(3).Description, "c");
    names.SetRowName(1, "A");
    EXPECT_EQ(names.GetRow(1).Description, "A");
    names.AddPosition(1, Place(1, "x", ""));

    // Four rows exist by now, z, A, b and c, and row 1 has one place. Row 4 is therefore past the
    // end, and inserting at 5 is one beyond the last allowed position.
    const std::function<void()> failing[] = {
        [&] { names.InsertRow(5, "d", 0); },  [&] { names.SetPosition(4, 0, {}); },
        [&] { names.SetPosition(1, 1, {}); }, // index equal to the place count
        [&] { names.AddPosition(4, {}); },    [&] { names.SetRowName(4, "x"); },
        [&] { names.GetPosition(0, 0); },     [&] { names.SetPositionCount(4, 1); },
    };
    for (const auto &f : failing) {
        // The distance from the start of the array is the index of the failing call.
        SCOPED_TRACE(testing::Message() << "row " << (&f - failing));
        EXPECT_EQ(ErrorOf(f), E_INVALIDARG);
    }
    EXPECT_EQ(names.GetRowCount(), 4u);
}

TEST(GroupNames, CopiesShareUntilChanged)
{
    CGroupNames names;
    names.AddRow("a", 0);
    CGroupNames copy = names;
    copy.SetRowDescription(0, "b");
    copy.AddRow("c", 0);
    EXPECT_EQ(names.GetRow(0).Description, "a");
    EXPECT_EQ(names.GetRowCount(), 1u);
    // After the assignment both share the same rows again, so clearing the copy must still leave
    // two rows here.
    names = copy; // handed back
    EXPECT_EQ(names.GetRow(0).Description, "b");
    copy.Clear();
    EXPECT_EQ(names.GetRowCount(), 2u);
}
