#pragma once
// What the index line says for one page and where it goes on the sheet: the template's field codes
// expanded from the page's facts, and the side of the picture and the rectangle the line takes. Both
// are pure, so that every print output places the same line the same way.
#include "platform/text/cstring.h"
#include "print/indexline.h"

#include <QRect>

// The facts of one printed page; an empty fact expands to nothing.
struct IndexLineFacts {
    CString Path;        // the page picture's file, with its folder when known
    CString Date;        // of printing, in the locale's short date form
    CString Time;        // of printing, in the locale's time form
    CString ImageNumber; // of the page's image
    CString ImageTag;    // of the page's image
    CString Corrections; // a short text of the image's corrections
    CString Pack;        // the pack's product code
    CString Queue;       // the name of the queue printed from
};

// The template with @F (path and file name), @f (file name), @D, @T, @n, @t, @c, @p and @q replaced
// by the facts; "@@" is one "@", any other "@" stays as written.
CString ExpandIndexLine(const CString &text, const IndexLineFacts &facts);

// The side of the picture the line runs along; on the left and right the line is turned a quarter
// to read upwards.
enum class IndexLineSide { None, Below, Above, Right, Left };

struct IndexLinePlacement {
    IndexLineSide side = IndexLineSide::None;
    // The line's box: as long as the picture's side, as deep as the line is high.
    QRect line;
    // The line's height in device units, the settings' height or less to fit.
    int height = 0;
    // 0 left, 1 right, 2 centred along the line's reading direction.
    int align = 0;
};

// The smallest line worth printing, in points: less room than this on every allowed side prints none.
constexpr int kIndexLineMinPoints = 4;

// The line for a picture on a sheet (device units, `unitsPerInch` of them to the inch): the side with
// the most free room of those the settings' position allows (ties go below, above, right, left in
// that order), the line the settings' height, made lower to fit its height and gap into that room,
// and the gap the settings' percentage of the height it gets. Side None when even a line of
// kIndexLineMinPoints does not fit.
IndexLinePlacement PlaceIndexLine(const QRect &sheet, const QRect &picture, const IndexLineSettings &settings,
                                  double unitsPerInch);
