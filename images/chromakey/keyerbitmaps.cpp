/*
 * Paints the button pictures in code, so the bar needs no bitmap resources. ButtonImage switches
 * on the command id and hands the colours and letters to one of two painters: figure for the view
 * modes, mark for the tools, the apply menu and the reset button. Both paint a fresh image on each
 * call and share no state, so a picture can be changed without touching the others.
 */
#include "images/chromakey/keyerbitmaps.h"

#include "controls/widgets/flatbutton.h"
#include "platform/graphics/dc.h"

#include <QPainter>
#include <QPainterPath>

#include <map>

namespace keyer {

namespace {

constexpr int kSize = 16;
constexpr int kCheck = 4;

enum class Backdrop { Screen, Black, Checks, Sky };

// A figure (head and shoulders) over a backdrop: how each view mode shows a keyed picture.
QImage figure(Backdrop backdrop, const QColor &body)
{
    // The new image's pixels are uninitialised, so each backdrop case has to cover the whole
    // square before the figure is drawn over it.
    QImage image(kSize, kSize, QImage::Format_RGB32);
    QPainter p(&image);
    switch (backdrop) {
    case Backdrop::Screen:
        image.fill(QColor(40, 170, 60));
        break;
    case Backdrop::Black:
        image.fill(Qt::black);
        break;
    case Backdrop::Checks:
        image.fill(Qt::white);
        // x and y are multiples of kCheck, so the sum divided by 4 is column plus row: (4, 0)
        // gives 1 and is grey, (4, 4) gives 2 and stays white.
        for (int y = 0; y < kSize; y += kCheck)
            for (int x = 0; x < kSize; x += kCheck)
                if ((x + y) / kCheck % 2)
                    p.fillRect(x, y, kCheck, kCheck, QColor(160, 160, 160));
        break;
    case Backdrop::Sky: {
        QLinearGradient sky(0, 0, 0, kSize);
        sky.setColorAt(0, QColor(70, 120, 220));
        sky.setColorAt(1, QColor(200, 220, 250));
        p.fillRect(image.rect(), sky);
        break;
    }
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawEllipse(QRectF(5, 2, 6, 6));
    QPainterPath shoulders;
    // The curve peaks near y = 10.75, below the head that ends at y = 8. The path is left open
    // along the bottom edge; filling closes it.
    shoulders.moveTo(2, kSize);
    shoulders.cubicTo(2, 9, 14, 9, 14, kSize);
    p.drawPath(shoulders);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::NoBrush);
    // The half-pixel offset centres the one-pixel pen on the outermost pixels, so antialiasing
    // does not blur the frame.
    p.drawRect(QRectF(0.5, 0.5, kSize - 1, kSize - 1));
    return image;
}

// A tool's mark: a rounded tile of `tile` with `text` on it, over the key colour.
QImage mark(const QColor &tile, const QString &text, bool dashed = false)
{
    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(ColorRefToQColor(FlatButton::kKeyColour));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(48, 48, 48));
    // A dashed mark has no fill: the key colour shows through inside the outline, and `tile`
    // colours the text instead.
    if (dashed)
        pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    p.setBrush(dashed ? QBrush(Qt::NoBrush) : QBrush(tile));
    // From 1.5 to 14.5, which leaves a one-pixel ring of the key colour around the outline.
    p.drawRoundedRect(QRectF(1.5, 1.5, kSize - 3, kSize - 3), 2, 2);
    QFont font;
    font.setPixelSize(text.size() > 1 ? 8 : 10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(dashed ? tile : QColor(Qt::black));
    p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, text);
    return image;
}

} // namespace

QImage ButtonImage(UINT id, bool alternate)
{
    const QColor green(110, 200, 120);
    const QColor spill(240, 200, 90);
    const QColor matte(200, 200, 200);
    const QColor detail(150, 190, 240);
    switch (id) {
    case 35322:
        return figure(Backdrop::Screen, QColor(200, 120, 90));
    case 35323:
        return figure(Backdrop::Black, Qt::white);
    case 35324:
        return figure(Backdrop::Checks, QColor(200, 120, 90));
    case 35325:
        return figure(Backdrop::Sky, QColor(200, 120, 90));
    case 35326:
        return mark(green, QStringLiteral("A"));
    case 35327:
        return mark(QColor(40, 170, 60), QStringLiteral("K"));
    case 35328:
        return mark(green, QStringLiteral("B"));
    case 35329:
        return mark(QColor(230, 150, 120), QStringLiteral("F"));
    case 35330:
        return mark(spill, QStringLiteral("S"));
    case 35331:
        return mark(matte, QStringLiteral("M"));
    case 35332:
        return mark(QColor(255, 255, 255), QStringLiteral("T"));
    case 35333:
        return mark(detail, QStringLiteral("R"));
    case 35334:
        return mark(QColor(220, 180, 240), QStringLiteral("~"));
    case 35338:
        return mark(spill, QStringLiteral("S+"));
    case 35337:
        return mark(spill, QStringLiteral("S-"));
    case 35340:
        return mark(matte, QStringLiteral("M+"));
    case 35339:
        return mark(matte, QStringLiteral("M-"));
    case 35342:
        return mark(detail, QStringLiteral("D+"));
    case 35341:
        return mark(detail, QStringLiteral("D-"));
    case 35336:
        return mark(QColor(0, 128, 0), QStringLiteral("P"), true);
    case 35363:
        return mark(QColor(192, 0, 0), QStringLiteral("G"), true);
    case 35335:
        // The one id for which `alternate` matters; the others ignore it.
        return alternate ? mark(QColor(255, 120, 60), QStringLiteral("SR")) : mark(spill, QStringLiteral("SR"));
    case 3618:
        return mark(matte, QStringLiteral("\u25BE"));
    case 3619:
        return mark(QColor(255, 255, 255), QStringLiteral("\u21BA"));
    default:
        return QImage();
    }
}

} // namespace keyer
