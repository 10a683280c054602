#pragma once
// The names items: a block of rows of a group photograph's names, each row led by its label. The
// horizontal item (CLSID_NamesItem: INamesItem) puts the rows under one another, each its label, then
// its names one after another separated by ", "; the vertical item (CLSID_VerticalNamesItem:
// IVerticalNamesItem) puts them side by side as columns, each its label, then its names one under
// another. Both are design items (IImage) that draw the block in their frame (IImage::Draw).
//
// The fonts are given in points; the block is drawn at one uniform scale of the names' font (and of
// the labels' font when "scale labels too" is 1, or when the labels alone would not fit), the largest
// up to 1 at which the whole block fits the frame. The gaps are extra space in percent of a line's height: for the
// horizontal item the first between the label column and the names and the second between rows; for the vertical item
// the first between columns and the second between the label and the names. The overall alignments
// place the block in the frame (horizontally only while "overall alignment used" is 1, else the
// block spans the width; justified spreads the names of each row, or the columns, over the width);
// the labels' (the vertical item: the columns') and the names' alignments place each text in its
// column.
#include "imaging/include/hvz/image.h"

// A font of the names item: face, size in points, and its effects (BOOL each).
struct NamesFont {
    int32_t size = sizeof(NamesFont);
    WCHAR face[32] = {};
    double points = 12;
    BOOL bold = FALSE;
    BOOL italic = FALSE;
    BOOL underline = FALSE;
};

constexpr LONG NAMES_ALIGN_LEFT = 0; // also top
constexpr LONG NAMES_ALIGN_CENTRE = 1;
constexpr LONG NAMES_ALIGN_RIGHT = 2;     // also bottom
constexpr LONG NAMES_ALIGN_JUSTIFIED = 3; // overall horizontal alignment only

// What both items share: the settings 1 to 11 of the designer's dialogs, in their order, and the rows.
// Setters refuse values out of range with E_INVALIDARG: a font whose size field is not
// sizeof(NamesFont) or whose points are not above 0, flags other than 0 and 1, gaps below 0,
// alignments outside their choices.
struct INamesBlock : IUnknown {
    // Times New Roman, 12 points, black, at first; the same for the names.
    virtual HRESULT GetLabelsFont(NamesFont *font) = 0;
    virtual HRESULT SetLabelsFont(const NamesFont *font) = 0;
    virtual HRESULT GetLabelsColor(COLORREF *colour) = 0;
    virtual HRESULT SetLabelsColor(COLORREF colour) = 0;
    virtual HRESULT GetNamesFont(NamesFont *font) = 0;
    virtual HRESULT SetNamesFont(const NamesFont *font) = 0;
    virtual HRESULT GetNamesColor(COLORREF *colour) = 0;
    virtual HRESULT SetNamesColor(COLORREF colour) = 0;
    // 0 (at first): only the names shrink; 1: the labels too.
    virtual HRESULT GetScaleLabels(SHORT *scale) = 0;
    virtual HRESULT SetScaleLabels(SHORT scale) = 0;
    // In percent of a line's height, 0 at first.
    virtual HRESULT GetFirstGap(SHORT *percent) = 0;
    virtual HRESULT SetFirstGap(SHORT percent) = 0;
    virtual HRESULT GetSecondGap(SHORT *percent) = 0;
    virtual HRESULT SetSecondGap(SHORT percent) = 0;
    // 0 at first.
    virtual HRESULT GetOverallAlignmentUsed(SHORT *used) = 0;
    virtual HRESULT SetOverallAlignmentUsed(SHORT used) = 0;
    // Left, centre, right or justified; left at first.
    virtual HRESULT GetOverallHorizontalAlignment(LONG *alignment) = 0;
    virtual HRESULT SetOverallHorizontalAlignment(LONG alignment) = 0;
    // Top, centre or bottom; top at first.
    virtual HRESULT GetOverallVerticalAlignment(LONG *alignment) = 0;
    virtual HRESULT SetOverallVerticalAlignment(LONG alignment) = 0;
    // The labels' alignment (the vertical item: the columns'), left at first.
    virtual HRESULT GetLabelsAlignment(LONG *alignment) = 0;
    virtual HRESULT SetLabelsAlignment(LONG alignment) = 0;

    // A new row (the vertical item: column) with its label, last; *row gets its index from 0 (row may
    // be null).
    virtual HRESULT AddRow(LPCWSTR label, LONG *row) = 0;
    // A name at the end of a row; E_INVALIDARG for a row that does not exist.
    virtual HRESULT AddName(LONG row, LPCWSTR name) = 0;
    // Removes every row.
    virtual HRESULT Clear() = 0;
};

struct INamesItem : INamesBlock {
    static const IID &iid() { return IID_INamesItem; }
    // The names' alignment, left at first.
    virtual HRESULT GetNamesAlignment(LONG *alignment) = 0;
    virtual HRESULT SetNamesAlignment(LONG alignment) = 0;
};

struct IVerticalNamesItem : INamesBlock {
    static const IID &iid() { return IID_IVerticalNamesItem; }
};
