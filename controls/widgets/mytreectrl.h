#pragma once
// CMyTreeCtrl: the program's tree control, a QTreeWidget in the manner of a Windows tree view.
// Items show two pictures from the control's image list, one while not selected and one while
// selected (an image list is a strip of square pictures); top-level items can be bold. Items are
// added at the end or in sorted place ("sorted by text": without regard to case), children are
// sorted on request. Labels are edited only when the owner asks (EditLabel), and the owner decides
// at the end whether the new text stays. A drop target is highlighted apart from the selection.
// Dragging an item does not start a system drag: the owner is told (beginDrag), may show the item's
// drag image (BeginDragImage), then hears the moves, the release and Escape until EndDragImage.
// Items may also show a state picture left of their picture, from a second image list (as a
// Windows tree's state images: state n shows picture n of that list, 0 none); a click on it and the
// keys pressed in the tree are offered to the owner first.
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

class QLabel;

class CMyTreeCtrl : public QTreeWidget {
public:
    explicit CMyTreeCtrl(QWidget *parent = nullptr);
    ~CMyTreeCtrl() override;

    // The image list: `strip` cut into `size` x `size` pictures, left to right.
    void SetImageList(const QImage &strip, int size);
    int GetImageCount() const { return int(m_images.size()); }

    // The state image list, cut as the image list is. Items made before keep their pictures.
    void SetStateImageList(const QImage &strip, int size);
    int GetStateImageCount() const { return int(m_stateImages.size()); }
    // The item's state picture (0: none).
    void SetItemStateImage(QTreeWidgetItem *item, int state);
    int GetItemStateImage(const QTreeWidgetItem *item) const;
    // The item whose state picture is at a point of the viewport; null elsewhere.
    QTreeWidgetItem *HitTestStateImage(const QPoint &point) const;

    // Adds an item under `parent` (null: top level) with `text` and the images `image` (normal) and
    // `selectedImage` (-1: none), at the end or, with `sorted`, before the first sibling whose text
    // sorts after it.
    QTreeWidgetItem *InsertItem(const QString &text, int image, int selectedImage, QTreeWidgetItem *parent,
                                bool sorted);
    // An item with `text` and images that is not in the tree yet. Children added under it cost no
    // view updates: a large branch is filled first, then added with addTopLevelItem.
    QTreeWidgetItem *MakeItem(const QString &text, int image, int selectedImage);
    // Deletes the item and its descendants (the caller forgets them first).
    void DeleteItem(QTreeWidgetItem *item);
    void SetItemText(QTreeWidgetItem *item, const QString &text);
    void SetItemBold(QTreeWidgetItem *item, bool bold);
    bool IsItemBold(const QTreeWidgetItem *item) const;
    // The images of an item; -1 when it has none.
    int GetItemImage(const QTreeWidgetItem *item) const;
    int GetItemSelectedImage(const QTreeWidgetItem *item) const;
    // Sorts the direct children of `parent` (null: the top level) by text, without regard to case;
    // equal texts keep their order.
    void SortChildren(QTreeWidgetItem *parent);
    // Moves `item` among its siblings, sorted but for it, to the place its text sorts to (after the
    // siblings of equal text). Its branch keeps what is expanded, and the selection and current item
    // stay, without telling selectionChanged: nothing but the place changed.
    void PlaceSorted(QTreeWidgetItem *item);
    // Whether `a` sorts before `b` as the tree sorts texts.
    static bool SortsBefore(const QString &a, const QString &b);

    // The selected item; null when none. SelectItem(null) removes the selection; an open label
    // edit ends with its text first, so that the owner hears it before the selection moves.
    QTreeWidgetItem *GetSelectedItem() const;
    void SelectItem(QTreeWidgetItem *item);
    // The item at a point of the viewport; null over empty space.
    QTreeWidgetItem *HitTest(const QPoint &point) const;

    // Highlights `item` as the target of a drop (null removes the highlight).
    void SelectDropTarget(QTreeWidgetItem *item);
    QTreeWidgetItem *GetDropHilightItem() const { return m_dropTarget; }

    // Opens the label editor on `item` when beginLabelEdit allows it (or is not set); false when not.
    bool EditLabel(QTreeWidgetItem *item);
    bool IsEditingLabel() const { return m_editing != nullptr; }
    // Ends an open label edit: with the editor's text, or as Escape does when `cancel`.
    void EndEditLabelNow(bool cancel);

    // The item's picture and text on the tree's background, as a drag shows it.
    QImage CreateDragImage(QTreeWidgetItem *item) const;
    // Shows `image` under the pointer, `hotSpot` of it at the pointer, until EndDragImage; while it
    // shows, the viewport's moves, the left button's release and Escape go to the drag callbacks.
    void BeginDragImage(const QImage &image, const QPoint &hotSpot, const QPoint &point);
    void EndDragImage();
    bool IsDragging() const { return m_dragImage != nullptr; }
    // Where the drag image's top left is, in viewport coordinates.
    QPoint GetDragImagePosition() const;

    // The owner's notifications. selectionChanged after each change of the selected item;
    // beginLabelEdit may refuse an edit; endLabelEdit hears the text (null after Escape) and answers
    // whether it stays; beginDrag when the user drags an item; dragMove, dragEnd (left button up) and
    // dragCancel (Escape) while a drag image shows (points in viewport coordinates).
    std::function<void()> selectionChanged;
    std::function<bool(QTreeWidgetItem *)> beginLabelEdit;
    std::function<bool(QTreeWidgetItem *, const QString *)> endLabelEdit;
    std::function<void(QTreeWidgetItem *)> beginDrag;
    std::function<void(const QPoint &)> dragMove;
    std::function<void(const QPoint &)> dragEnd;
    std::function<void()> dragCancel;
    // A left press on an item's state picture (the press is not passed on to the tree).
    std::function<void(QTreeWidgetItem *)> stateImageClicked;
    // A key pressed in the tree; true when the owner took it (the tree then does not see it).
    std::function<bool(QKeyEvent *)> keyDown;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setImages(QTreeWidgetItem *item, int image, int selectedImage);
    void updateIcon(QTreeWidgetItem *item);
    // The state picture before `picture`, or `picture` alone without a state image list.
    QPixmap withState(const QPixmap &picture, int state) const;
    void endLabel(const QString *text);

    std::vector<QPixmap> m_images;
    std::vector<QPixmap> m_stateImages;
    // The icons made so far by (image, selected image, state): items with the same pictures share
    // one icon. Emptied when either image list changes.
    std::map<std::tuple<int, int, int>, QIcon> m_icons;
    int m_imageSize = 0;
    int m_stateSize = 0;
    QTreeWidgetItem *m_dropTarget = nullptr;
    QTreeWidgetItem *m_editing = nullptr;
    QPointer<QWidget> m_editor;
    QLabel *m_dragImage = nullptr;
    QPoint m_dragHotSpot;
};
