/*
 * Shows a job's folders, family sets and families as a tree and turns the user's commands into
 * calls on the document. A command does not touch the items it affects: it changes the document,
 * whose event comes back to OnEvent, and the items are made, renamed or deleted there. Two-way
 * maps between ids and items join the two sides, so an item is mapped when made and forgotten
 * before it is deleted. m_adding and m_clearing keep selection changes from the owner meanwhile,
 * and m_reselect carries the earlier selection from a command to the end of the label edit that
 * follows.
 */
#include "details/folders/detailsfoldersview.h"

#include "controls/appchannel.h"
#include "controls/widgets/mytreectrl.h"
#include "controls/widgets/treeitemcommands.h"
#include "controls/widgets/treeredrawoff.h"
#include "document/dialogs/folderimages.h"
#include "details/detailsstrings.h"
#include "document/jobopen.h"
#include "foundation/events/events.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/resources.h"

#include <QKeyEvent>
#include <QTreeWidgetItem>
#include <set>

namespace {

constexpr UINT IDS_ALL = 1376;
constexpr UINT IDS_FOLDERS = 1380;
constexpr UINT IDS_FAMILIES = 1937;
constexpr UINT IDS_DELETE_FOLDER = 837;
constexpr UINT IDS_DELETE_FAMILY = 1938;
constexpr UINT IDS_DELETE_FAMILY_SET = 1939;
constexpr int kImageSize = 16;
// Starting names that the user can overtype at once, because showAdded or the set branch of
// OnEvent opens the label. New folders get no such name here: OnNewFolder passes the document an
// empty one.
const char *const kNewFamilyName = "New Family";
const char *const kNewFamilySetName = "New Family Set";

// Sets a flag for a scope and clears it on every way out.
class FlagScope {
public:
    // The destructor writes false rather than the earlier value, so scopes on the same flag must
    // not be nested: the inner one would clear it too early for the outer one.
    explicit FlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
};

} // namespace

// Both directions are written together. An id that is mapped again must have had its old item
// forgotten first, or that item would stay behind in ids with no counterpart in items.
void CDetailsFoldersView::ItemMap::Add(const CString &id, QTreeWidgetItem *item)
{
    items[id] = item;
    ids[item] = id;
}

void CDetailsFoldersView::ItemMap::Forget(QTreeWidgetItem *item)
{
    const auto found = ids.find(item);
    if (found == ids.end())
        return;
    // The id is read from the ids entry, so items is erased first; the other order would use a
    // destroyed string.
    items.erase(found->second);
    ids.erase(found);
}

QTreeWidgetItem *CDetailsFoldersView::ItemMap::Item(const CString &id) const
{
    const auto found = items.find(id);
    return found == items.end() ? nullptr : found->second;
}

// The pointer leads into the map and lasts until that entry is forgotten or the map is cleared.
// Callers that go on to delete items or change the document copy the id first. A null item is
// never mapped, so it yields null and callers need not test for an empty selection.
const CString *CDetailsFoldersView::ItemMap::Id(QTreeWidgetItem *item) const
{
    const auto found = ids.find(item);
    return found == ids.end() ? nullptr : &found->second;
}

void CDetailsFoldersView::ItemMap::Clear()
{
    items.clear();
    ids.clear();
}

CDetailsFoldersView::CDetailsFoldersView(CTheDocument *document, CDetailsFoldersViewOwner *owner, QWidget *parent)
    : ui::View(document, parent), CTheDocumentUser(document), m_owner(owner)
{
    m_tree = new CMyTreeCtrl(this);
    ui::SetDlgCtrlID(m_tree, IDC_TREE);
    m_tree->SetImageList(FolderImageStrip(), kImageSize);
    m_tree->selectionChanged = [this] { onSelectionChanged(); };
    // Returning false refuses the edit, so the three fixed roots cannot be renamed by clicking
    // their labels either.
    m_tree->beginLabelEdit = [this](QTreeWidgetItem *item) { return !isRoot(item); };
    m_tree->endLabelEdit = [this](QTreeWidgetItem *item, const QString *text) { return onEndLabelEdit(item, text); };
    m_tree->beginDrag = [this](QTreeWidgetItem *item) { onBeginDrag(item); };
    m_tree->dragMove = [this](const QPoint &point) { onDragMove(point); };
    m_tree->dragEnd = [this](const QPoint &point) { onDragEnd(point); };
    m_tree->dragCancel = [this] { endDrag(); };
    m_tree->installEventFilter(this);
    // The viewport is registered, not the tree, which is why drop points can go to HitTest without
    // conversion.
    Register(m_tree->viewport());
    // Paired with Detach in the destructor, so that the channel does not keep a pointer to a
    // destroyed view.
    AppChannel().Attach(this);
    registerCommands();
}

CDetailsFoldersView::~CDetailsFoldersView()
{
    AppChannel().Detach(this);
}

void CDetailsFoldersView::registerCommands()
{
    // Creating needs only an open job, not a selection: each handler falls back to the top level
    // or to the "Families" root.
    const auto open = [this](ui::CmdUI &cmd) { cmd.Enable(IsJobOpen(GetDocument())); };
    OnCommand(ID_NEW_FOLDER, [this] { OnNewFolder(); });
    OnCommand(ID_NEW_ROOT_FOLDER, [this] { OnNewRootFolder(); });
    OnCommand(ID_NEW_FAMILY, [this] { OnNewFamily(); });
    OnCommand(ID_NEW_FAMILY_SET, [this] { OnNewFamilySet(); });
    for (UINT id : {ID_NEW_FOLDER, ID_NEW_ROOT_FOLDER, ID_NEW_FAMILY, ID_NEW_FAMILY_SET})
        OnUpdate(id, open);
    OnCommand(ID_RENAME, [this] { OnRename(); });
    const FixedTreeItem fixed = [this](QTreeWidgetItem *item) { return isRoot(item); };
    OnUpdate(ID_RENAME, [this, fixed](ui::CmdUI &cmd) { EnableOnSelectedItem(cmd, *m_tree, fixed); });
    // Delete belongs to the tree only while it has the focus; otherwise a data page decides.
    OnCommandEx(ID_DELETE, [this](UINT) { return RunOnFocusedTree(*m_tree, [this] { OnDelete(); }); });
    OnUpdate(ID_DELETE, [this, fixed](ui::CmdUI &cmd) { EnableOnFocusedItem(cmd, *m_tree, fixed); });
}

bool CDetailsFoldersView::isRoot(QTreeWidgetItem *item) const
{
    return item && (item == m_all || item == m_folders || item == m_families);
}

void CDetailsFoldersView::OnSize(UINT type, int cx, int cy)
{
    ui::View::OnSize(type, cx, cy);
    m_tree->setGeometry(0, 0, cx, cy);
}

bool CDetailsFoldersView::eventFilter(QObject *watched, QEvent *event)
{
    // While a label is being edited the key is passed on, so that Delete cannot remove the item
    // whose name is being typed. Otherwise the key is consumed even when OnDelete finds nothing it
    // may delete.
    if (watched == m_tree && event->type() == QEvent::KeyPress && !m_tree->IsEditingLabel() &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        OnDelete();
        return true;
    }
    return ui::View::eventFilter(watched, event);
}

QTreeWidgetItem *CDetailsFoldersView::FolderItem(const CString &folderId) const
{
    return m_folderMap.Item(folderId);
}

QTreeWidgetItem *CDetailsFoldersView::FamilySetItem(const CString &setId) const
{
    return m_setMap.Item(setId);
}

QTreeWidgetItem *CDetailsFoldersView::FamilyItem(const CString &familyId) const
{
    return m_familyMap.Item(familyId);
}

// Works in two passes: each map must agree with itself in both directions, then each tree item
// must be in a map and the totals must match. The equal totals rule out entries for items no
// longer in the tree. With two folders and one family in the "Families" root, the maps hold 3 + 1
// + 1 = 5 entries, since the two roots are mapped as well, and the tree has 5 items besides "All".
bool CDetailsFoldersView::MapsMatchTree() const
{
    size_t mapped = 0;
    for (const ItemMap *map : {&m_folderMap, &m_setMap, &m_familyMap}) {
        if (map->items.size() != map->ids.size())
            return false;
        for (const auto &[id, item] : map->items) {
            const CString *back = map->Id(item);
            if (!back || *back != id)
                return false;
        }
        mapped += map->ids.size();
    }
    // Every item but "All" is mapped, and every mapped item is in the tree.
    size_t items = 0;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (*it == m_all)
            continue;
        ++items;
        if (!m_folderMap.Id(*it) && !m_setMap.Id(*it) && !m_familyMap.Id(*it))
            return false;
    }
    return items == mapped;
}

// ---- Building and clearing ----

void CDetailsFoldersView::buildTree()
{
    CTheDocument *document = GetDocument();
    // The old items and their map entries go first, so building again for another job starts from
    // empty maps.
    clearTree();
    {
        TreeRedrawOff quiet(*m_tree);
        m_all = m_tree->InsertItem(DetailsString(IDS_ALL).qstring(), -1, -1, nullptr, false);
        m_tree->SetItemBold(m_all, true);
        // Each branch is filled before it joins the tree, which then updates its view once per branch.
        m_folders = m_tree->MakeItem(DetailsString(IDS_FOLDERS).qstring(), ImageFolders, ImageFolders);
        m_tree->SetItemBold(m_folders, true);
        // The "Folders" root stands for the empty id. A top-level folder, whose parent id is
        // empty, thus finds its parent item by the same lookup as any other folder. The "Families"
        // root is mapped the same way among the sets.
        m_folderMap.Add(CString(), m_folders);
        insertFolderChildren(CString(), m_folders);
        m_tree->addTopLevelItem(m_folders);

        m_families = makeSet(CString(), DetailsString(IDS_FAMILIES).qstring());
        insertFamilies(CString(), m_families);
        m_tree->addTopLevelItem(m_families);

        // The sets in case-sensitive name order; equal names keep the document's order.
        std::vector<std::pair<QString, CString>> sets;
        for (const CString &setId : document->GetFamilySets())
            sets.emplace_back(document->GetFamilySetName(setId).qstring(), setId);
        std::stable_sort(sets.begin(), sets.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[name, setId] : sets) {
            QTreeWidgetItem *set = makeSet(setId, name);
            insertFamilies(setId, set);
            m_tree->addTopLevelItem(set);
        }
        m_folders->setExpanded(true);
        m_families->setExpanded(true);
    }
    // An empty selection is not reported to the owner; the caller then selects "All", which is.
    m_tree->SelectItem(nullptr);
}

// Goes down depth first, giving each child its own subtree before the siblings are sorted.
// Children are inserted unsorted and sorted once per parent, instead of being placed one by one.
// The recursion ends only because no folder is its own ancestor.
void CDetailsFoldersView::insertFolderChildren(const CString &folderId, QTreeWidgetItem *parent)
{
    for (const CString &child : childFolders(folderId))
        insertFolderChildren(child, insertFolder(child, parent, false));
    m_tree->SortChildren(parent);
}

IdList CDetailsFoldersView::childFolders(const CString &folderId)
{
    CTheDocument *document = GetDocument();
    IdList children = document->GetChildFolders(folderId);
    if (!folderId.IsEmpty())
        return children;
    // The sub-folders of a deleted folder read as top-level folders, though the store lists them
    // under the top only once the job is reopened: the tree shows them there at once, as it does
    // when the deletion happens while it is shown.
    const std::set<CString> listed(children.begin(), children.end());
    // If the store lists A and B under the top and C has lost its deleted parent, C has an empty
    // parent id but is not in the list, so the result is A, B, C. Folders below C are not added
    // here, as their parent id is not empty; they follow when the caller descends into C.
    for (const CString &id : document->GetFolders())
        if (!listed.count(id) && document->GetFolderParent(id).IsEmpty())
            children.append(id);
    return children;
}

// Pass false for sorted only when the caller sorts the parent's children afterwards, as
// insertFolderChildren does; a single folder added later needs true to land in its place.
QTreeWidgetItem *CDetailsFoldersView::insertFolder(const CString &folderId, QTreeWidgetItem *parent, bool sorted)
{
    QTreeWidgetItem *item = m_tree->InsertItem(GetDocument()->GetFolderName(folderId).qstring(), ImageFolder,
                                               ImageOpenFolder, parent, sorted);
    m_folderMap.Add(folderId, item);
    return item;
}

QTreeWidgetItem *CDetailsFoldersView::makeSet(const CString &setId, const QString &name)
{
    QTreeWidgetItem *item = m_tree->MakeItem(name, ImageFamilies, ImageFamilies);
    m_tree->SetItemBold(item, true);
    m_setMap.Add(setId, item);
    return item;
}

void CDetailsFoldersView::insertFamilies(const CString &setId, QTreeWidgetItem *setItem)
{
    for (const CString &familyId : GetDocument()->GetFamiliesInSet(setId))
        insertFamily(familyId, setItem, false);
    m_tree->SortChildren(setItem);
}

QTreeWidgetItem *CDetailsFoldersView::insertFamily(const CString &familyId, QTreeWidgetItem *setItem, bool sorted)
{
    QTreeWidgetItem *item = m_tree->InsertItem(GetDocument()->GetFamilyName(familyId).qstring(), ImageFamily,
                                               ImageSelectedFamily, setItem, sorted);
    m_familyMap.Add(familyId, item);
    return item;
}

void CDetailsFoldersView::clearTree()
{
    // Clearing the widget can change the selection while the maps are already empty; the flag
    // keeps such a change from the owner.
    FlagScope clearing(m_clearing);
    endDrag();
    m_folderMap.Clear();
    m_setMap.Clear();
    m_familyMap.Clear();
    // These pointers refer to items about to be deleted. The null roots also mark that no tree is
    // built, which IsAllRootSelected and the set branch of OnEvent rely on.
    m_reselect = nullptr;
    m_all = m_folders = m_families = nullptr;
    TreeRedrawOff quiet(*m_tree);
    m_tree->clear();
}

// Drops each reference the view holds to the item and its descendants, but deletes nothing. It
// walks the children, so it must run while the items still exist. A drag of a forgotten item is
// ended, since onDragEnd would otherwise use a dead pointer.
void CDetailsFoldersView::forgetSubtree(QTreeWidgetItem *item)
{
    for (int i = 0; i < item->childCount(); ++i)
        forgetSubtree(item->child(i));
    m_folderMap.Forget(item);
    m_setMap.Forget(item);
    m_familyMap.Forget(item);
    if (m_reselect == item)
        m_reselect = nullptr;
    if (m_dragItem == item)
        endDrag();
}

void CDetailsFoldersView::removeFolderItem(QTreeWidgetItem *item)
{
    // The store keeps the sub-folders of a deleted folder as top-level folders: they are shown
    // where the document now has them, so that the tree still mirrors the job.
    std::vector<CString> children;
    // Ids are copied, not items, because deleteSubtree destroys the items and their map entries.
    // Direct children are enough: insertFolderChildren brings back whatever lies below them.
    for (int i = 0; i < item->childCount(); ++i)
        if (const CString *child = m_folderMap.Id(item->child(i)))
            children.push_back(*child);
    TreeRedrawOff quiet(*m_tree);
    deleteSubtree(item);
    CTheDocument *document = GetDocument();
    for (const CString &child : children) {
        if (!document->FolderExists(child))
            continue;
        // The document is asked for the parent as it is now. If X held Y and Y held Z, deleting X
        // gives Y an empty parent id, so Y appears under "Folders" with Z still inside it.
        if (QTreeWidgetItem *parent = m_folderMap.Item(document->GetFolderParent(child)))
            insertFolderChildren(child, insertFolder(child, parent, true));
    }
}

void CDetailsFoldersView::deleteSubtree(QTreeWidgetItem *item)
{
    forgetSubtree(item);
    m_tree->DeleteItem(item);
}

// ---- Selection ----

bool CDetailsFoldersView::IsAllRootSelected() const
{
    // Without a job both m_all and the selected item are null, and the comparison alone would
    // answer true.
    return m_all && m_tree->GetSelectedItem() == m_all;
}

void CDetailsFoldersView::SelectAllRoot()
{
    m_tree->SelectItem(m_all);
}

void CDetailsFoldersView::SelectFolder(const CString &folderId)
{
    // The empty id selects the "Folders" root, which is mapped under it.
    m_tree->SelectItem(m_folderMap.Item(folderId));
}

void CDetailsFoldersView::onSelectionChanged()
{
    QTreeWidgetItem *item = m_tree->GetSelectedItem();
    // While adding, the new item is selected only so that its label can be edited, and the other
    // panes keep what they show. OnNewFamily, or the reselection after the edit, tells the owner
    // instead.
    if (!m_owner || m_adding || m_clearing || !item)
        return;
    // The "Folders" root is tested before the folder map, which would find it under the empty id
    // and report it as a folder. The "Families" root has no test of its own: the set map finds it
    // and reports the empty id.
    if (item == m_all)
        m_owner->OnAllSelected();
    else if (item == m_folders)
        m_owner->OnFoldersRootSelected();
    else if (const CString *folder = m_folderMap.Id(item))
        m_owner->OnFolderSelected(*folder);
    else if (const CString *set = m_setMap.Id(item))
        m_owner->OnFamilySetSelected(*set);
    else if (const CString *family = m_familyMap.Id(item))
        m_owner->OnFamilySelected(*family);
}

// ---- Creating, renaming, deleting ----

void CDetailsFoldersView::OnNewFolder()
{
    QTreeWidgetItem *selected = m_tree->GetSelectedItem();
    const CString *folder = m_folderMap.Id(selected);
    // With "All", a root, a set, a family or nothing selected, the parent is empty and the folder
    // is made at the top level.
    const CString parent = folder ? *folder : CString();
    // Must be set before AddFolder, since the add event opens the label edit whose end reads it.
    m_reselect = selected;
    FlagScope adding(m_adding);
    GetDocument()->AddFolder(parent, CString(), CDetailsValues());
}

void CDetailsFoldersView::OnNewRootFolder()
{
    // The selected folder plays no part here, neither as parent nor as the item to return to.
    FlagScope adding(m_adding);
    GetDocument()->AddFolder(CString(), CString(), CDetailsValues());
}

// The new family joins the selected set, or the set of the selected family. With anything else
// selected the set id stays empty, meaning the "Families" root, and the earlier selection is
// remembered so that it returns after the label edit.
void CDetailsFoldersView::OnNewFamily()
{
    CTheDocument *document = GetDocument();
    QTreeWidgetItem *selected = m_tree->GetSelectedItem();
    CString setId;
    if (const CString *set = m_setMap.Id(selected))
        setId = *set;
    else if (const CString *family = m_familyMap.Id(selected))
        setId = document->GetFamilySet(*family);
    else
        m_reselect = selected;

    CString familyId;
    {
        FlagScope adding(m_adding);
        // A negative key state means Ctrl is down: the family is then made from the subjects that
        // a listener to the broadcast reports as selected. Answer 1 brings a single id and answer
        // 2 a list; any other answer leaves the member list empty.
        if (ui::GetKeyState(VK_CONTROL) < 0) {
            ItemSelectionRequestEvent request;
            document->Broadcast(request);
            IdList subjects;
            if (request.answer == 1)
                subjects.push_back(request.id);
            else if (request.answer == 2)
                for (const CString &id : request.ids)
                    subjects.push_back(id);
            familyId = document->CreateFamilyFromMembers(setId, CString(), subjects, CDetailsValues());
        } else {
            familyId = document->AddFamily(setId, CString(), CString(kNewFamilyName), CDetailsValues());
        }
    }
    // The flag kept the new family's selection from the owner, so it is reported here. When
    // m_reselect is set this is skipped, because the end of the label edit selects the earlier
    // item again and that selection is reported.
    if (!m_reselect && !familyId.IsEmpty() && m_owner)
        m_owner->OnFamilySelected(familyId);
}

void CDetailsFoldersView::OnNewFamilySet()
{
    FlagScope adding(m_adding);
    GetDocument()->AddFamilySet(CString(kNewFamilySetName));
}

void CDetailsFoldersView::OnRename()
{
    QTreeWidgetItem *item = m_tree->GetSelectedItem();
    if (item && !isRoot(item))
        m_tree->EditLabel(item);
}

// A null text or an empty name is refused and the document is not called. Otherwise the document
// is given the name, and its rename event brings back the text it actually holds and, for folders
// and families, the sorted place.
bool CDetailsFoldersView::onEndLabelEdit(QTreeWidgetItem *item, const QString *text)
{
    bool accepted = false;
    // The remembered item is selected again however the edit ends, the document's error included.
    struct Reselect {
        CDetailsFoldersView &view;
        ~Reselect()
        {
            if (QTreeWidgetItem *again = view.m_reselect) {
                // Cleared before selecting, so that whatever the selection sets off no longer
                // finds a pending item.
                view.m_reselect = nullptr;
                view.m_tree->SelectItem(again);
            }
        }
    } reselect{*this};
    if (text && !text->isEmpty()) {
        CTheDocument *document = GetDocument();
        const CString name(*text);
        if (const CString *folder = m_folderMap.Id(item))
            document->SetFolderName(*folder, name);
        else if (const CString *set = m_setMap.Id(item))
            document->RenameFamilySet(*set, name);
        else if (const CString *family = m_familyMap.Id(item))
            document->SetFamilyName(*family, name);
        accepted = true;
    }
    return accepted;
}

void CDetailsFoldersView::OnDelete()
{
    QTreeWidgetItem *item = m_tree->GetSelectedItem();
    if (!item || isRoot(item))
        return;
    CTheDocument *document = GetDocument();
    // At most one of the three pointers is set, and it picks both the question and the document
    // call. After the question they are only tested for null, as the entries they point to may be
    // gone.
    const CString *folder = m_folderMap.Id(item);
    const CString *family = folder ? nullptr : m_familyMap.Id(item);
    const CString *set = folder || family ? nullptr : m_setMap.Id(item);
    const UINT question = folder ? IDS_DELETE_FOLDER : family ? IDS_DELETE_FAMILY : IDS_DELETE_FAMILY_SET;
    if (!folder && !family && !set)
        return;
    // Copies: the removal event deletes the item and its map entries.
    const CString id = folder ? *folder : family ? *family : *set;
    if (ui::AfxMessageBox(DetailsString(question), MB_YESNO) != IDYES)
        return;
    // Deselecting first means that the removal event does not delete the selected item; the owner
    // is not told of an empty selection.
    m_tree->SelectItem(nullptr);
    if (folder)
        document->DeleteFolder(id);
    else if (set)
        document->DeleteFamilySet(id);
    else
        document->DeleteFamily(id);
}

// ---- The folder drag ----

void CDetailsFoldersView::onBeginDrag(QTreeWidgetItem *item)
{
    // Only real folders can be dragged; sets, families and the roots leave m_dragItem null, so no
    // move can come of them.
    if (isRoot(item) || !m_folderMap.Id(item))
        return;
    m_dragItem = item;
    const QImage image = m_tree->CreateDragImage(item);
    m_tree->SelectItem(nullptr);
    // The tree keeps the keyboard focus (it hears Escape while the image shows).
    m_tree->BeginDragImage(image, QPoint(0, 0), m_tree->viewport()->mapFromGlobal(QCursor::pos()));
}

void CDetailsFoldersView::onDragMove(const QPoint &point)
{
    QTreeWidgetItem *target = m_tree->HitTest(point);
    // The "Folders" root is highlighted too, as it is in the folder map and dropping there moves
    // the folder to the top level.
    m_tree->SelectDropTarget(target && m_folderMap.Id(target) ? target : nullptr);
}

// Also runs when no drag is under way, from clearTree, so each step here must be harmless then.
void CDetailsFoldersView::endDrag()
{
    m_tree->EndDragImage();
    m_tree->SelectDropTarget(nullptr);
    m_dragItem = nullptr;
}

void CDetailsFoldersView::onDragEnd(const QPoint &point)
{
    QTreeWidgetItem *dragged = m_dragItem;
    // If the dragged folder was deleted during the drag, forgetSubtree has made m_dragItem null;
    // the lookup then finds nothing and the drop is ignored.
    const CString *draggedId = m_folderMap.Id(dragged);
    const CString folderId = draggedId ? *draggedId : CString();
    QTreeWidgetItem *target = m_tree->HitTest(point);
    const CString *targetId = m_folderMap.Id(target);
    const CString targetFolder = targetId ? *targetId : CString();
    endDrag();
    if (!draggedId)
        return;
    CTheDocument *document = GetDocument();
    // A drop on anything but a folder gives an empty target id, meaning the top level. If B lies
    // in A, dropping B on a family or on blank space moves it to the top, while dropping it on A
    // or on itself changes nothing. The beep is heard only when the document refuses a real
    // change.
    if (targetFolder != folderId && targetFolder != document->GetFolderParent(folderId)) {
        if (document->CanSetFolderParent(folderId, targetFolder))
            document->SetFolderParent(folderId, targetFolder);
        else
            ui::MessageBeep(MB_OK);
    }
    // Looked up again by id, because the move event deletes the dragged item and makes a new one,
    // which leaves the old pointer dead.
    m_tree->SelectItem(m_folderMap.Item(folderId));
    m_tree->setFocus();
}

// ---- Events ----

void CDetailsFoldersView::showAdded(QTreeWidgetItem *item)
{
    // True only if the document raises its event during the command's own call, while the
    // FlagScope still lives. An addition from elsewhere takes the other branch and leaves the
    // selection alone.
    if (m_adding) {
        m_tree->SelectItem(item);
        m_tree->EditLabel(item);
    } else if (item->parent()) {
        item->parent()->setExpanded(true);
    }
    m_tree->viewport()->update();
}

void CDetailsFoldersView::showRenamed(QTreeWidgetItem *item, const CString &name)
{
    m_tree->SetItemText(item, name.qstring());
    m_tree->PlaceSorted(item);
}

int CDetailsFoldersView::OnEvent(EventSource *, Event &event)
{
    CTheDocument *document = GetDocument();
    if (EventAs<FileNewEvent>(event) || EventAs<FileOpenEvent>(event)) {
        buildTree();
        // The job's rows show at once: the selection tells the owner.
        SelectAllRoot();
    } else if (EventAs<FileCloseEvent>(event)) {
        clearTree();
    } else if (auto *added = EventAs<AddFolderEvent>(event)) {
        // Before a job's tree is built the maps are empty, so the parent is not found and the
        // event is passed over.
        if (QTreeWidgetItem *parent = m_folderMap.Item(document->GetFolderParent(added->id)))
            showAdded(insertFolder(added->id, parent, true));
    } else if (auto *renamed = EventAs<RenameFolderEvent>(event)) {
        showRenamed(m_folderMap.Item(renamed->id), document->GetFolderName(renamed->id));
    } else if (auto *removed = EventAs<RemoveFolderEvent>(event)) {
        if (QTreeWidgetItem *item = m_folderMap.Item(removed->id))
            removeFolderItem(item);
    } else if (auto *moved = EventAs<MoveFolderEvent>(event)) {
        QTreeWidgetItem *item = m_folderMap.Item(moved->id);
        QTreeWidgetItem *parent = m_folderMap.Item(moved->newParentId);
        if (item && parent && moved->oldParentId != moved->newParentId) {
            TreeRedrawOff quiet(*m_tree);
            // The old subtree must go before the new one is inserted: the same ids are mapped
            // again, and forgetting the old items afterwards would erase the new entries.
            deleteSubtree(item);
            insertFolderChildren(moved->id, insertFolder(moved->id, parent, true));
        }
        m_tree->viewport()->update();
    } else if (auto *familyAdded = EventAs<AddFamilyEvent>(event)) {
        if (QTreeWidgetItem *set = m_setMap.Item(document->GetFamilySet(familyAdded->id)))
            showAdded(insertFamily(familyAdded->id, set, true));
    } else if (auto *familyRenamed = EventAs<RenameFamilyEvent>(event)) {
        showRenamed(m_familyMap.Item(familyRenamed->id), document->GetFamilyName(familyRenamed->id));
    } else if (auto *familyRemoved = EventAs<RemoveFamilyEvent>(event)) {
        if (QTreeWidgetItem *item = m_familyMap.Item(familyRemoved->id))
            deleteSubtree(item);
    } else if (auto *setAdded = EventAs<AddFamilySetEvent>(event)) {
        // A set has no parent item whose absence would show that no tree is built, so the root is
        // tested instead.
        if (m_families) {
            QTreeWidgetItem *item = makeSet(setAdded->id, document->GetFamilySetName(setAdded->id).qstring());
            m_tree->addTopLevelItem(item);
            if (m_adding) {
                m_tree->SelectItem(item);
                m_tree->EditLabel(item);
            }
            m_tree->viewport()->update();
        }
    } else if (auto *setRenamed = EventAs<RenameFamilySetEvent>(event)) {
        m_tree->SetItemText(m_setMap.Item(setRenamed->id), document->GetFamilySetName(setRenamed->id).qstring());
    } else if (auto *setRemoved = EventAs<RemoveFamilySetEvent>(event)) {
        // Families still shown under the set go with it, map entries included; a later removal
        // event for one of them finds no item and does nothing.
        if (QTreeWidgetItem *item = m_setMap.Item(setRemoved->id))
            deleteSubtree(item);
    }
    return 0;
}
