/*
 * Builds the pens and grouped items that draw faces and row links on the scene. A face group holds
 * one rectangle whose pen shows the status and whose brush shows the selection, so either can
 * change without the other. A line group holds one line whose width tells its kind.
 */
#include "faces/image/graphicsfaceitems.h"

#include "faces/faceitem.h"

#include <QBrush>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>

namespace {

// Widths are in scene units, so the lines scale with the view.
constexpr int kFacePenWidth = 5;
constexpr int kCommittedLineWidth = 5;
constexpr int kProvisionalLineWidth = 20;
// The tint of a selected face: blue at a quarter opacity.
const QColor kSelectedTint(0, 0, 255, 64);

QPen solidPen(const QColor &colour, int width)
{
    return QPen(QBrush(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

QPen FaceStatusPen(int status)
{
    switch (status) {
    case Recognized:
        return solidPen(Qt::yellow, kFacePenWidth);
    case Confirmed:
        return solidPen(Qt::green, kFacePenWidth);
    case Misrecognized:
        return solidPen(Qt::red, kFacePenWidth);
    case Ignored:
        return solidPen(Qt::lightGray, kFacePenWidth);
    // A status without a case of its own is drawn white.
    default:
        return solidPen(Qt::white, kFacePenWidth);
    }
}

GraphicsFaceItemGroup::GraphicsFaceItemGroup(const QRectF &face, const QRectF &pixels, const QPen &pen)
    : m_face(face), m_rect(new QGraphicsRectItem(0, 0, pixels.width(), pixels.height()))
{
    // The group stays at the scene's origin; the rectangle carries the place.
    m_rect->setPos(pixels.topLeft());
    m_rect->setPen(pen);
    addToGroup(m_rect);
    // Line groups lack this flag, so they cannot be selected.
    setFlag(ItemIsSelectable);
}

QVariant GraphicsFaceItemGroup::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSelectedHasChanged && scene())
        m_rect->setBrush(value.toBool() ? QBrush(kSelectedTint) : QBrush(Qt::NoBrush));
    return QGraphicsItemGroup::itemChange(change, value);
}

GraphicsRowLineItemGroup::GraphicsRowLineItemGroup(const QPointF &from, const QPointF &to, Kind kind)
    : m_kind(kind), m_line(new QGraphicsLineItem(QLineF(from, to)))
{
    m_line->setPen(solidPen(Qt::white, kind == Committed ? kCommittedLineWidth : kProvisionalLineWidth));
    addToGroup(m_line);
}
