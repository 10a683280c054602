/*
 * Finds the picture's rectangle on the sheet in device units and draws the index line's text into
 * a box already placed. The two functions do not call each other: the rectangle from the first is
 * the kind of input the placement needs, and the second takes the finished placement.
 */
#include "print/outputs/indexlinedrawing.h"

#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "render/pages/pageondevice.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

constexpr qreal kQuarterTurnUp = -90.0;
// The settings' alignments other than left.
constexpr int kAlignRightEnd = 1;
constexpr int kAlignMiddle = 2;

Qt::Alignment alignmentOf(int align)
{
    switch (align) {
    case kAlignRightEnd:
        return Qt::AlignRight;
    case kAlignMiddle:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

} // namespace

QRect PictureOnSheet(const RECT &rect, const hvzImage::THvzSize &paper, int align, double width, double height)
{
    const PaperCentre centre = PlaceOnPaper(align, paper.w, paper.h, width, height);
    const double xScale = (rect.right - rect.left) / paper.w;
    const double yScale = (rect.bottom - rect.top) / paper.h;
    const QPointF topLeft(rect.left + (centre.x - width / 2) * xScale, rect.top + (centre.y - height / 2) * yScale);
    const QPointF bottomRight(rect.left + (centre.x + width / 2) * xScale, rect.top + (centre.y + height / 2) * yScale);
    // Rounds outwards to whole units, so the rectangle covers the whole picture. For example, 8
    // inches of paper over 800 units put a picture 6 inches wide, centred at 4, from 100 to 700.
    return QRectF(topLeft, bottomRight).toAlignedRect();
}

void DrawIndexLine(HDC hdc, const IndexLinePlacement &placed, const CString &text)
{
    QPainter *painter = GetDCPainter(hdc);
    if (!painter || placed.side == IndexLineSide::None)
        return;
    // Paired with the restore at the end, so the font, pen and rotation do not leak into later
    // drawing.
    painter->save();
    // The font's whole height, descenders and all, is the line's height.
    QFont font(ResolveFontFace(ui::GetDialogFontName()));
    font.setPixelSize(placed.height);
    // The first size is only a trial to measure by: if 100 pixels give a font height of 125, the
    // final size is 100 * 100 / 125 = 80.
    const qreal fontHeight = QFontMetricsF(font, painter->device()).height();
    font.setPixelSize(std::max(1, int(placed.height * placed.height / fontHeight)));
    painter->setFont(font);
    painter->setPen(Qt::black);
    const bool turned = placed.side == IndexLineSide::Right || placed.side == IndexLineSide::Left;
    QRect box = placed.line;
    if (turned) {
        // Turned upwards about the line's bottom left corner, its length runs up the picture's side.
        painter->translate(placed.line.bottomLeft() + QPoint(0, 1));
        painter->rotate(kQuarterTurnUp);
        box = QRect(0, 0, placed.line.height(), placed.line.width());
    }
    painter->drawText(box, int(alignmentOf(placed.align) | Qt::AlignVCenter | Qt::TextDontClip), text.qstring());
    painter->restore();
}
