#pragma once
// The grid's cell: its record (CGridCell, kept by value in a row so 100,000 rows stay compact, its
// font an index into the grid's font table), the item record GRIDITEM that carries a cell's parts
// between the grid, its callers and its editors, the mask, state and type codes, the column's
// value list, and the rules that make a typed cell's text from its value and its value from a text.
// Cell texts keep a carriage return as the pilcrow (182); callers get the carriage return back.
#include "platform/text/cstring.h"
#include "platform/graphics/dc.h"
#include "platform/types.h"
#include "platform/com/variant.h"

#include <memory>
#include <utility>
#include <vector>

using LOGFONT = LOGFONTW;

// GRIDITEM mask bits: which parts of the record are meant.
constexpr int GVIF_TEXT = 0x1; // text and text-absent flag
constexpr int GVIF_VALUE = 0x2;
constexpr int GVIF_TYPE = 0x4; // type and type parameter
constexpr int GVIF_IMAGE = 0x8;
constexpr int GVIF_STATE = 0x10;
constexpr int GVIF_BKCLR = 0x20;
constexpr int GVIF_FGCLR = 0x40;
constexpr int GVIF_FORMAT = 0x80;
constexpr int GVIF_FONT = 0x100;
constexpr int GVIF_ELLIPSIS = 0x200;
constexpr int GVIF_USERVALUE = 0x1000;
constexpr int GVIF_USERDATA = 0x2000;

// Cell state bits.
constexpr int GVIS_FOCUSED = 0x1;
constexpr int GVIS_SELECTED = 0x2; // kept in step with the grid's selected-cells set
constexpr int GVIS_DROPHILITED = 0x4;
constexpr int GVIS_READONLY = 0x8;
constexpr int GVIS_MODIFIED = 0x20;
constexpr int GVIS_NOHIGHLIGHT = 0x40;
constexpr int GVIS_NOFOCUS = 0x80;
constexpr int GVIS_SINGLECLICKEDIT = 0x100;

// Cell types: how value and text relate, how the cell is drawn, edited and sorted.
constexpr int GVT_TEXT = 0;     // the text stands alone, the value is kept apart
constexpr int GVT_LIST = 1;     // the text of the value in the column's value list
constexpr int GVT_STRING = 2;   // VT_BSTR
constexpr int GVT_INTEGER = 3;  // VT_I4
constexpr int GVT_DECIMAL = 4;  // VT_R8 shown with the type parameter's number of decimals
constexpr int GVT_DATE = 5;     // VT_DATE in the user's short numeric date
constexpr int GVT_CURRENCY = 6; // VT_CY in the user's money format
constexpr int GVT_CHECKBOX = 7;
constexpr int GVT_PARENTDRAWN = 8;
constexpr int GVT_EXPAND = 9;
constexpr int GVT_BUTTON = 10;

// Ellipsis modes.
constexpr int GVE_NONE = 0;
constexpr int GVE_END = 1;
constexpr int GVE_PATH = 2;
constexpr int GVE_WORD = 3;

constexpr char16_t kPilcrow = 0xB6;

// A cell's parts, those named by `mask`, between the grid and its callers.
struct GRIDITEM {
    int row = 0;
    int col = 0;
    CString strText;
    bool bTextAbsent = true;
    Variant varValue;
    int nType = GVT_TEXT;
    int nTypeParam = 0;
    int mask = 0;
    int nState = 0;
    int nFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    int nEllipsis = GVE_END;
    int iImage = -1;
    COLORREF crBkClr = CLR_DEFAULT;
    COLORREF crFgClr = CLR_DEFAULT;
    int nUserValue = 0;
    Variant varUserData;
    LOGFONT lfFont{};
};

// One cell, kept inside its row. The font is an index into the grid's font table; user data,
// rarely set, lives behind a pointer so that a plain cell stays small.
class CGridCell {
public:
    CGridCell() = default;
    CGridCell(CGridCell &&) noexcept = default;
    CGridCell &operator=(CGridCell &&) noexcept = default;
    CGridCell(const CGridCell &other) { *this = other; }
    CGridCell &operator=(const CGridCell &other);

    CString text; // carriage returns stored as pilcrows
    Variant value;
    COLORREF bkColour = CLR_DEFAULT;
    COLORREF fgColour = CLR_DEFAULT;
    int format = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    int userValue = 0;
    short image = -1;
    unsigned short state = 0;
    unsigned short font = 0; // index into the grid's font table
    unsigned char type = GVT_TEXT;
    signed char ellipsis = GVE_END;
    short typeParam = 0;
    bool textAbsent = true;

    // VT_EMPTY when none was given.
    const VARIANT &UserData() const;
    void SetUserData(const VARIANT &data);

private:
    std::unique_ptr<Variant> m_userData;
};

// An ordered list of (value, shown text) pairs, shared by a column and its list editors.
using GridValueList = std::vector<std::pair<Variant, CString>>;
using GridValueListPtr = std::shared_ptr<const GridValueList>;

// Carriage returns to pilcrows (as cells keep texts) and back (as editors and callers take them).
CString ToStoredText(const CString &text);
CString FromStoredText(const CString &text);

// The text of a typed cell made from its value (see the GVT_ codes); empty when the value cannot be
// changed to the type's kind. Types without such a text answer `current`.
CString GridTextFromValue(int type, int typeParam, const VARIANT &value, const GridValueList *values,
                          const CString &current);
// The value of a cell of type 2 to 6 read from its text: VT_EMPTY for an empty text (and for a date
// or amount that is not valid); other types answer VT_EMPTY.
Variant GridValueFromText(int type, const CString &text);
// Whether the type makes its text from its value (1 to 6) or its value from its text (2 to 6).
inline bool TextFollowsValue(int type)
{
    return type >= GVT_LIST && type <= GVT_CURRENCY;
}
inline bool ValueFollowsText(int type)
{
    return type >= GVT_STRING && type <= GVT_CURRENCY;
}
