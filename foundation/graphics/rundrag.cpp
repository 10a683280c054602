/*
 * Blocks in exec until the drag ends; the source is the QDrag's parent.
 */
#include "foundation/graphics/rundrag.h"

#include <QDrag>
#include <QMimeData>

Qt::DropAction RunDrag(QWidget *source, QMimeData *data, Qt::DropActions actions)
{
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    return drag->exec(actions);
}
