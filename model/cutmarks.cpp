/*
 * Cuts a printed page into pieces along one axis and stores the marks that say where. Split walks
 * the marks once in their stored order and relies on ascending offsets: a hard mark ends a piece,
 * the others become positions inside it. GetCells reduces those pieces to their sizes.
 * ReadCutMarks and WriteCutMarks share one byte layout, so a change to either needs the same
 * change in the other.
 */
#include "model/cutmarks.h"

#include "model/units.h"

namespace {

// Bits of the flags byte stored with each mark; a changed value would misread marks already
// stored.
constexpr BYTE FlagHard = 0x01;
constexpr BYTE FlagPiece = 0x02;

} // namespace

CCutMarks::CCutMarks() : Units(DefaultUnits()) {}

void CCutMarks::Reset()
{
    Horizontal = true;
    Units = DefaultUnits();
    Marks.clear();
}

bool CCutMarks::operator==(const CCutMarks &other) const
{
    // Units are compared by code and offsets exactly, so equal positions held in different units
    // count as different.
    if (Horizontal != other.Horizontal || Units != other.Units || Marks.size() != other.Marks.size())
        return false;
    for (size_t i = 0; i < Marks.size(); ++i) {
        const CCutMark &a = Marks[i], &b = other.Marks[i];
        if (a.Offset != b.Offset || a.Hard != b.Hard || a.PieceFlag != b.PieceFlag)
            return false;
    }
    return true;
}

// Lengths along the cut axis are walked in the marks' Units and single precision, as the pieces
// have always been computed; every length handed out is converted into the caller's unit.
std::vector<CutPiece> CCutMarks::Split(int unit, float width, float height) const
{
    const float along = Horizontal ? width : height;
    const float across = Horizontal ? height : width;
    const float total = float(ConvertUnits(along, unit, Units));
    const size_t count = Marks.size();

    std::vector<CutPiece> pieces;
    float start = 0.0f;
    size_t d = 0;
    float end = 0.0f;
    do {
        std::vector<float> positions;
        while (d < count && !Marks[d].Hard && Marks[d].Offset < total) {
            positions.push_back(float(ConvertUnits(Marks[d].Offset - start, Units, unit)));
            ++d;
        }
        // Read before d moves on, since the flag belongs to the mark that closes the piece; a hard
        // mark exactly at the page's end still gives its flag to the last piece.
        const bool pieceFlag = d < count && Marks[d].PieceFlag;
        if (d < count && Marks[d].Offset < total)
            end = float(Marks[d++].Offset);
        else
            end = total;

        // Skips empty pieces, as from a hard mark at 0. In one unit throughout, a total of 10 with
        // a hard mark at 4 and a soft one at 6 gives centre 2, size 4, then centre 7, size 6 with
        // position 2.
        if (end > start) {
            const float centre = (end - start) * 0.5f + start;
            const float size = end - start;
            CutPiece piece;
            piece.Frame.Unit = unit;
            const double centreAlong = ConvertUnits(centre, Units, unit);
            const double sizeAlong = ConvertUnits(size, Units, unit);
            const double centreAcross = across * 0.5f;
            if (Horizontal) {
                piece.Frame.CenterX = centreAlong;
                piece.Frame.Width = sizeAlong;
                piece.Frame.CenterY = centreAcross;
                piece.Frame.Height = across;
            } else {
                piece.Frame.CenterY = centreAlong;
                piece.Frame.Height = sizeAlong;
                piece.Frame.CenterX = centreAcross;
                piece.Frame.Width = across;
            }
            piece.Positions = std::move(positions);
            piece.Orientation = Horizontal ? 1 : 2;
            piece.PieceFlag = pieceFlag;
            pieces.push_back(std::move(piece));
        }
        // Each pass that ends short of total uses up a mark, so the loop ends; without marks it
        // runs once and gives the whole page.
        start = end;
    } while (end < total);
    return pieces;
}

std::vector<CutCell> CCutMarks::GetCells(int unit, float width, float height) const
{
    std::vector<CutCell> cells;
    // Split would answer the whole page as one piece here.
    if (IsEmpty())
        return cells;
    for (const CutPiece &piece : Split(unit, width, height))
        cells.push_back({piece.Frame.Width, piece.Frame.Height});
    return cells;
}

void ReadCutMarks(Archive &ar, CCutMarks &marks)
{
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    ar.ReadByte(marks.Horizontal);
    ar.ReadDword(marks.Units);
    marks.Marks.clear();
    LONG count = 0;
    ar.ReadInt32(count);
    for (LONG i = 0; i < count; ++i) {
        CCutMark mark;
        BYTE flags = 0;
        ar.ReadQword(mark.Offset);
        ar.ReadByte(flags);
        // Bits other than these two are dropped and do not survive reading and writing again.
        mark.Hard = (flags & FlagHard) != 0;
        mark.PieceFlag = (flags & FlagPiece) != 0;
        marks.Marks.push_back(mark);
    }
}

void WriteCutMarks(Archive &ar, const CCutMarks &marks)
{
    ar.WriteSchema(0x0100);
    ar.WriteByte(BYTE(marks.Horizontal));
    ar.WriteDword(marks.Units);
    ar.WriteDword(LONG(marks.Marks.size()));
    for (const CCutMark &mark : marks.Marks) {
        ar.WriteQword(mark.Offset);
        ar.WriteByte(BYTE((mark.Hard ? FlagHard : 0) | (mark.PieceFlag ? FlagPiece : 0)));
    }
}
