#pragma once
// The items the face image widget puts on its scene over the group photograph: one rectangle group
// per face, drawn in its status's pen and tinted while selected, and one line group per link between
// neighbouring faces of a row, committed (from the model's rows) or provisional (along a drag).
#include <QGraphicsItemGroup>
#include <QPen>
#include <QPointF>
#include <QRectF>

class QGraphicsLineItem;
class QGraphicsRectItem;

class GraphicsFaceItemGroup : public QGraphicsItemGroup {
public:
    // `face` is relative to the photograph; `pixels` is where it lies on the scene.
    GraphicsFaceItemGroup(const QRectF &face, const QRectF &pixels, const QPen &pen);

    const QRectF &face() const { return m_face; }
    QGraphicsRectItem *rectItem() const { return m_rect; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    QRectF m_face;
    QGraphicsRectItem *m_rect; // a child: deleted with the group
};

class GraphicsRowLineItemGroup : public QGraphicsItemGroup {
public:
    enum Kind { Committed = 0, Provisional = 1 };

    // A line between two face centres, in scene pixels.
    GraphicsRowLineItemGroup(const QPointF &from, const QPointF &to, Kind kind);

    Kind kind() const { return m_kind; }
    QGraphicsLineItem *lineItem() const { return m_line; }

private:
    Kind m_kind;
    QGraphicsLineItem *m_line; // a child: deleted with the group
};

// The pen of a face's rectangle by its status: white, yellow, green, red or light grey.
QPen FaceStatusPen(int status);
