#pragma once
// CDetailsFoldersView: the top-left pane of details mode, a tree of the job's folders, its families
// under their family sets, and the sets. The tree mirrors the document: items are added, renamed,
// moved and removed only when the document's events say so. Its commands create folders, families
// and family sets, rename and delete them; a folder dragged inside the tree gets a new parent. Each
// selection is told to the owner (CDetailsFoldersViewOwner), which sets what the other panes show;
// a job opened or made selects "All", so that its rows show at once.
#include "document/documentuser.h"
#include "foundation/graphics/dragdroptarget.h"
#include "model/objectid.h"
#include "platform/ui/window/view.h"

#include <map>

class CMyTreeCtrl;
class QTreeWidgetItem;

// What the tree's selection tells its owner (the details frame).
class CDetailsFoldersViewOwner {
public:
    virtual ~CDetailsFoldersViewOwner() = default;
    virtual void OnAllSelected() = 0;
    // Never raised by this tree: it has no unallocated-subjects root.
    virtual void OnUnallocatedSelected() = 0;
    virtual void OnFoldersRootSelected() = 0;
    virtual void OnFolderSelected(const CString &folderId) = 0;
    // A family set, or the "Families" root with the empty id.
    virtual void OnFamilySetSelected(const CString &setId) = 0;
    virtual void OnFamilySelected(const CString &familyId) = 0;
};

class CDetailsFoldersView : public ui::View, public CTheDocumentUser, public CDragDropTarget {
public:
    static constexpr UINT IDC_TREE = 3016;
    enum : UINT {
        ID_NEW_FOLDER = 33501,
        ID_NEW_ROOT_FOLDER = 34921,
        ID_NEW_FAMILY = 33504,
        ID_NEW_FAMILY_SET = 33507,
        ID_RENAME = 32815,
        ID_DELETE = 32811,
    };
    // The pictures of the image list, in its order.
    enum Image { ImageAll, ImageFolders, ImageFolder, ImageOpenFolder, ImageFamilies, ImageFamily, ImageSelectedFamily };

    // `owner` may be null: selections are then told to nobody.
    CDetailsFoldersView(CTheDocument *document, CDetailsFoldersViewOwner *owner, QWidget *parent = nullptr);
    ~CDetailsFoldersView() override;

    CMyTreeCtrl &Tree() const { return *m_tree; }

    bool IsAllRootSelected() const;
    void SelectAllRoot();
    // Selects the folder's item; removes the selection when the folder has none.
    void SelectFolder(const CString &folderId);

    // The commands (also reached through the command map).
    void OnNewFolder();
    void OnNewRootFolder();
    void OnNewFamily();
    void OnNewFamilySet();
    void OnRename();
    void OnDelete();

    int OnEvent(EventSource *source, Event &event) override;

    // Drops of the data pages' blocks on the tree's items (points in the tree's viewport). The
    // effect: for subjects link with Ctrl and Shift, copy with Ctrl, else move; for families copy
    // with Ctrl, else move. A block that is not read whole is refused with nothing changed.
    bool OnDrop(QWidget *window, const QMimeData *data, DWORD dropEffect, CPoint point) override;
    DWORD OnDragEnter(QWidget *window, const QMimeData *data, DWORD keyState, CPoint point) override;
    void OnDragLeave(QWidget *window) override;
    DWORD OnDragOver(QWidget *window, const QMimeData *data, DWORD keyState, CPoint point) override;

    // The fixed roots and the items of folders, family sets and families (null when none).
    QTreeWidgetItem *AllRoot() const { return m_all; }
    QTreeWidgetItem *FoldersRoot() const { return m_folders; }
    QTreeWidgetItem *FamiliesRoot() const { return m_families; }
    QTreeWidgetItem *FolderItem(const CString &folderId) const;
    QTreeWidgetItem *FamilySetItem(const CString &setId) const;
    QTreeWidgetItem *FamilyItem(const CString &familyId) const;
    // Whether the six maps hold exactly the items of the tree, each in both directions.
    bool MapsMatchTree() const;
    // The item to select again after the next label edit; null when none.
    QTreeWidgetItem *ItemToReselect() const { return m_reselect; }

protected:
    void OnSize(UINT type, int cx, int cy) override;
    // The Delete key in the tree.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ItemMap {
        std::map<CString, QTreeWidgetItem *, IdLess> items;
        std::map<QTreeWidgetItem *, CString> ids;
        void Add(const CString &id, QTreeWidgetItem *item);
        void Forget(QTreeWidgetItem *item);
        QTreeWidgetItem *Item(const CString &id) const;
        const CString *Id(QTreeWidgetItem *item) const;
        void Clear();
    };

    void registerCommands();
    bool isRoot(QTreeWidgetItem *item) const;
    void buildTree();
    void clearTree();
    void insertFolderChildren(const CString &folderId, QTreeWidgetItem *parent);
    // The folders shown under `folderId` ("" for the top).
    IdList childFolders(const CString &folderId);
    QTreeWidgetItem *insertFolder(const CString &folderId, QTreeWidgetItem *parent, bool sorted);
    // A family set's item, mapped but not yet in the tree.
    QTreeWidgetItem *makeSet(const CString &setId, const QString &name);
    void insertFamilies(const CString &setId, QTreeWidgetItem *setItem);
    QTreeWidgetItem *insertFamily(const CString &familyId, QTreeWidgetItem *setItem, bool sorted);
    // Deletes the item and its descendants with their map entries.
    void deleteSubtree(QTreeWidgetItem *item);
    // A removed folder's item goes; its sub-folders still in the job come back under their parent.
    void removeFolderItem(QTreeWidgetItem *item);
    void forgetSubtree(QTreeWidgetItem *item);
    // After an add event: the new item selected with its label open while adding, else the parent
    // expanded.
    void showAdded(QTreeWidgetItem *item);
    // Gives a renamed folder's or family's item its name and its sorted place.
    void showRenamed(QTreeWidgetItem *item, const CString &name);
    void onSelectionChanged();
    bool onEndLabelEdit(QTreeWidgetItem *item, const QString *text);
    void onBeginDrag(QTreeWidgetItem *item);
    void onDragMove(const QPoint &point);
    void onDragEnd(const QPoint &point);
    void endDrag();
    struct DropTarget;
    bool dropTargetAt(const CPoint &point, bool subjects, DropTarget &target);

    CMyTreeCtrl *m_tree = nullptr;
    CDetailsFoldersViewOwner *m_owner;
    QTreeWidgetItem *m_all = nullptr;
    QTreeWidgetItem *m_folders = nullptr;
    QTreeWidgetItem *m_families = nullptr;
    ItemMap m_folderMap;
    ItemMap m_setMap;
    ItemMap m_familyMap;
    QTreeWidgetItem *m_dragItem = nullptr;
    bool m_adding = false;
    bool m_clearing = false;
    QTreeWidgetItem *m_reselect = nullptr;
};
