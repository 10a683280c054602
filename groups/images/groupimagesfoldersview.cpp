/*
 * Shows the job's folders as a tree, next to two items for all and for unallocated images, and
 * lets the user edit folders, switch groups on and off and drop images on folders. User actions
 * change the document, and OnEvent then brings the tree in line with the resulting events. Two
 * maps in m_map link folder ids and tree items in both directions and must change together. The
 * flags m_creating and m_clearing silence the selection reports to the owner while a folder is
 * being added or the tree emptied.
 */
#include "groups/images/groupimagesfoldersview.h"

#include "controls/widgets/mytreectrl.h"
#include "controls/widgets/treeitemcommands.h"
#include "controls/widgets/treeredrawoff.h"
#include "document/dialogs/folderimages.h"
#include "document/jobopen.h"
#include "foundation/errors/errorreport.h"
#include "foundation/events/events.h"
#include "groups/groupsstrings.h"
#include "images/view/imagesview.h"
#include "model/groups/pagedefaults.h"
#include "platform/com/dragdrop.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/resources.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>

#include <exception>

namespace {

constexpr UINT IDS_DELETE_FOLDER = 837;
constexpr UINT IDS_DELETE_GROUP = 838;
constexpr UINT IDS_ALL = 1376;
constexpr UINT IDS_UNALLOCATED = 1377;
constexpr UINT IDS_FOLDERS = 1380;
constexpr int kImageSize = 16;

QString imageIdsFormat()
{
    return QString::fromLatin1(CImagesView::kImageIdsFormat);
}

} // namespace

CGroupImagesFoldersView::CGroupImagesFoldersView(CTheDocument *document, CGroupImagesFoldersViewOwner *owner,
                                                 QWidget *parent)
    : ui::View(document, parent), CTheDocumentUser(document), m_owner(owner)
{
    m_tree = new CMyTreeCtrl(this);
    ui::SetDlgCtrlID(m_tree, IDC_TREE);
    m_tree->SetImageList(FolderImageStrip(), kImageSize);
    m_tree->SetStateImageList(ui::Resources::Bitmap(IDB_TREE_STATES).toImage(), kImageSize);
    m_tree->selectionChanged = [this] { onSelectionChanged(); };
    m_tree->beginLabelEdit = [this](QTreeWidgetItem *item) { return !isTop(item); };
    m_tree->endLabelEdit = [this](QTreeWidgetItem *item, const QString *text) { return onEndLabelEdit(item, text); };
    m_tree->beginDrag = [this](QTreeWidgetItem *item) { onBeginDrag(item); };
    m_tree->dragMove = [this](const QPoint &point) { onDragMove(point); };
    m_tree->dragEnd = [this](const QPoint &point) { onDragEnd(point); };
    m_tree->dragCancel = [this] { endDrag(); };
    m_tree->stateImageClicked = [this](QTreeWidgetItem *item) {
        // The items for all and unallocated images have no folder id, so ItemFolder drops them;
        // the folders root has one and is excluded explicitly.
        if (const CString *folder = ItemFolder(item); folder && item != m_folders)
            ToggleGroup(*folder);
    };
    m_tree->keyDown = [this](QKeyEvent *event) { return onKey(event); };
    Register(this);
    registerCommands();
}

CGroupImagesFoldersView::~CGroupImagesFoldersView() = default;

void CGroupImagesFoldersView::registerCommands()
{
    OnCommand(ID_NEW_FOLDER, [this] { OnNewFolder(); });
    OnUpdate(ID_NEW_FOLDER, [this](ui::CmdUI &cmd) { cmd.Enable(IsJobOpen(GetDocument())); });
    OnCommand(ID_RENAME, [this] { OnRename(); });
    const FixedTreeItem fixed = [this](QTreeWidgetItem *item) { return isTop(item); };
    OnUpdate(ID_RENAME, [this, fixed](ui::CmdUI &cmd) { EnableOnSelectedItem(cmd, *m_tree, fixed); });
    // Delete is the tree's only while it has the focus; otherwise the images view's.
    OnCommandEx(ID_DELETE, [this](UINT) { return RunOnFocusedTree(*m_tree, [this] { OnDelete(); }); });
    OnUpdate(ID_DELETE, [this, fixed](ui::CmdUI &cmd) { EnableOnFocusedItem(cmd, *m_tree, fixed); });
}

bool CGroupImagesFoldersView::isTop(QTreeWidgetItem *item) const
{
    // The three pointers are null before the first Rebuild and after clear, so without the first
    // test a null item would count as a top item.
    return item && (item == m_all || item == m_unallocated || item == m_folders);
}

void CGroupImagesFoldersView::OnSize(UINT type, int cx, int cy)
{
    ui::View::OnSize(type, cx, cy);
    m_tree->setGeometry(0, 0, cx, cy);
}

QTreeWidgetItem *CGroupImagesFoldersView::FolderItem(const CString &folderId) const
{
    const auto found = m_map.items.find(folderId);
    return found == m_map.items.end() ? nullptr : found->second;
}

// Null means the item stands for no folder, while an empty id means the folders root; callers must
// keep the two apart. The pointer leads into the map and dies with the entry, so the id has to be
// copied before a call that may remove the item.
const CString *CGroupImagesFoldersView::ItemFolder(QTreeWidgetItem *item) const
{
    const auto found = m_map.ids.find(item);
    return found == m_map.ids.end() ? nullptr : &found->second;
}

// Checks the two maps against each other and against the tree. Equal sizes plus a matching way
// back for each id make the maps inverse; the walk then finds tree items missing from the map, and
// the final count finds map entries whose item has left the tree.
bool CGroupImagesFoldersView::MapsMatchTree() const
{
    if (m_map.items.size() != m_map.ids.size())
        return false;
    for (const auto &[id, item] : m_map.items) {
        const auto back = m_map.ids.find(item);
        if (back == m_map.ids.end() || back->second != id)
            return false;
    }
    size_t items = 0;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (*it == m_all || *it == m_unallocated)
            continue;
        ++items;
        if (m_map.ids.count(*it) == 0)
            return false;
    }
    return items == m_map.ids.size();
}

// ---- Building and clearing ----

void CGroupImagesFoldersView::Rebuild()
{
    clear();
    {
        TreeRedrawOff quiet(*m_tree);
        m_all = m_tree->InsertItem(GroupsString(IDS_ALL).qstring(), ImageTop, ImageTopSelected, nullptr, false);
        m_unallocated =
            m_tree->InsertItem(GroupsString(IDS_UNALLOCATED).qstring(), ImageTop, ImageTopSelected, nullptr, false);
        m_folders = m_tree->InsertItem(GroupsString(IDS_FOLDERS).qstring(), ImageFoldersRoot, ImageFoldersRoot, nullptr,
                                       false);
        // The root goes in under the empty id, so a parent lookup for a top-level folder finds it
        // like any other item.
        m_map.items[CString()] = m_folders;
        m_map.ids[m_folders] = CString();
        insertChildren(CString(), m_folders);
        UpdateGroupIcon(CString());
        m_folders->setExpanded(true);
    }
    m_tree->SelectItem(nullptr);
}

void CGroupImagesFoldersView::insertChildren(const CString &folderId, QTreeWidgetItem *parent)
{
    // Goes depth first: a folder's item is inserted and entered in the maps before its own
    // children are read, so they have a parent to hang under. A folder without children ends the
    // recursion.
    for (const CString &child : GetDocument()->GetChildFolders(folderId))
        insertChildren(child, insertFolder(child, parent, true));
    m_tree->SortChildren(parent);
}

QTreeWidgetItem *CGroupImagesFoldersView::insertFolder(const CString &folderId, QTreeWidgetItem *parent, bool sorted)
{
    CTheDocument *document = GetDocument();
    QTreeWidgetItem *item =
        m_tree->InsertItem(document->GetFolderName(folderId).qstring(), ImageFolder, ImageOpenFolder, parent, sorted);
    m_map.items[folderId] = item;
    m_map.ids[item] = folderId;
    m_tree->SetItemStateImage(item, document->FolderHasGroupPage(folderId) ? StateGroup : StateNoGroup);
    return item;
}

void CGroupImagesFoldersView::clear()
{
    // Deleting items can move the selection, and the flag keeps that from reaching the owner. The
    // maps and the item pointers are reset before the tree is emptied, so no handler running
    // meanwhile can find a deleted item through them.
    QScopedValueRollback<bool> clearing(m_clearing, true);
    endDrag();
    m_map = ItemMap();
    m_restoreItem = nullptr;
    m_all = m_unallocated = m_folders = nullptr;
    TreeRedrawOff quiet(*m_tree);
    m_tree->clear();
}

void CGroupImagesFoldersView::forgetSubtree(QTreeWidgetItem *item)
{
    for (int i = 0; i < item->childCount(); ++i)
        forgetSubtree(item->child(i));
    const auto found = m_map.ids.find(item);
    if (found != m_map.ids.end()) {
        // The id in found is the key for the other map, so the entry in ids is erased last.
        m_map.items.erase(found->second);
        m_map.ids.erase(found);
    }
    // The remembered and the dragged item may lie inside the subtree, where either pointer would
    // otherwise outlive its item.
    if (m_restoreItem == item)
        m_restoreItem = nullptr;
    if (m_dragItem == item)
        endDrag();
}

void CGroupImagesFoldersView::deleteSubtree(QTreeWidgetItem *item)
{
    forgetSubtree(item);
    m_tree->DeleteItem(item);
}

// ---- Choices ----

void CGroupImagesFoldersView::onSelectionChanged()
{
    QTreeWidgetItem *item = m_tree->GetSelectedItem();
    // A new folder is selected to edit its name, so m_creating keeps the owner on its present
    // view. An empty selection is no choice and is not reported.
    if (!m_owner || m_creating || m_clearing || !item)
        return;
    if (item == m_all)
        m_owner->OnAllImages();
    else if (item == m_unallocated)
        m_owner->OnUnallocatedImages();
    else if (item == m_folders)
        m_owner->OnFoldersRoot();
    else if (const CString *folder = ItemFolder(item))
        m_owner->OnFolder(*folder);
}

// ---- Groups ----

void CGroupImagesFoldersView::ToggleGroup(const CString &folderId)
{
    CTheDocument *document = GetDocument();
    if (document->FolderHasGroupPage(folderId)) {
        const CString groupId = document->GetFolderGroupPage(folderId);
        // Only an empty group goes without a question: rows, images and versions are work.
        const bool holds = !document->GetGroupPageNames(groupId).IsEmpty() ||
                           document->GetGroupPageImages(groupId).HasImages() ||
                           !document->GetGroupPageVersion(groupId).GetOrder().empty();
        if (holds) {
            QTreeWidgetItem *item = FolderItem(folderId);
            // Shows the user which folder the question is about, as a click on a state picture may
            // come while another item is selected.
            if (item && m_tree->GetSelectedItem() != item)
                m_tree->SelectItem(item);
            // The message box takes the focus. A QPointer turns null if the widget is deleted in
            // the meantime, and the restore is skipped then.
            QPointer<QWidget> focus = QApplication::focusWidget();
            const int answer = ui::AfxMessageBox(GroupsString(IDS_DELETE_GROUP), MB_YESNO);
            if (focus)
                focus->setFocus();
            if (answer != IDYES)
                return;
        }
        document->DeleteGroupPage(groupId);
    } else {
        document->CreateGroupPage(folderId, DescriptionPair(), CGroupVersions(), PageDefaultsCopies(), CGroupImages());
    }
    UpdateGroupIcon(folderId);
}

void CGroupImagesFoldersView::UpdateGroupIcon(const CString &folderId)
{
    QTreeWidgetItem *item = FolderItem(folderId);
    if (!item)
        return;
    const bool group = GetDocument()->FolderHasGroupPage(folderId);
    // "Folders" shows a state picture only while the root keeps a group.
    const int none = item == m_folders ? StateNone : StateNoGroup;
    m_tree->SetItemStateImage(item, group ? StateGroup : none);
}

void CGroupImagesFoldersView::updateAllGroupIcons()
{
    for (const auto &[id, item] : m_map.items)
        UpdateGroupIcon(id);
}

bool CGroupImagesFoldersView::onKey(QKeyEvent *event)
{
    if (m_tree->IsEditingLabel())
        return false;
    QTreeWidgetItem *item = m_tree->GetSelectedItem();
    if (event->key() == Qt::Key_Space && item && !isTop(item)) {
        if (const CString *folder = ItemFolder(item))
            ToggleGroup(CString(*folder));
        return true;
    }
    if (event->key() == Qt::Key_Delete) {
        OnDelete();
        return true;
    }
    return false;
}

// ---- Folders ----

void CGroupImagesFoldersView::OnNewFolder()
{
    QTreeWidgetItem *current = m_tree->GetSelectedItem();
    const CString *folder = ItemFolder(current);
    const CString parent = folder ? *folder : CString();
    m_restoreItem = current;
    // AddFolder has to raise its event before it returns: only while this flag is set does OnEvent
    // select the new item and open its label for editing. m_restoreItem brings the present
    // selection back when that edit ends.
    QScopedValueRollback<bool> creating(m_creating, true);
    GetDocument()->AddFolder(parent, CString(), CDetailsValues());
}

void CGroupImagesFoldersView::OnRename()
{
    QTreeWidgetItem *item = m_tree->GetSelectedItem();
    if (item && !isTop(item))
        m_tree->EditLabel(item);
}

bool CGroupImagesFoldersView::onEndLabelEdit(QTreeWidgetItem *item, const QString *text)
{
    // The remembered item becomes current again however the edit ends, errors included.
    struct Restore {
        CGroupImagesFoldersView &view;
        ~Restore()
        {
            if (QTreeWidgetItem *again = view.m_restoreItem) {
                view.m_restoreItem = nullptr;
                view.m_tree->SelectItem(again);
            }
        }
    } restore{*this};
    const CString *folder = ItemFolder(item);
    if (!text || !folder || isTop(item))
        return false;
    GetDocument()->SetFolderName(CString(*folder), CString(*text));
    return true;
}

void CGroupImagesFoldersView::OnDelete()
{
    QTreeWidgetItem *item = m_tree->GetSelectedItem();
    const CString *folder = ItemFolder(item);
    if (!item || isTop(item) || !folder)
        return;
    // A copy: the removal event deletes the item and its map entries.
    const CString folderId = *folder;
    if (ui::AfxMessageBox(GroupsString(IDS_DELETE_FOLDER), MB_YESNO) != IDYES)
        return;
    GetDocument()->DeleteFolder(folderId);
    m_tree->SelectItem(nullptr);
}

// ---- Moving a folder by dragging ----

void CGroupImagesFoldersView::onBeginDrag(QTreeWidgetItem *item)
{
    if (isTop(item) || !ItemFolder(item))
        return;
    const QImage image = m_tree->CreateDragImage(item);
    if (image.isNull())
        return;
    m_dragItem = item;
    m_tree->SelectItem(nullptr);
    m_tree->BeginDragImage(image, QPoint(0, 0), m_tree->viewport()->mapFromGlobal(QCursor::pos()));
    m_tree->setFocus();
}

void CGroupImagesFoldersView::onDragMove(const QPoint &point)
{
    QTreeWidgetItem *target = m_tree->HitTest(point);
    // A null target removes the highlight. Over empty space or the two image items nothing lights
    // up, yet a drop there still counts, as onDragEnd reads it as the top level.
    m_tree->SelectDropTarget(target && ItemFolder(target) ? target : nullptr);
}

void CGroupImagesFoldersView::endDrag()
{
    // Also called by clear, so it has to work with no drag in progress.
    m_tree->EndDragImage();
    m_tree->SelectDropTarget(nullptr);
    m_dragItem = nullptr;
}

void CGroupImagesFoldersView::onDragEnd(const QPoint &point)
{
    const CString *dragged = ItemFolder(m_dragItem);
    // Both ids are copied before the drag is ended, since endDrag resets m_dragItem. After that
    // the dragged pointer serves just to tell whether there was a folder; with null, nothing
    // moves.
    const CString source = dragged ? *dragged : CString();
    const CString *target = ItemFolder(m_tree->HitTest(point));
    const CString targetFolder = target ? *target : CString();
    endDrag();
    if (!dragged)
        return;
    CTheDocument *document = GetDocument();
    // Dropping a folder on itself or on its present parent changes nothing and makes no sound.
    // With B inside A, B dropped on A is ignored, B dropped on empty space is meant for the top
    // level, and A dropped on B is left to CanSetFolderParent, with a beep if it refuses.
    if (targetFolder != source && targetFolder != document->GetFolderParent(source)) {
        if (document->CanSetFolderParent(source, targetFolder))
            document->SetFolderParent(source, targetFolder);
        else
            ui::MessageBeep(MB_OK);
    }
    // The item is looked up anew because the move event deletes the old one and inserts another.
    m_tree->SelectItem(FolderItem(source));
    m_tree->setFocus();
}

// ---- Images dropped from the images view ----

QTreeWidgetItem *CGroupImagesFoldersView::itemAt(CPoint point) const
{
    // The point is in this view's coordinates, while HitTest expects those of the tree's viewport.
    return m_tree->HitTest(m_tree->viewport()->mapFrom(this, QPoint(point.x, point.y)));
}

DWORD CGroupImagesFoldersView::OnDragEnter(QWidget *window, const QMimeData *data, DWORD keyState, CPoint point)
{
    return OnDragOver(window, data, keyState, point);
}

DWORD CGroupImagesFoldersView::OnDragOver(QWidget *, const QMimeData *data, DWORD, CPoint point)
{
    if (!data || !data->hasFormat(imageIdsFormat()))
        return DROPEFFECT_NONE;
    QTreeWidgetItem *item = itemAt(point);
    // Images dropped on "All" leave their group, which is what "Unallocated" shows.
    m_tree->SelectDropTarget(item == m_all ? m_unallocated : item);
    // The effect is a move wherever the pointer is, even over no item; DropImages decides what
    // happens to the images.
    return DROPEFFECT_MOVE;
}

void CGroupImagesFoldersView::OnDragLeave(QWidget *)
{
    m_tree->SelectDropTarget(nullptr);
}

bool CGroupImagesFoldersView::OnDrop(QWidget *, const QMimeData *data, DWORD, CPoint point)
{
    if (!data || !data->hasFormat(imageIdsFormat()))
        return false;
    m_tree->SelectDropTarget(nullptr);
    ImageIdsDrop drop;
    if (!ReadImageIdsDrop(data->data(imageIdsFormat()), drop))
        return false;
    // Null for the two image items and for empty space, in which case DropImages adds the images
    // to no group.
    const CString *target = ItemFolder(itemAt(point));
    try {
        return DropImages(drop, target);
    } catch (...) {
        // Told once the drag has ended: a box inside it would hold the pointer.
        QTimer::singleShot(0, this, [error = std::current_exception()] {
            // The exception pointer keeps the error alive until the timer fires. With this view as
            // the timer's context, the call is dropped if the view is gone by then.
            try {
                std::rethrow_exception(error);
            } catch (...) {
                ReportCurrentException();
            }
        });
        return true;
    }
}

bool CGroupImagesFoldersView::DropImages(const ImageIdsDrop &drop, const CString *targetFolder)
{
    CTheDocument *document = GetDocument();
    const CString target = targetFolder ? *targetFolder : CString();
    // Images dropped back on the folder of their own group stay as they are, order included.
    if (!drop.sourceGroup.IsEmpty() && document->GetGroupPageFolder(drop.sourceGroup) == target)
        return false;
    // Into the target first: should taking them out of the source fail, no image is lost.
    if (targetFolder) {
        // Images X, Y from group G dropped on a folder whose group holds [Y, Z] give it [X, Y, Z],
        // and G then loses X and Y. A folder without a group gets one made with the dropped
        // images.
        if (document->FolderHasGroupPage(target)) {
            const CString groupId = document->GetFolderGroupPage(target);
            document->SetGroupPageImage(groupId,
                                        WithImagesFirst(document->GetGroupPageImages(groupId), drop.imageIds));
        } else {
            document->CreateGroupPage(target, DescriptionPair(), CGroupVersions(), PageDefaultsCopies(),
                                      WithImagesFirst(CGroupImages(), drop.imageIds));
        }
    }
    if (!drop.sourceGroup.IsEmpty()) {
        CGroupImages images = document->GetGroupPageImages(drop.sourceGroup);
        // The list is written back only if an entry went, which avoids a needless change when the
        // source no longer holds the images.
        if (RemoveFirstEntries(images, drop.imageIds) > 0)
            document->SetGroupPageImage(drop.sourceGroup, images);
    }
    return true;
}

// ---- Events ----

int CGroupImagesFoldersView::OnEvent(EventSource *, Event &event)
{
    CTheDocument *document = GetDocument();
    if (EventAs<FileNewEvent>(event) || EventAs<FileOpenEvent>(event)) {
        Rebuild();
        // The job's images show at once: the selection tells the owner.
        m_tree->SelectItem(m_all);
    } else if (EventAs<FileCloseEvent>(event)) {
        clear();
    } else if (auto *added = EventAs<AddFolderEvent>(event)) {
        QTreeWidgetItem *parent = FolderItem(document->GetFolderParent(added->id));
        // A folder is skipped if its parent is not shown or it already has an item, so a second
        // item cannot overwrite its map entry.
        if (!parent || FolderItem(added->id))
            return 0;
        QTreeWidgetItem *item = insertFolder(added->id, parent, true);
        if (m_creating) {
            m_tree->SelectItem(item);
            m_tree->EditLabel(item);
        }
    } else if (auto *renamed = EventAs<RenameFolderEvent>(event)) {
        m_tree->SetItemText(FolderItem(renamed->id), document->GetFolderName(renamed->id).qstring());
    } else if (auto *removed = EventAs<RemoveFolderEvent>(event)) {
        if (QTreeWidgetItem *item = FolderItem(removed->id); item && item != m_folders)
            deleteSubtree(item);
    } else if (auto *moved = EventAs<MoveFolderEvent>(event)) {
        QTreeWidgetItem *item = FolderItem(moved->id);
        QTreeWidgetItem *parent = FolderItem(moved->newParentId);
        if (moved->oldParentId == moved->newParentId || !item || !parent || item == m_folders)
            return 0;
        TreeRedrawOff quiet(*m_tree);
        // The item is rebuilt rather than moved: its children are read from the document again and
        // entered in both maps. The old items must leave first, because forgetSubtree erases by
        // folder id and would otherwise take the new entries.
        deleteSubtree(item);
        insertChildren(moved->id, insertFolder(moved->id, parent, true));
    } else if (auto *group = EventAs<AddGroupEvent>(event)) {
        UpdateGroupIcon(group->folderId);
    } else if (EventAs<RemoveGroupEvent>(event)) {
        // The event names the group only, and its folder link is gone: every icon is checked.
        updateAllGroupIcons();
    }
    return 0;
}
