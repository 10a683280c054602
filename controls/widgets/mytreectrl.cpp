/*
 * Builds a tree control on QTreeWidget that leaves decisions about clicks, label edits and drags
 * to callbacks set by its owner. Image numbers are kept in item data, and updateIcon turns them
 * into icons shared by items with the same numbers. A label edit runs from EditLabel through the
 * delegate's editor to commitData or closeEditor; m_editing and m_editor are its state, and
 * m_editing is cleared before the owner is told, so it hears of an end once at most. A drag lasts
 * from BeginDragImage to EndDragImage, while the viewport's event filter sends the mouse to the
 * owner.
 */
#include "controls/widgets/mytreectrl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Item data roles of the two image numbers.
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelectedImageRole = Qt::UserRole + 2;
constexpr int kStateImageRole = Qt::UserRole + 3;
// Space between a drag image's picture and its text.
constexpr int kDragImageGap = 3;

// Notes the label editor it makes, so that the tree hears only that editor's end.
class LabelDelegate : public QStyledItemDelegate {
public:
    // `editor` is the tree's own m_editor, held by reference, so delegate and tree look at the
    // same pointer; QPointer turns it null once the editor widget is destroyed.
    LabelDelegate(QObject *parent, QPointer<QWidget> &editor) : QStyledItemDelegate(parent), m_editor(editor) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        m_editor = editor;
        return editor;
    }
    // Enter ends the label edit at once, as a tree control's does: the base class would only
    // queue the commit, so the owner would hear the text after the key press has returned.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && object == m_editor) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                QWidget *editor = m_editor;
                // The view's commitData runs inside this signal, so the owner has answered before
                // the editor closes. Closing first would end the edit without a text.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    QPointer<QWidget> &m_editor;
};

} // namespace

CMyTreeCtrl::CMyTreeCtrl(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Dragging has to be enabled for the view to call startDrag, which is overridden to hand the
    // drag to the owner.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setUniformRowHeights(true);
    // Mouse events of the viewport pass through eventFilter before the view handles them; state
    // picture clicks and drags depend on it.
    viewport()->installEventFilter(this);
    setItemDelegate(new LabelDelegate(this, m_editor));
    // The callback is looked up at each signal, so the owner may set or replace it after
    // construction.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (selectionChanged)
            selectionChanged();
    });
}

CMyTreeCtrl::~CMyTreeCtrl() = default;

namespace {

// Takes whole squares only: a strip 50 wide with size 16 gives pictures at 0, 16 and 32, and the
// last 2 columns are dropped. A size of 0 or less gives none; without that test, size 0 would loop
// forever.
std::vector<QPixmap> cutStrip(const QImage &strip, int size)
{
    std::vector<QPixmap> pictures;
    for (int x = 0; size > 0 && x + size <= strip.width(); x += size)
        pictures.push_back(QPixmap::fromImage(strip.copy(x, 0, size, size)));
    return pictures;
}

} // namespace

void CMyTreeCtrl::SetImageList(const QImage &strip, int size)
{
    m_images = cutStrip(strip, size);
    // The cache knows image numbers only, so icons made from the previous strip would otherwise be
    // handed out for the new one.
    m_icons.clear();
    m_imageSize = size > 0 ? size : 0;
    // The icon area holds both lists side by side: a state size of 12 and an image size of 16 make
    // icons 28 wide and 16 high.
    setIconSize(QSize(m_stateSize + m_imageSize, std::max(m_stateSize, m_imageSize)));
}

void CMyTreeCtrl::SetStateImageList(const QImage &strip, int size)
{
    m_stateImages = cutStrip(strip, size);
    m_icons.clear();
    m_stateSize = size > 0 ? size : 0;
    setIconSize(QSize(m_stateSize + m_imageSize, std::max(m_stateSize, m_imageSize)));
}

void CMyTreeCtrl::setImages(QTreeWidgetItem *item, int image, int selectedImage)
{
    item->setData(0, kImageRole, image);
    item->setData(0, kSelectedImageRole, selectedImage);
    // Reads both numbers back from the item, so they have to be stored first.
    updateIcon(item);
}

QPixmap CMyTreeCtrl::withState(const QPixmap &picture, int state) const
{
    if (m_stateSize == 0)
        return picture;
    // With a state list set, the canvas is as wide as both pictures even for state 0, so the
    // normal pictures line up from row to row.
    QPixmap both(iconSize());
    both.fill(Qt::transparent);
    QPainter painter(&both);
    if (state > 0 && state < int(m_stateImages.size()))
        painter.drawPixmap(0, 0, m_stateImages[size_t(state)]);
    if (!picture.isNull())
        painter.drawPixmap(m_stateSize, 0, picture);
    return both;
}

void CMyTreeCtrl::updateIcon(QTreeWidgetItem *item)
{
    const int state = GetItemStateImage(item);
    const auto key = std::make_tuple(GetItemImage(item), GetItemSelectedImage(item), state);
    if (const auto known = m_icons.find(key); known != m_icons.end()) {
        item->setIcon(0, known->second);
        return;
    }
    // A number outside the list, such as -1, yields a null pixmap.
    const auto picture = [this](int i) { return i >= 0 && i < int(m_images.size()) ? m_images[size_t(i)] : QPixmap(); };
    const QPixmap normal = picture(GetItemImage(item));
    const QPixmap selected = picture(GetItemSelectedImage(item));
    QIcon icon;
    if (!normal.isNull() || state > 0)
        icon.addPixmap(withState(normal, state), QIcon::Normal);
    // A state must also show on a selected row, so without a selected picture the normal one is
    // painted beside it. With state 0 nothing is added, and QIcon derives the selected look from
    // the normal pixmap.
    if (!selected.isNull() || state > 0)
        icon.addPixmap(withState(selected.isNull() ? normal : selected, state), QIcon::Selected);
    m_icons.emplace(key, icon);
    item->setIcon(0, icon);
}

void CMyTreeCtrl::SetItemStateImage(QTreeWidgetItem *item, int state)
{
    if (!item)
        return;
    item->setData(0, kStateImageRole, state);
    updateIcon(item);
}

int CMyTreeCtrl::GetItemStateImage(const QTreeWidgetItem *item) const
{
    return item ? item->data(0, kStateImageRole).toInt() : 0;
}

// Asks the style where the item's icon goes and tests the left m_stateSize pixels of that area,
// since the state picture is painted into the icon. With the icon at x = 40 and a state size of
// 12, x from 40 to 51 counts.
QTreeWidgetItem *CMyTreeCtrl::HitTestStateImage(const QPoint &point) const
{
    QTreeWidgetItem *item = itemAt(point);
    if (!item || m_stateSize == 0 || GetItemStateImage(item) <= 0)
        return nullptr;
    QStyleOptionViewItem option = viewOptions();
    option.rect = visualItemRect(item);
    option.features |= QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
    option.decorationSize = iconSize();
    option.icon = item->icon(0);
    option.text = item->text(0);
    const QRect decoration = style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
    const QRect state(decoration.left(), decoration.top(), m_stateSize, decoration.height());
    return state.contains(point) ? item : nullptr;
}

// The one ordering behind InsertItem, SortChildren and PlaceSorted. It has to stay strict (equal
// texts answer false both ways), as std::stable_sort requires.
bool CMyTreeCtrl::SortsBefore(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

QTreeWidgetItem *CMyTreeCtrl::MakeItem(const QString &text, int image, int selectedImage)
{
    auto *item = new QTreeWidgetItem(QStringList(text));
    // A QTreeWidgetItem is not editable by default, and EditLabel could not open an editor without
    // this flag.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    setImages(item, image, selectedImage);
    return item;
}

QTreeWidgetItem *CMyTreeCtrl::InsertItem(const QString &text, int image, int selectedImage, QTreeWidgetItem *parent,
                                         bool sorted)
{
    QTreeWidgetItem *item = MakeItem(text, image, selectedImage);
    const int count = parent ? parent->childCount() : topLevelItemCount();
    int at = count;
    if (sorted)
        for (int i = 0; i < count; ++i) {
            const QTreeWidgetItem *sibling = parent ? parent->child(i) : topLevelItem(i);
            // The strict comparison puts the item after equal texts: b goes into a, B, c at place
            // 2. With no later sibling, `at` keeps the count, which is the end.
            if (SortsBefore(text, sibling->text(0))) {
                at = i;
                break;
            }
        }
    if (parent)
        parent->insertChild(at, item);
    else
        insertTopLevelItem(at, item);
    return item;
}

void CMyTreeCtrl::DeleteItem(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Walks up through the parents, so a drop target or edited item deeper in the deleted branch
    // is found too. Both pointers are cleared before the delete, or later calls would use a
    // destroyed item.
    const auto within = [item](QTreeWidgetItem *other) {
        for (; other; other = other->parent())
            if (other == item)
                return true;
        return false;
    };
    if (within(m_dropTarget))
        m_dropTarget = nullptr;
    if (within(m_editing))
        m_editing = nullptr;
    delete item;
}

void CMyTreeCtrl::SetItemText(QTreeWidgetItem *item, const QString &text)
{
    if (item)
        item->setText(0, text);
}

void CMyTreeCtrl::SetItemBold(QTreeWidgetItem *item, bool bold)
{
    // font() returns a copy, so the changed font has to be stored back. The item must not be null
    // here, unlike in SetItemText.
    QFont font = item->font(0);
    font.setBold(bold);
    item->setFont(0, font);
}

bool CMyTreeCtrl::IsItemBold(const QTreeWidgetItem *item) const
{
    return item && item->font(0).bold();
}

int CMyTreeCtrl::GetItemImage(const QTreeWidgetItem *item) const
{
    return item ? item->data(0, kImageRole).toInt() : -1;
}

int CMyTreeCtrl::GetItemSelectedImage(const QTreeWidgetItem *item) const
{
    return item ? item->data(0, kSelectedImageRole).toInt() : -1;
}

void CMyTreeCtrl::SortChildren(QTreeWidgetItem *parent)
{
    // The items are taken out, sorted as a plain list and added back in one call. Top-level items
    // are taken from the front, which keeps their order for the stable sort.
    QList<QTreeWidgetItem *> children = parent ? parent->takeChildren() : [this] {
        QList<QTreeWidgetItem *> top;
        while (topLevelItemCount() > 0)
            top.push_back(takeTopLevelItem(0));
        return top;
    }();
    std::stable_sort(children.begin(), children.end(), [](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        return SortsBefore(a->text(0), b->text(0));
    });
    if (parent)
        parent->addChildren(children);
    else
        addTopLevelItems(children);
}

void CMyTreeCtrl::PlaceSorted(QTreeWidgetItem *item)
{
    if (!item || !indexFromItem(item).isValid())
        return;
    QTreeWidgetItem *parent = item->parent();
    const int from = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
    const int count = parent ? parent->childCount() : topLevelItemCount();
    // `to` counts the siblings that do not sort after the item and leaves the item itself out, so
    // it is an index into the list once the item is taken out. For z, b, c with z at 0, both
    // others count and `to` is 2.
    int to = 0;
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem *sibling = parent ? parent->child(i) : topLevelItem(i);
        if (i != from && !SortsBefore(item->text(0), sibling->text(0)))
            ++to;
    }
    if (to == from)
        return;
    // Taking the item out forgets which items of its branch are expanded, and the view may move the
    // selection and the current item meanwhile: all three are put back as they were.
    std::vector<QTreeWidgetItem *> expanded;
    std::function<void(QTreeWidgetItem *)> noteExpanded = [&](QTreeWidgetItem *branch) {
        if (branch->isExpanded())
            expanded.push_back(branch);
        for (int i = 0; i < branch->childCount(); ++i)
            noteExpanded(branch->child(i));
    };
    noteExpanded(item);
    const QList<QTreeWidgetItem *> selected = selectedItems();
    QTreeWidgetItem *current = currentItem();
    // Blocks the tree's signals until the method ends, so itemSelectionChanged, and with it
    // selectionChanged, stays quiet.
    const QSignalBlocker quiet(this);
    if (parent)
        parent->insertChild(to, parent->takeChild(from));
    else
        insertTopLevelItem(to, takeTopLevelItem(from));
    for (QTreeWidgetItem *branch : expanded)
        branch->setExpanded(true);
    clearSelection();
    for (QTreeWidgetItem *again : selected)
        again->setSelected(true);
    // NoUpdate moves the current item alone and leaves the selection just restored.
    if (current)
        selectionModel()->setCurrentIndex(indexFromItem(current), QItemSelectionModel::NoUpdate);
}

QTreeWidgetItem *CMyTreeCtrl::GetSelectedItem() const
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

void CMyTreeCtrl::SelectItem(QTreeWidgetItem *item)
{
    // The view would commit the edit itself while it changes the current item, and the owner's
    // answer (a rename that moves items, a selection of its own) would pull the rows from under it.
    EndEditLabelNow(false);
    if (!item) {
        clearSelection();
        return;
    }
    setCurrentItem(item);
    item->setSelected(true);
    scrollToItem(item);
}

QTreeWidgetItem *CMyTreeCtrl::HitTest(const QPoint &point) const
{
    return itemAt(point);
}

void CMyTreeCtrl::SelectDropTarget(QTreeWidgetItem *item)
{
    if (m_dropTarget == item)
        return;
    // The highlight lives in the item's background brush, so the former target gets an empty brush
    // before the new one is noted.
    if (m_dropTarget)
        m_dropTarget->setBackground(0, QBrush());
    m_dropTarget = item;
    if (item)
        item->setBackground(0, palette().brush(QPalette::Highlight));
}

bool CMyTreeCtrl::EditLabel(QTreeWidgetItem *item)
{
    if (!item || (beginLabelEdit && !beginLabelEdit(item)))
        return false;
    scrollToItem(item);
    // commitData and closeEditor take the edited item from here, so it is set before the editor
    // exists.
    m_editing = item;
    editItem(item, 0);
    return true;
}

void CMyTreeCtrl::EndEditLabelNow(bool cancel)
{
    if (!m_editing || !m_editor)
        return;
    QWidget *editor = m_editor;
    // commitData clears m_editing, so the close below then only closes. When cancelling,
    // closeEditor finds m_editing still set and reports the end with a null text.
    if (!cancel)
        commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void CMyTreeCtrl::commitData(QWidget *editor)
{
    // The owner decides whether the text stays; the model is changed here only when it does.
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!m_editing || !line || editor != m_editor)
        return;
    const QString text = line->text();
    QTreeWidgetItem *item = m_editing;
    // Cleared before the callback, so that a call the owner makes from it, such as SelectItem,
    // does not end the same edit again.
    m_editing = nullptr;
    const bool accepted = endLabelEdit ? endLabelEdit(item, &text) : true;
    // The owner may have deleted the item meanwhile (DeleteItem forgets it then).
    if (accepted && indexFromItem(item).isValid())
        item->setText(0, text);
}

void CMyTreeCtrl::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The editor's deletion is only scheduled by this call, so m_editor can still be compared with
    // it afterwards.
    QTreeWidget::closeEditor(editor, hint);
    // Escape, or a close without a commit: the edit ends without a text.
    if (m_editing && editor == m_editor)
        endLabel(nullptr);
}

void CMyTreeCtrl::endLabel(const QString *text)
{
    QTreeWidgetItem *item = m_editing;
    m_editing = nullptr;
    if (endLabelEdit)
        endLabelEdit(item, text);
}

QImage CMyTreeCtrl::CreateDragImage(QTreeWidgetItem *item) const
{
    if (!item)
        return QImage();
    const QPixmap picture = item->icon(0).pixmap(iconSize());
    const QFontMetrics metrics(item->font(0));
    const QString text = item->text(0);
    // A gap stands before and after the text: an icon 16 wide and a text 40 wide give 16 + 3 + 40
    // + 3 = 62.
    const int width = iconSize().width() + kDragImageGap + metrics.horizontalAdvance(text) + kDragImageGap;
    const int height = std::max(iconSize().height(), metrics.height());
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(palette().color(QPalette::Base));
    QPainter painter(&image);
    painter.drawPixmap(0, (height - picture.height()) / 2, picture);
    painter.setFont(item->font(0));
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QRect(iconSize().width() + kDragImageGap, 0, width, height), Qt::AlignVCenter | Qt::AlignLeft,
                     text);
    return image;
}

void CMyTreeCtrl::BeginDragImage(const QImage &image, const QPoint &hotSpot, const QPoint &point)
{
    EndDragImage();
    m_dragImage = new QLabel(viewport());
    // The label can lie under the pointer, and the viewport has to keep getting the mouse events
    // that eventFilter watches for.
    m_dragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dragImage->setPixmap(QPixmap::fromImage(image));
    m_dragImage->resize(image.size());
    m_dragHotSpot = hotSpot;
    // A pointer at (50, 40) and a hot spot of (8, 8) put the label at (42, 32), in viewport
    // coordinates because the viewport is its parent.
    m_dragImage->move(point - hotSpot);
    m_dragImage->show();
}

void CMyTreeCtrl::EndDragImage()
{
    // IsDragging goes by this pointer, so clearing it also gives the mouse and Escape back to the
    // tree. Without a drag the call does nothing.
    delete m_dragImage;
    m_dragImage = nullptr;
}

QPoint CMyTreeCtrl::GetDragImagePosition() const
{
    return m_dragImage ? m_dragImage->pos() : QPoint();
}

void CMyTreeCtrl::startDrag(Qt::DropActions)
{
    // No system drag: the owner drags items inside the tree itself.
    // The pressed item is the current one.
    if (beginDrag && !IsDragging() && currentItem())
        beginDrag(currentItem());
}

bool CMyTreeCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && !IsDragging() && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton && stateImageClicked)
            if (QTreeWidgetItem *item = HitTestStateImage(press->pos())) {
                stateImageClicked(item);
                return true;
            }
    }
    if (watched != viewport() || !IsDragging())
        return QTreeWidget::eventFilter(watched, event);
    // While an item is dragged the tree neither selects nor starts drags: the owner has the mouse.
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPoint point = static_cast<QMouseEvent *>(event)->pos();
        // The label moves before the callback, which may end the drag and so delete it.
        m_dragImage->move(point - m_dragHotSpot);
        if (dragMove)
            dragMove(point);
        return true;
    }
    case QEvent::MouseButtonRelease:
        // Releases of other buttons are swallowed without ending the drag.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && dragEnd)
            dragEnd(static_cast<QMouseEvent *>(event)->pos());
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return QTreeWidget::eventFilter(watched, event);
    }
}

void CMyTreeCtrl::keyPressEvent(QKeyEvent *event)
{
    // Escape during a drag goes to dragCancel ahead of keyDown; other keys take their usual way
    // even then.
    if (IsDragging() && event->key() == Qt::Key_Escape) {
        if (dragCancel)
            dragCancel();
        event->accept();
        return;
    }
    if (keyDown && keyDown(event)) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
