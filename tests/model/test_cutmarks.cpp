/*
 * Checks unit conversion and the cut marks that divide a page into pieces or cells. Marks carry a
 * position, a hard flag and a piece flag: hard marks cut, soft ones become positions within a
 * piece. Split and GetCells take the page size in the caller's unit and convert the marks to it.
 * The remaining tests cover the stored bytes, equality, and the default unit, which depends on the
 * metric option.
 */
#include "model/cutmarks.h"
#include "model/units.h"
#include "tests/foundation/archivetesting.h"
#include "tests/model/unitsfixture.h"

#include <gtest/gtest.h>

namespace {

struct Conversion {
    double length;
    int from, to;
    double expected;
};

TEST(ConvertUnits, ConvertsBetweenInchesMillimetresAndTwipsAndLeavesOtherCodes)
{
    // An inch is 25.4 mm or 1440 twips, so 1 mm is 1440 / 25.4 = 56.69 twips. Codes 2 and 6 are
    // none of these three units, and a length with such a code on either side comes back
    // unchanged.
    const Conversion cases[] = {
        {1.0, UnitInches, UnitMillimetres, 25.4},
        {127.0, UnitMillimetres, UnitInches, 5.0},
        {2.0, UnitInches, UnitTwips, 2880.0},
        {2880.0, UnitTwips, UnitInches, 2.0},
        {1.0, UnitMillimetres, UnitTwips, 56.69291338582677},
        {56.69291338582677, UnitTwips, UnitMillimetres, 1.0},
        {7.5, UnitInches, UnitInches, 7.5},
        {7.5, 2, UnitInches, 7.5},
        {7.5, UnitMillimetres, 6, 7.5},
    };
    for (const Conversion &c : cases)
        EXPECT_NEAR(ConvertUnits(c.length, c.from, c.to), c.expected, 1e-12) << c.from << "->" << c.to;
}

CCutMarks marks(bool horizontal, int units, std::vector<CCutMark> list)
{
    CCutMarks m;
    m.Horizontal = horizontal;
    m.Units = units;
    m.Marks = std::move(list);
    return m;
}

struct Piece {
    double cx, cy, w, h;
    std::vector<float> positions;
    bool pieceFlag;
};

void expectPieces(const std::vector<CutPiece> &pieces, const std::vector<Piece> &expected, int orientation)
{
    // Leaves the helper when the counts differ, because the loop uses one index for both vectors.
    // The calling test still goes on.
    ASSERT_EQ(pieces.size(), expected.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        const CutPieceFrame &f = pieces[i].Frame;
        EXPECT_EQ(f.Unit, UnitInches);
        EXPECT_NEAR(f.CenterX, expected[i].cx, 1e-5);
        EXPECT_NEAR(f.CenterY, expected[i].cy, 1e-5);
        EXPECT_NEAR(f.Width, expected[i].w, 1e-5);
        EXPECT_NEAR(f.Height, expected[i].h, 1e-5);
        EXPECT_EQ(f.Rotation, 0.0);
        ASSERT_EQ(pieces[i].Positions.size(), expected[i].positions.size());
        for (size_t p = 0; p < expected[i].positions.size(); ++p)
            EXPECT_NEAR(pieces[i].Positions[p], expected[i].positions[p], 1e-5);
        EXPECT_EQ(pieces[i].Orientation, orientation);
        EXPECT_EQ(pieces[i].PieceFlag, expected[i].pieceFlag);
    }
}

TEST(CutMarksSplit, OneHardMarkCutsThePageInTwo)
{
    // The page is 10 by 8 inches. The cut at 5 gives two widths of 5 with centres at 2.5 and 7.5,
    // while the height stays 8 with its centre at 4.
    expectPieces(marks(true, UnitInches, {{5, true, false}}).Split(UnitInches, 10, 8),
                 {{2.5, 4, 5, 8, {}, false}, {7.5, 4, 5, 8, {}, false}}, 1);
}

TEST(CutMarksSplit, MarksInMillimetresGiveThePiecesInTheCallersInches)
{
    expectPieces(marks(true, UnitMillimetres, {{127, true, false}}).Split(UnitInches, 10, 8),
                 {{2.5, 4, 5, 8, {}, false}, {7.5, 4, 5, 8, {}, false}}, 1);
}

TEST(CutMarksSplit, SoftMarksBecomePositionsFromThePiecesStart)
{
    // The soft mark at 7 lies in the piece that starts at 5, so its position is 7 - 5 = 2.
    expectPieces(
        marks(true, UnitInches, {{2, false, false}, {5, true, false}, {7, false, false}}).Split(UnitInches, 10, 8),
        {{2.5, 4, 5, 8, {2}, false}, {7.5, 4, 5, 8, {2}, false}}, 1);
}

TEST(CutMarksSplit, MarksAtTheEdgesMakeNoEmptyPiecesAndTheFirstMarkPastTheEndGivesItsFlag)
{
    // A piece takes its flag from the mark at its end, not the one at its start, so the flag of
    // the mark at 0 has no effect.
    expectPieces(marks(true, UnitInches, {{0, true, true}}).Split(UnitInches, 10, 8), {{5, 4, 10, 8, {}, false}}, 1);
    expectPieces(marks(true, UnitInches, {{10, true, true}}).Split(UnitInches, 10, 8), {{5, 4, 10, 8, {}, true}}, 1);
    // The second piece runs from 4 to 10, so its centre is 7 and its width 6. Its flag comes from
    // the mark at 12, the first past the page end, although that mark is soft; the mark at 14 has
    // no say. Lying outside the page, 12 doesn't become a position.
    expectPieces(
        marks(true, UnitInches, {{4, true, true}, {12, false, true}, {14, true, false}}).Split(UnitInches, 10, 8),
        {{2, 4, 4, 8, {}, true}, {7, 4, 6, 8, {}, true}}, 1);
}

TEST(CutMarksSplit, VerticalMarksStackThePieces)
{
    // The marks now divide the height: a cut at 4 of 8 gives centres at 2 and 6, and orientation 2
    // instead of 1.
    expectPieces(marks(false, UnitInches, {{4, true, false}}).Split(UnitInches, 10, 8),
                 {{5, 2, 10, 4, {}, false}, {5, 6, 10, 4, {}, false}}, 2);
}

TEST(CutMarksSplit, NoMarksGiveTheWholePageAndAZeroExtentGivesNothing)
{
    expectPieces(marks(true, UnitInches, {}).Split(UnitInches, 10, 8), {{5, 4, 10, 8, {}, false}}, 1);
    EXPECT_TRUE(marks(true, UnitInches, {}).Split(UnitInches, 0, 8).empty());
}

TEST(CutMarksSplit, LengthsAreWalkedInSinglePrecision)
{
    // 1/3 inch is not exact in single precision: the piece ends where the float mark lies.
    const std::vector<CutPiece> pieces = marks(true, UnitInches, {{1.0 / 3.0, true, false}}).Split(UnitInches, 1, 1);
    ASSERT_EQ(pieces.size(), 2u);
    // Compared exactly, because 1.0 / 3.0 and its float differ by about 1e-8, which the tolerance
    // of 1e-5 in expectPieces would hide.
    EXPECT_EQ(pieces[0].Frame.Width, double(float(1.0 / 3.0)));
    EXPECT_EQ(pieces[1].Frame.Width, double(1.0f - float(1.0 / 3.0)));
}

TEST(CutMarksCells, TheHardMarksCutCellsSizedInTheCallersUnitAndNoMarksGiveNone)
{
    struct Case {
        const char *name;
        CCutMarks marks;
        int unit;
        float width, height;
        std::vector<std::pair<double, double>> cells;
    };
    // Without marks there are no cells, whereas Split gives the whole page. In the last row the
    // mark at 5 inches is 127 mm, half of the width of 254.
    const Case cases[] = {
        {"no marks", marks(true, UnitInches, {}), UnitInches, 10, 8, {}},
        {"across", marks(true, UnitInches, {{4, true, false}}), UnitInches, 10, 8, {{4, 8}, {6, 8}}},
        {"down", marks(false, UnitInches, {{3, true, false}}), UnitInches, 10, 8, {{10, 3}, {10, 5}}},
        {"soft marks cut nothing", marks(true, UnitInches, {{2, false, false}, {5, true, false}}), UnitInches, 10, 8,
         {{5, 8}, {5, 8}}},
        {"inch marks in millimetres", marks(true, UnitInches, {{5, true, false}}), UnitMillimetres, 254, 178,
         {{127, 178}, {127, 178}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CutCell> cells = c.marks.GetCells(c.unit, c.width, c.height);
        ASSERT_EQ(cells.size(), c.cells.size());
        for (size_t i = 0; i < cells.size(); ++i) {
            EXPECT_NEAR(cells[i].Width, c.cells[i].first, 1e-4) << i;
            EXPECT_NEAR(cells[i].Height, c.cells[i].second, 1e-4) << i;
        }
    }
}

TEST(CutMarksStoredForm, WritesTheFlagsAsBitsAndReadsThemBack)
{
    const CCutMarks m = marks(true, UnitInches, {{1.5, true, false}, {3, false, true}});
    ArchiveMemory ar(4000);
    WriteCutMarks(ar, m);
    // After the schema word come the horizontal byte, the unit in four bytes and the count in
    // four. A mark is an eight-byte double and a flag byte: 1.5 ends in F8 3F with 01 for hard, 3
    // ends in 08 40 with 02 for the piece flag.
    EXPECT_EQ(Hex(ar), "00 01 01 03 00 00 00 02 00 00 00 00 00 00 00 00 00 F8 3F 01 00 00 00 00 00 00 08 40 02");
    ar.Seek(0, STREAM_SEEK_SET);
    // Starts with a different direction, unit and mark, so that equality proves the reader
    // replaced them all.
    CCutMarks read = marks(false, UnitMillimetres, {{9, false, false}});
    ReadCutMarks(ar, read);
    EXPECT_TRUE(read == m);
}

TEST(CutMarksStoredForm, AllFlagBitsSetReadAsBothFlagsAndANegativeCountAsNoMarks)
{
    // In the flag byte FF the bits above the lowest two are set as well, and they don't disturb
    // the reading.
    QByteArray bytes = Bytes("00 01 00 04 00 00 00 01 00 00 00 00 00 00 00 00 00 F8 3F FF");
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    CCutMarks read;
    ReadCutMarks(ar, read);
    ASSERT_EQ(read.Marks.size(), 1u);
    EXPECT_TRUE(read.Marks[0].Hard);
    EXPECT_TRUE(read.Marks[0].PieceFlag);
    EXPECT_FALSE(read.Horizontal);
    EXPECT_EQ(read.Units, UnitMillimetres);

    // The count FF FF FF FF is -1. The target still holds the mark read above, so this also shows
    // that old marks are cleared.
    QByteArray negative = Bytes("00 01 01 03 00 00 00 FF FF FF FF");
    ArchiveMemory none(negative.data(), ULONG(negative.size()));
    ReadCutMarks(none, read);
    EXPECT_TRUE(read.IsEmpty());
}

TEST(CutMarksStoredForm, AnotherVersionOrAShortRecordFails)
{
    QByteArray bytes = Bytes("00 02 01 03 00 00 00 00 00 00 00");
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    CCutMarks read;
    EXPECT_THROW(ReadCutMarks(ar, read), Archive::BadSchema);
    QByteArray shortBytes = Bytes("00 01 01 03 00 00 00 02 00 00 00 00 00 00 00 00 00 F8 3F 01");
    ArchiveMemory cut(shortBytes.data(), ULONG(shortBytes.size()));
    EXPECT_THROW(ReadCutMarks(cut, read), Archive::EndOfFile);
    // The count promises two marks but the bytes end after the first, which stays in the list.
    EXPECT_EQ(read.Marks.size(), 1u);
}

TEST(CutMarksEquality, ComparesEveryMarkInOrder)
{
    const CCutMarks a = marks(true, UnitInches, {{1, true, false}, {2, false, false}});
    EXPECT_TRUE(a == marks(true, UnitInches, {{1, true, false}, {2, false, false}}));
    EXPECT_FALSE(a == marks(true, UnitInches, {{2, false, false}, {1, true, false}}));
    EXPECT_FALSE(a == marks(true, UnitInches, {{1, true, true}, {2, false, false}}));
    EXPECT_FALSE(a == marks(true, UnitMillimetres, {{1, true, false}, {2, false, false}}));
    EXPECT_FALSE(a == marks(false, UnitInches, {{1, true, false}, {2, false, false}}));
}

class CutMarksDefaults : public MetricUnitsTest {};

TEST_F(CutMarksDefaults, TheUnitFollowsTheMetricOption)
{
    EXPECT_EQ(CCutMarks().Units, UnitInches);
    metric(true); // as the options dialog sets it, without a restart
    // Vertical, in inches and with a mark, so that Reset has something to change in all three
    // members. It takes the unit from the option as it stands at the time of the call.
    CCutMarks m = marks(false, UnitInches, {{1, true, false}});
    EXPECT_EQ(CCutMarks().Units, UnitMillimetres);
    m.Reset();
    EXPECT_TRUE(m.Horizontal);
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(m.Units, UnitMillimetres);
}

} // namespace
