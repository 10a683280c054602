/*
 * Expands the index line's template in one pass over its characters and works out the line's box
 * from the sheet, the picture and the settings. Placement first picks the side with the most room,
 * then the height that fits there together with its gap, and last the rectangle. Nothing is kept
 * between calls, so equal input gives equal output.
 */
#include "print/indexlinelayout.h"

#include "foundation/text/pathtexts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kPercent = 100.0;
// The settings' positions other than "anywhere".
constexpr int kRightOrLeft = 1;
constexpr int kBelowOrAbove = 2;

// The fact a code stands for; null for a code that is none.
const CString *factOf(QChar code, const IndexLineFacts &facts)
{
    // The pointers lead into the caller's facts and live only as long as those. The code 'f' is
    // missing here because its text is cut from Path and not stored as a fact.
    switch (code.unicode()) {
    case u'F':
        return &facts.Path;
    case u'D':
        return &facts.Date;
    case u'T':
        return &facts.Time;
    case u'n':
        return &facts.ImageNumber;
    case u't':
        return &facts.ImageTag;
    case u'c':
        return &facts.Corrections;
    case u'p':
        return &facts.Pack;
    case u'q':
        return &facts.Queue;
    default:
        return nullptr;
    }
}

// The free room beside the picture on one side, none where the picture reaches past the sheet.
int roomOn(IndexLineSide side, const QRect &sheet, const QRect &picture)
{
    switch (side) {
    case IndexLineSide::Below:
        return sheet.bottom() - picture.bottom();
    case IndexLineSide::Above:
        return picture.top() - sheet.top();
    case IndexLineSide::Right:
        return sheet.right() - picture.right();
    case IndexLineSide::Left:
        return picture.left() - sheet.left();
    case IndexLineSide::None:
        break;
    }
    return 0;
}

// The order matters: the caller takes a later side only when it has strictly more room, so the
// first of equals wins.
std::vector<IndexLineSide> allowedSides(int position)
{
    using S = IndexLineSide;
    switch (position) {
    case kRightOrLeft:
        return {S::Right, S::Left};
    case kBelowOrAbove:
        return {S::Below, S::Above};
    default:
        return {S::Below, S::Above, S::Right, S::Left};
    }
}

} // namespace

CString ExpandIndexLine(const CString &text, const IndexLineFacts &facts)
{
    const QString in = text.qstring();
    QString out;
    for (int i = 0; i < in.size(); ++i) {
        // An "@" at the very end has no code after it and is copied like an ordinary character.
        if (in[i] != QChar('@') || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        const QChar code = in[i + 1];
        if (code == QChar('@')) {
            out += code;
            ++i;
        } else if (code == QChar('f')) {
            out += GetFileName(facts.Path).qstring();
            ++i;
        } else if (const CString *fact = factOf(code, facts)) {
            out += fact->qstring();
            ++i;
        } else {
            // Only the "@" is written; the next round handles the character after it, so "@x"
            // comes out as "@x".
            out += in[i];
        }
    }
    return CString(out);
}

IndexLinePlacement PlaceIndexLine(const QRect &sheet, const QRect &picture, const IndexLineSettings &settings,
                                  double unitsPerInch)
{
    IndexLinePlacement placed;
    IndexLineSide side = IndexLineSide::None;
    int room = 0;
    for (IndexLineSide candidate : allowedSides(settings.Position)) {
        const int free = roomOn(candidate, sheet, picture);
        // Starting from 0, this also passes over sides with no room or a negative one.
        if (free > room) {
            side = candidate;
            room = free;
        }
    }
    const double unitsPerPoint = unitsPerInch / kPointsPerInch;
    const double gapShare = std::max(settings.Gap, 0) / kPercent;
    // Height and gap share the room. With 10 units to the point, Height 12 asks for 120 units; a
    // room of 150 and a gap of 50 percent allow 150 / 1.5 = 100, so the line gets 100 and the gap
    // 50.
    const double fitting = room / (1.0 + gapShare);
    const int height = int(std::floor(std::min(settings.Height * unitsPerPoint, fitting)));
    if (side == IndexLineSide::None || height < kIndexLineMinPoints * unitsPerPoint)
        return placed;
    // Taken from the reduced height and rounded down, so that height and gap together never exceed
    // the room.
    const int gap = int(std::floor(height * gapShare));
    placed.side = side;
    placed.height = height;
    placed.align = settings.Align;
    switch (side) {
    case IndexLineSide::Below:
        // QRect's bottom() is the picture's last row, hence the 1: with bottom 899 and gap 50 the
        // line starts at row 950.
        placed.line = QRect(picture.left(), picture.bottom() + 1 + gap, picture.width(), height);
        break;
    case IndexLineSide::Above:
        placed.line = QRect(picture.left(), picture.top() - gap - height, picture.width(), height);
        break;
    case IndexLineSide::Right:
        // Beside the picture the box stands upright: its width is the line's height and its height
        // the picture's.
        placed.line = QRect(picture.right() + 1 + gap, picture.top(), height, picture.height());
        break;
    case IndexLineSide::Left:
        placed.line = QRect(picture.left() - gap - height, picture.top(), height, picture.height());
        break;
    case IndexLineSide::None:
        break;
    }
    return placed;
}
