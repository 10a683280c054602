#pragma once
// The group photograph of the face-naming dialog with a rectangle per face of the faces model, in
// the colour of its status, and a line between neighbouring faces of each row. Its items follow the
// model; its selection follows the wizard's face list without echoing it back. Double-clicking adds
// a face the size of the largest; pressing faces one after the other, or dragging across them, links
// them left to right into a row, and the release hands the rows to the model's `arrange`.
#include "faces/faceitem.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPair>
#include <QPointF>
#include <QTimer>
#include <QVector>
#include <QWidget>

class GraphicsFaceItemGroup;
class GraphicsRowLineItemGroup;
class GroupNamesFacesModel;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QGraphicsSceneMouseEvent;
class QGraphicsView;

class GroupNamesFacesImageWidget : public QWidget {
    Q_OBJECT
public:
    // The model is the caller's and outlives the widget.
    explicit GroupNamesFacesImageWidget(GroupNamesFacesModel *model, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    // Each face's right neighbour in its row; a null rectangle where a link was cut.
    const QMap<QRectF, QRectF> &rightNeighbours() const { return m_rightNeighbours; }
    // The faces pressed or dragged across since the last release that linked them.
    const QList<QRectF> &dragPath() const { return m_dragPath; }
    QGraphicsView *view() const { return m_view; }

signals:
    void facesSelected(const QList<QRectF> &faces);
    void faceClicked(const QRectF &face);

public slots:
    void imageReset(const QImage &image);
    void modelReset();
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);
    void rowsInserted(const QModelIndex &parent, int first, int last);
    void rowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void facesArranged();
    void selectionChanged();
    // Selects exactly the listed faces that have an item, without sending facesSelected.
    void selectFaces(const QList<QRectF> &faces);
    // Adds a face of the largest face's size centred on a scene point; nothing without a photograph.
    void createFace(const QPointF &point);
    void mouseTimeout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    using FacePair = QPair<QRectF, QRectF>;

    void addFaceItem(const QRectF &face);
    void removeFaceItem(const QRectF &face);
    // A line from the centre of face a to that of b, on the scene.
    GraphicsRowLineItemGroup *addRowLine(const QRectF &a, const QRectF &b, int kind);
    void deleteLines(QMap<FacePair, GraphicsRowLineItemGroup *> &lines);
    QRectF pixels(const QRectF &face) const;
    QPointF centre(const QRectF &face) const;
    // The face of the topmost item at the point; `onLine` tells a row line from the photograph.
    GraphicsFaceItemGroup *faceAt(const QPointF &point, bool *onLine) const;
    void mousePress(QGraphicsSceneMouseEvent *event);
    void mouseMove(QGraphicsSceneMouseEvent *event);
    void mouseRelease();
    void fitView();

    GroupNamesFacesModel *m_model;
    QImage m_image;
    QGraphicsScene *m_scene;
    QGraphicsView *m_view;
    QGraphicsPixmapItem *m_picture = nullptr;
    QTimer m_timer;
    bool m_selectionSync = false;
    QMap<QRectF, GraphicsFaceItemGroup *> m_faceItems;
    QMap<QRectF, QRectF> m_rightNeighbours;
    QMap<FacePair, GraphicsRowLineItemGroup *> m_rowLines;
    QPointF m_pressPosition;
    QPointF m_currentPosition;
    QList<QRectF> m_dragPath;
    QMap<FacePair, GraphicsRowLineItemGroup *> m_provisionalLines;
};
