#pragma once
// CGroupImagesFoldersView: the left pane of the images mode, the job's folders under "All",
// "Unallocated" and "Folders". Choosing an item tells the owner what the images view shows. Each
// folder's state picture says whether it has a group; clicking it (or Space) makes or deletes that
// group. Images dragged from the images view onto a folder join the folder's group at the front;
// folders are made, renamed, deleted and moved (by dragging inside the tree) here. A job opened or
// made selects "All", so that the images show at once.
#include "document/documentuser.h"
#include "foundation/graphics/dragdroptarget.h"
#include "groups/images/groupimagedrop.h"
#include "groups/images/groupimagesfoldersviewowner.h"
#include "model/objectid.h"
#include "platform/ui/window/view.h"

#include <map>

class CMyTreeCtrl;
class QTreeWidgetItem;

class CGroupImagesFoldersView : public ui::View, public CDragDropTarget, public CTheDocumentUser {
public:
    static constexpr UINT IDC_TREE = 3016;
    static constexpr UINT IDB_TREE_STATES = 639;
    enum : UINT { ID_NEW_FOLDER = 33501, ID_RENAME = 32815, ID_DELETE = 32811 };
    // The pictures of the two image lists.
    enum Image { ImageFoldersRoot = 1, ImageFolder = 2, ImageOpenFolder = 3, ImageTop = 6, ImageTopSelected = 7 };
    enum State { StateNone = 0, StateNoGroup = 1, StateGroup = 2 };

    // `owner` may be null: choices are then told to nobody.
    CGroupImagesFoldersView(CTheDocument *document, CGroupImagesFoldersViewOwner *owner, QWidget *parent = nullptr);
    ~CGroupImagesFoldersView() override;

    CMyTreeCtrl &Tree() const { return *m_tree; }
    QTreeWidgetItem *AllItem() const { return m_all; }
    QTreeWidgetItem *UnallocatedItem() const { return m_unallocated; }
    QTreeWidgetItem *FoldersItem() const { return m_folders; }
    // The folder's item ("Folders" for the empty id); null when none.
    QTreeWidgetItem *FolderItem(const CString &folderId) const;
    // The folder an item stands for ("Folders": the empty id); null for the other items and none.
    const CString *ItemFolder(QTreeWidgetItem *item) const;
    // Whether both maps hold exactly the folder items and "Folders", each in both directions.
    bool MapsMatchTree() const;

    // Fills the tree from the job (as when a job is opened); no item is current.
    void Rebuild();

    // Makes the folder's group, or deletes it (asking first when it holds anything).
    void ToggleGroup(const CString &folderId);
    // The folder item's state picture from whether the folder has a group.
    void UpdateGroupIcon(const CString &folderId);

    void OnNewFolder();
    void OnRename();
    void OnDelete();

    // Images dragged from the images view (drop effect "move" over the tree, else none).
    DWORD OnDragEnter(QWidget *window, const QMimeData *data, DWORD keyState, CPoint point) override;
    DWORD OnDragOver(QWidget *window, const QMimeData *data, DWORD keyState, CPoint point) override;
    void OnDragLeave(QWidget *window) override;
    // False when the data is not dragged images, or when they would stay in their own group.
    bool OnDrop(QWidget *window, const QMimeData *data, DWORD dropEffect, CPoint point) override;
    // The drop itself: the images join the target folder's group (made when it has none; no target:
    // nowhere) and then leave their source group. False when the source group is the target's.
    // Errors pass on; what was stored before them stays.
    bool DropImages(const ImageIdsDrop &drop, const CString *targetFolder);

    int OnEvent(EventSource *source, Event &event) override;

protected:
    void OnSize(UINT type, int cx, int cy) override;

private:
    struct ItemMap {
        std::map<CString, QTreeWidgetItem *, IdLess> items;
        std::map<QTreeWidgetItem *, CString> ids;
    };

    void registerCommands();
    bool isTop(QTreeWidgetItem *item) const;
    void clear();
    QTreeWidgetItem *insertFolder(const CString &folderId, QTreeWidgetItem *parent, bool sorted);
    void insertChildren(const CString &folderId, QTreeWidgetItem *parent);
    void deleteSubtree(QTreeWidgetItem *item);
    void forgetSubtree(QTreeWidgetItem *item);
    void updateAllGroupIcons();
    void onSelectionChanged();
    bool onKey(QKeyEvent *event);
    bool onEndLabelEdit(QTreeWidgetItem *item, const QString *text);
    void onBeginDrag(QTreeWidgetItem *item);
    void onDragMove(const QPoint &point);
    void onDragEnd(const QPoint &point);
    void endDrag();
    // The tree item under a point of this view; null over blank space.
    QTreeWidgetItem *itemAt(CPoint point) const;

    CMyTreeCtrl *m_tree = nullptr;
    CGroupImagesFoldersViewOwner *m_owner;
    QTreeWidgetItem *m_all = nullptr;
    QTreeWidgetItem *m_unallocated = nullptr;
    QTreeWidgetItem *m_folders = nullptr;
    ItemMap m_map;
    QTreeWidgetItem *m_dragItem = nullptr;
    bool m_creating = false;
    bool m_clearing = false;
    QTreeWidgetItem *m_restoreItem = nullptr;
};
