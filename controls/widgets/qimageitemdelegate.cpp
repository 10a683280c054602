#include "controls/widgets/qimageitemdelegate.h"

#include <QPainter>

namespace {

constexpr int kMargin = 5;

// The cell's display data as an image: a QImage, else the first of a list of them; null otherwise.
QImage cellImage(const QModelIndex &index)
{
    const QVariant data = index.data(Qt::DisplayRole);
    QImage image;
    if (data.canConvert<QImage>())
        image = data.value<QImage>();
    if (image.isNull() && data.canConvert<QList<QImage>>()) {
        const QList<QImage> images = data.value<QList<QImage>>();
        if (!images.isEmpty())
            image = images.first();
    }
    return image;
}

// Where the image goes in the cell: scaled to fit the cell less its margin, centred.
QRect imageTarget(const QRect &cell, const QSize &size)
{
    if (size.isEmpty())
        return QRect();
    const int freeWidth = cell.width() - 2 * kMargin;
    const int freeHeight = cell.height() - 2 * kMargin;
    const double scale = std::min(double(freeWidth) / size.width(), double(freeHeight) / size.height());
    const int width = int(size.width() * scale);
    const int height = int(size.height() * scale);
    return QRect(cell.left() + kMargin + (freeWidth - width) / 2, cell.top() + kMargin + (freeHeight - height) / 2,
                 width, height);
}

} // namespace

QImageItemDelegate::QImageItemDelegate(QWidget *parent) : QStyledItemDelegate(parent) {}

void QImageItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const QImage image = cellImage(index);
    if (image.isNull())
        return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect target = imageTarget(option.rect, image.size());
    painter->setClipRect(target);
    painter->fillRect(target, option.backgroundBrush);
    painter->drawImage(target, image);
    // A QRect outline covers one pixel more than the rectangle: drawn one smaller it lies inside.
    painter->setPen(QPen(Qt::black, 0));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(target.adjusted(0, 0, -1, -1));
    painter->restore();
}
