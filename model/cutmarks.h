#pragma once
// The cut marks of a layout: positions along one axis of the printed page where the layout is cut
// into pieces (hard marks) or where a position is only handed on to the printer or cutter.
#include "foundation/archive/archive.h"

#include <vector>

struct CCutMark {
    double Offset = 0.0; // along the cut axis, from the layout's start, in the owner's Units
    bool Hard = false;
    bool PieceFlag = false; // handed to the piece this mark closes
};

// A piece's rectangle on the page: unit code, centre, size and rotation (a fraction of a turn).
struct CutPieceFrame {
    int Unit = 0;
    double CenterX = 0.0;
    double CenterY = 0.0;
    double Width = 0.0;
    double Height = 0.0;
    double Rotation = 0.0;
};

struct CutPiece {
    CutPieceFrame Frame;
    std::vector<float> Positions; // the piece's marks that are not hard, from the piece's start
    int Orientation = 1;          // 1 horizontal, 2 vertical
    bool PieceFlag = false;
};

// A cell that the marks cut from a page: its width and height.
struct CutCell {
    double Width = 0.0;
    double Height = 0.0;
};

class CCutMarks {
public:
    // Horizontal, no marks, Units from the "UseMetricUnits" option.
    CCutMarks();

    void Reset();
    bool IsEmpty() const { return Marks.empty(); }
    bool operator==(const CCutMarks &other) const;
    bool operator!=(const CCutMarks &other) const { return !(*this == other); }

    // The pieces of a page of width × height in `unit`, in mark order.
    std::vector<CutPiece> Split(int unit, float width, float height) const;
    // The cells of a page of width × height in `unit`, sized in `unit`, in mark order; none when
    // there are no marks.
    std::vector<CutCell> GetCells(int unit, float width, float height) const;

    bool Horizontal = true;
    std::vector<CCutMark> Marks;
    int Units = 0;
};

void ReadCutMarks(Archive &ar, CCutMarks &marks);
void WriteCutMarks(Archive &ar, const CCutMarks &marks);
