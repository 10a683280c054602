#pragma once
// RunDrag: a drag as the windows run it unless a test puts a runner of its own in its place.
#include <Qt>

class QMimeData;
class QWidget;

// Runs a QDrag of `data` (which the drag takes over) from `source` to its end: the action of the drop.
Qt::DropAction RunDrag(QWidget *source, QMimeData *data, Qt::DropActions actions);
