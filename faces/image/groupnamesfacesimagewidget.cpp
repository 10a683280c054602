/*
 * Shows the photograph in a scene fitted to the widget and mirrors the model on it: one item per
 * face rectangle, one line per link between row neighbours. Model signals drive the items, and
 * scene mouse events, caught in the event filter, drive the editing. Press and move collect a path
 * of faces, a short timer draws it provisionally, and release merges it into the right-neighbour
 * map and hands the resulting rows to the model. facesArranged then rebuilds both that map and the
 * committed lines from the model's places. Faces are relative to the photograph, so geometry
 * depends on the current image.
 */
#include "faces/image/groupnamesfacesimagewidget.h"

#include "faces/arrange/facearrangement.h"
#include "faces/groupnamesfacesmodel.h"
#include "faces/image/graphicsfaceitems.h"
#include "platform/ui/dialogs/dialogunits.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QResizeEvent>
#include <QSet>
#include <algorithm>

namespace {

// How long the drag path waits before its provisional lines are drawn.
constexpr int kProvisionalDelayMs = 100;
// The size hint in dialog units.
constexpr int kHintDlu = 200;
// Faces lie over the row lines, which end at their centres: a press there takes the face.
constexpr qreal kLineZ = 1;
constexpr qreal kFaceZ = 2;

} // namespace

GroupNamesFacesImageWidget::GroupNamesFacesImageWidget(GroupNamesFacesModel *model, QWidget *parent)
    : QWidget(parent), m_model(model), m_scene(new QGraphicsScene(this)), m_view(new QGraphicsView(m_scene, this))
{
    // As a filter on the scene, this widget sees mouse events before the scene acts on them.
    m_scene->installEventFilter(this);
    // A hidden view sizes its viewport only when shown: the fit follows the viewport's own size.
    m_view->viewport()->installEventFilter(this);
    m_view->show();
    // Each start() on a running timer begins the wait anew, so provisional lines appear once the
    // path has stopped changing.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &GroupNamesFacesImageWidget::mouseTimeout);
    connect(m_model, &GroupNamesFacesModel::imageReset, this, &GroupNamesFacesImageWidget::imageReset);
    connect(m_model, &QAbstractItemModel::modelReset, this, &GroupNamesFacesImageWidget::modelReset);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &GroupNamesFacesImageWidget::dataChanged);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &GroupNamesFacesImageWidget::rowsInserted);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &GroupNamesFacesImageWidget::rowsAboutToBeRemoved);
    connect(m_model, &GroupNamesFacesModel::facesArranged, this, &GroupNamesFacesImageWidget::facesArranged);
    connect(m_scene, &QGraphicsScene::selectionChanged, this, &GroupNamesFacesImageWidget::selectionChanged);
}

// The low 16 bits of the base units are the horizontal unit, the next 16 the vertical; a dialog
// unit is a quarter of the first and an eighth of the second. With a base of 8 by 16 the hint is
// 200*8/4 = 400 by 200*16/8 = 400.
QSize GroupNamesFacesImageWidget::sizeHint() const
{
    const long units = ui::GetDialogBaseUnits();
    const int baseX = int(units & 0xffff);
    const int baseY = int((units >> 16) & 0xffff);
    return QSize(ui::MulDiv(kHintDlu, baseX, 4), ui::MulDiv(kHintDlu, baseY, 8));
}

// --- Geometry

QRectF GroupNamesFacesImageWidget::pixels(const QRectF &face) const
{
    const double w = m_image.width();
    const double h = m_image.height();
    return QRectF(face.x() * w, face.y() * h, face.width() * w, face.height() * h);
}

// The face's middle in scene pixels: on a photograph of 1000 by 500, a face at left 0.2, top 0.1,
// sized 0.1 by 0.2, has its centre at (250, 100).
QPointF GroupNamesFacesImageWidget::centre(const QRectF &face) const
{
    return QPointF((face.x() + face.width() * 0.5) * m_image.width(),
                   (face.y() + face.height() * 0.5) * m_image.height());
}

void GroupNamesFacesImageWidget::fitView()
{
    m_view->fitInView(m_scene->sceneRect(), Qt::KeepAspectRatio);
}

void GroupNamesFacesImageWidget::resizeEvent(QResizeEvent *event)
{
    // The view takes its new size first, because the fit is computed from the viewport.
    m_view->setGeometry(QRect(QPoint(0, 0), event->size()));
    fitView();
}

// --- Items

void GroupNamesFacesImageWidget::imageReset(const QImage &image)
{
    // Stored first, since pixels() and centre() scale by it. Face items are not rebuilt here; they
    // come with a later modelReset or rowsInserted.
    m_image = image;
    // Clearing the scene deletes every item: the maps that point at them go with them.
    m_scene->clear();
    m_faceItems.clear();
    m_rowLines.clear();
    m_provisionalLines.clear();
    m_rightNeighbours.clear();
    m_picture = m_scene->addPixmap(QPixmap::fromImage(image));
    m_scene->setSceneRect(0, 0, image.width(), image.height());
    fitView();
    m_view->setGeometry(rect());
    fitView();
}

// Makes the item from the model's current status and key text, replacing an item already held for
// the rectangle. Without the removal, the insert would overwrite the map's only pointer to the old
// item and leave that item on the scene.
void GroupNamesFacesImageWidget::addFaceItem(const QRectF &face)
{
    auto *item = new GraphicsFaceItemGroup(face, pixels(face), FaceStatusPen(m_model->status(face)));
    const int row = m_model->indexOf(face);
    item->setToolTip(m_model->data(m_model->index(row, GroupNamesFacesModel::RecognizedKeyColumn)).toString());
    // Two faces with one rectangle share one item.
    removeFaceItem(face);
    item->setZValue(kFaceZ);
    m_faceItems.insert(face, item);
    m_scene->addItem(item);
}

void GroupNamesFacesImageWidget::removeFaceItem(const QRectF &face)
{
    GraphicsFaceItemGroup *item = m_faceItems.take(face);
    if (!item)
        return;
    // Taking the item off the scene hands its ownership back, so it is deleted here; a rectangle
    // without an item has already returned.
    m_scene->removeItem(item);
    delete item;
}

GraphicsRowLineItemGroup *GroupNamesFacesImageWidget::addRowLine(const QRectF &a, const QRectF &b, int kind)
{
    auto *line = new GraphicsRowLineItemGroup(centre(a), centre(b), GraphicsRowLineItemGroup::Kind(kind));
    line->setZValue(kLineZ);
    m_scene->addItem(line);
    return line;
}

// An item leaves its scene when deleted, so no removeItem is needed; the map is cleared because
// its pointers are then dead.
void GroupNamesFacesImageWidget::deleteLines(QMap<FacePair, GraphicsRowLineItemGroup *> &lines)
{
    qDeleteAll(lines);
    lines.clear();
}

void GroupNamesFacesImageWidget::modelReset()
{
    deleteLines(m_rowLines);
    // keys() is a copy, so removeFaceItem may change the map during the loop.
    for (const QRectF &face : m_faceItems.keys())
        removeFaceItem(face);
    for (int row = 0; row < m_model->rowCount(); ++row)
        addFaceItem(m_model->index(row, GroupNamesFacesModel::RectangleColumn).data(Qt::EditRole).toRectF());
}

void GroupNamesFacesImageWidget::rowsInserted(const QModelIndex &, int first, int last)
{
    for (int row = first; row <= last; ++row)
        addFaceItem(m_model->index(row, GroupNamesFacesModel::RectangleColumn).data(Qt::EditRole).toRectF());
}

// Runs before the removal because the rows must still exist for their rectangles to be read;
// afterwards the same numbers would name other faces or none.
void GroupNamesFacesImageWidget::rowsAboutToBeRemoved(const QModelIndex &, int first, int last)
{
    for (int row = first; row <= last; ++row)
        removeFaceItem(m_model->index(row, GroupNamesFacesModel::RectangleColumn).data(Qt::EditRole).toRectF());
}

void GroupNamesFacesImageWidget::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                             const QVector<int> &)
{
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QRectF face = m_model->index(row, GroupNamesFacesModel::RectangleColumn).data(Qt::EditRole).toRectF();
        GraphicsFaceItemGroup *item = m_faceItems.value(face);
        if (!item)
            continue;
        // Only the status and key columns show on an item; a notice for column 5 alone, the
        // misrecognised keys, changes nothing here.
        for (int column = topLeft.column(); column <= bottomRight.column(); ++column) {
            if (column == GroupNamesFacesModel::StatusColumn)
                item->rectItem()->setPen(FaceStatusPen(m_model->status(face)));
            else if (column == GroupNamesFacesModel::RecognizedKeyColumn)
                item->setToolTip(m_model->index(row, column).data().toString());
        }
    }
}

void GroupNamesFacesImageWidget::facesArranged()
{
    deleteLines(m_rowLines);
    // Sorted maps put the faces in order whatever the model's order. Gaps in the positions do not
    // matter: faces at 0 and 2 become neighbours. Of two faces with one place, the later replaces
    // the earlier.
    QMap<int, QMap<int, QRectF>> rows; // row, then position
    for (const QRectF &face : m_model->faces()) {
        const RowPosition place = m_model->rowPosition(face);
        if (place.arranged())
            rows[place.row][place.position] = face;
    }
    // The model's places replace whatever links earlier drags left in the map.
    m_rightNeighbours.clear();
    for (const QMap<int, QRectF> &row : rows) {
        const QList<QRectF> faces = row.values();
        // A row of three faces gives two links, a row of one gives none.
        for (int i = 0; i + 1 < faces.size(); ++i) {
            m_rightNeighbours[faces[i]] = faces[i + 1];
            m_rowLines.insert({faces[i], faces[i + 1]},
                              addRowLine(faces[i], faces[i + 1], GraphicsRowLineItemGroup::Committed));
        }
    }
}

// --- Selection

void GroupNamesFacesImageWidget::selectFaces(const QList<QRectF> &faces)
{
    // Clearing and setting the selection emits selectionChanged at once; the flag keeps a
    // selection made by the caller from being reported back as the user's.
    m_selectionSync = true;
    m_scene->clearSelection();
    for (const QRectF &face : faces) {
        if (GraphicsFaceItemGroup *item = m_faceItems.value(face))
            item->setSelected(true);
    }
    m_selectionSync = false;
}

void GroupNamesFacesImageWidget::selectionChanged()
{
    if (m_selectionSync)
        return;
    QList<QRectF> faces;
    for (QGraphicsItem *item : m_scene->selectedItems()) {
        if (auto *face = dynamic_cast<GraphicsFaceItemGroup *>(item))
            faces.append(face->face());
    }
    emit facesSelected(faces);
}

// --- Adding faces and linking them

void GroupNamesFacesImageWidget::createFace(const QPointF &point)
{
    // Without a photograph the divisions below would be by zero.
    if (m_image.isNull())
        return;
    // The new face takes the size of the largest existing face by area and is centred on the
    // point. At (500, 250) on a photograph of 1000 by 500, a size of 0.1 by 0.2 gives left 0.45
    // and top 0.4.
    QSizeF size(0, 0);
    for (const QRectF &face : m_model->faces()) {
        if (face.width() * face.height() > size.width() * size.height())
            size = face.size();
    }
    m_model->add(QRectF(point.x() / m_image.width() - size.width() * 0.5,
                        point.y() / m_image.height() - size.height() * 0.5, size.width(), size.height()));
}

GraphicsFaceItemGroup *GroupNamesFacesImageWidget::faceAt(const QPointF &point, bool *onLine) const
{
    QGraphicsItem *item = m_scene->itemAt(point, QTransform());
    // The hit may be the rectangle or line inside a group, so it is lifted to its group before the
    // type is tested. The photograph has no group and yields null with onLine false.
    QGraphicsItem *group = item ? (item->group() ? item->group() : item) : nullptr;
    auto *face = dynamic_cast<GraphicsFaceItemGroup *>(group);
    *onLine = !face && dynamic_cast<GraphicsRowLineItemGroup *>(group);
    return face;
}

bool GroupNamesFacesImageWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        fitView();
    if (watched == m_scene) {
        // The cast comes before the type is known; the pointer is used only in the mouse cases,
        // where it holds.
        auto *mouse = static_cast<QGraphicsSceneMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::GraphicsSceneMousePress:
            mousePress(mouse);
            break;
        case QEvent::GraphicsSceneMouseMove:
            mouseMove(mouse);
            break;
        case QEvent::GraphicsSceneMouseRelease:
            mouseRelease();
            break;
        case QEvent::GraphicsSceneMouseDoubleClick:
            createFace(mouse->scenePos());
            break;
        default:
            break;
        }
    }
    // The scene goes on with the event: pressing a face also selects it.
    return QWidget::eventFilter(watched, event);
}

// Appends to the path without clearing it, so a press left over from an earlier click is still
// there. Clicking A and then B gives the path A, B, which the release links with A on the left;
// here the order of clicks decides, not the position.
void GroupNamesFacesImageWidget::mousePress(QGraphicsSceneMouseEvent *event)
{
    m_pressPosition = m_currentPosition = event->scenePos();
    bool onLine = false;
    if (GraphicsFaceItemGroup *face = faceAt(m_pressPosition, &onLine)) {
        emit faceClicked(face->face());
        m_dragPath.append(face->face());
    } else if (!onLine) {
        m_dragPath.append(QRectF()); // the photograph: a link to nothing
    }
}

void GroupNamesFacesImageWidget::mouseMove(QGraphicsSceneMouseEvent *event)
{
    // The view tracks the pointer; only a drag builds the path.
    if (event->buttons() == Qt::NoButton || m_image.isNull())
        return;
    const QPointF position = event->scenePos();
    bool onLine = false;
    if (GraphicsFaceItemGroup *face = faceAt(position, &onLine)) {
        if (!m_dragPath.contains(face->face())) {
            m_dragPath.append(face->face());
            // Faces are linked from left to right whichever way the pointer moves; equal x puts
            // the upper face first. The null entry has its centre at (0, 0) and so sorts ahead of
            // faces lying further right.
            std::stable_sort(m_dragPath.begin(), m_dragPath.end(), [this](const QRectF &a, const QRectF &b) {
                const QPointF ca = centre(a), cb = centre(b);
                return ca.x() != cb.x() ? ca.x() < cb.x() : ca.y() < cb.y();
            });
            m_timer.start(kProvisionalDelayMs);
        }
    } else if (!onLine) {
        // Back over the photograph: only the faces within the span from the press to the pointer.
        const double lo = qMin(m_pressPosition.x(), position.x()) / m_image.width();
        const double hi = qMax(m_pressPosition.x(), position.x()) / m_image.width();
        QList<QRectF> trimmed;
        for (const QRectF &face : m_dragPath) {
            if (face.x() + face.width() >= lo && face.x() < hi)
                trimmed.append(face);
        }
        // Trimming only takes entries out, so equal sizes mean an unchanged path.
        if (trimmed.size() != m_dragPath.size()) {
            m_dragPath = trimmed;
            m_timer.start(kProvisionalDelayMs);
        }
    }
    m_currentPosition = position;
}

// Brings the provisional lines in step with the path, reusing those whose pair remains. When A, C
// becomes A, B, C, the lines A-B and B-C are added, and A-C, left behind in the old map, is
// deleted. Pairs with a null end get no line.
void GroupNamesFacesImageWidget::mouseTimeout()
{
    QMap<FacePair, GraphicsRowLineItemGroup *> kept;
    for (int i = 0; i + 1 < m_dragPath.size(); ++i) {
        const FacePair pair(m_dragPath[i], m_dragPath[i + 1]);
        if (pair.first.isNull() || pair.second.isNull() || kept.contains(pair))
            continue;
        GraphicsRowLineItemGroup *line = m_provisionalLines.take(pair);
        kept.insert(pair, line ? line : addRowLine(pair.first, pair.second, GraphicsRowLineItemGroup::Provisional));
    }
    deleteLines(m_provisionalLines);
    m_provisionalLines = kept;
}

void GroupNamesFacesImageWidget::mouseRelease()
{
    // A pending redraw is done now, so the timer cannot fire after the drag has ended.
    if (m_timer.isActive()) {
        m_timer.stop();
        mouseTimeout();
    }
    // A single press waits for the next one.
    if (m_dragPath.size() < 2)
        return;
    // Links each neighbouring pair of the path. With P to B and B to D in the map, the path A, B
    // makes D the right neighbour of P and B that of A. A null a only takes b out of its row; a
    // null b leaves a with nothing to its right.
    for (int i = 0; i + 1 < m_dragPath.size(); ++i) {
        const QRectF &a = m_dragPath[i];
        const QRectF &b = m_dragPath[i + 1];
        // p: b's left neighbour so far (the first in key order); b leaves p's row.
        QRectF p;
        for (auto it = m_rightNeighbours.constBegin(); it != m_rightNeighbours.constEnd(); ++it) {
            if (it.value() == b) {
                p = it.key();
                break;
            }
        }
        // The link is already there; going on would first undo it.
        if (!p.isNull() && p == a)
            continue;
        if (!p.isNull())
            m_rightNeighbours[p] = m_rightNeighbours.value(b);
        if (!a.isNull())
            m_rightNeighbours[a] = b;
    }

    // Rows by the model's faces, ending at a face met again: hand-made links may loop.
    const QList<QRectF> faces = m_model->faces();
    // The links as model rows, left to right. Null ends and rectangles that are no longer faces
    // drop out here.
    QMap<int, int> links;
    for (auto it = m_rightNeighbours.constBegin(); it != m_rightNeighbours.constEnd(); ++it) {
        const int from = m_model->indexOf(it.key());
        const int to = it.value().isNull() ? -1 : m_model->indexOf(it.value());
        if (from >= 0 && to >= 0)
            links.insert(from, to);
    }
    const QMap<QRectF, RowPosition> positions = RowPositions(faces, ChainFaceRows(faces.size(), links));

    // The drag state is cleared before arrange(), so whatever its signals set off finds no path
    // and no provisional lines.
    m_pressPosition = m_currentPosition = QPointF();
    m_dragPath.clear();
    deleteLines(m_provisionalLines);
    m_model->arrange(positions);
}
