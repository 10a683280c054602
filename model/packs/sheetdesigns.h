#pragma once
// How an item sheet builds its page: the page arrangement (a regular grid of cells or a sheet layout
// template, with sizes, gaps, flow and copies) and the item design placed in every cell; with their
// stored forms.
#include "foundation/archive/archive.h"
#include "platform/text/cstring.h"

struct CSheetDesign {
    // Flags bits.
    enum : LONG { UsesLayout = 0x1, Duplex1 = 0x2, Duplex2 = 0x4, Stacked = 0x800 };

    // The defaults; FormUnits 4 (millimetres) when the program option "UseMetricUnits" is on, else 3.
    CSheetDesign();

    LONG Flags = 0;
    CString Layout; // key of the sheet layout template
    SHORT FormNoAcross = 1;
    SHORT FormNoDown = 1;
    BYTE FormLandscape = 1;
    LONG FormUnits = 3;
    BYTE FormExplicitSize = 0;
    double FormWidth = 0.0;
    double FormHeight = 0.0;
    double FormGapVertical = 0.0;
    double FormGapHorizontal = 0.0;
    double FormMarginLeft = 0.0;
    double FormMarginTop = 0.0;
    LONG Flow = 0; // 0 across first, 1 down first
    SHORT DuplicateCount = 1;
    LONG DuplicatePlace = 0; // 0 consecutive cells, 1 the page that many times

    friend bool operator==(const CSheetDesign &a, const CSheetDesign &b);
};

struct CSheetDesigns {
    LONG Value = 0; // kept and stored; nothing acts on it
    CString Item;   // key of the item design placed in every cell
    CSheetDesign Design;

    friend bool operator==(const CSheetDesigns &a, const CSheetDesigns &b)
    {
        return a.Value == b.Value && a.Item == b.Item && a.Design == b.Design;
    }
};

// Design record: schema word 0x0100, Flags (int32), Layout (bare id), FormNoAcross, FormNoDown (int16),
// FormLandscape (byte), FormUnits (int32), FormExplicitSize (byte), the six doubles, Flow (int32),
// DuplicateCount (int16), DuplicatePlace (int32).
// Designs record: schema word 0x0100, Value (int32), Item (bare id), the design record.
// Another version raises Archive::BadSchema, a short read Archive::EndOfFile; the fields read before a
// failure stay.
void ReadSheetDesign(Archive &ar, CSheetDesign &design);
void WriteSheetDesign(Archive &ar, const CSheetDesign &design);
void ReadSheetDesigns(Archive &ar, CSheetDesigns &designs);
void WriteSheetDesigns(Archive &ar, const CSheetDesigns &designs);
