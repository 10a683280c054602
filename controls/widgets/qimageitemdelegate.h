#pragma once
// A table or list cell that shows its image: the display data, a QImage or the first of a
// QList<QImage>, scaled into the cell with a margin of 5 pixels, centred, and outlined in black.
#include <QStyledItemDelegate>

class QImageItemDelegate : public QStyledItemDelegate {
public:
    explicit QImageItemDelegate(QWidget *parent = nullptr);

    // The base delegate's cell (background, selection, focus), then the image, when the cell has one
    // of some size: scaled by the smaller of (cell width - 10) / width and (cell height - 10) / height
    // (drawn sizes truncated), centred in the cell less its margin, over the option's background
    // brush, with a 1-pixel black outline inside the drawn area.
    // The size hint is the base delegate's.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
