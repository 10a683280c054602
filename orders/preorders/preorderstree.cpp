// CPreOrdersPage: the tree of pre-order sets, its label edits and the deletion of sets.
#include "orders/preorders/preorderspage.h"

#include "controls/widgets/mytreectrl.h"
#include "document/document.h"
#include "platform/ui/messagebox.h"

#include <QScopedValueRollback>

namespace {
// Keeps the tree of sets in step with the document's pre-order sets. The maps m_setItems and
// m_itemSets are inverses of each other and hold the sets, while the "[default]" item stands apart
// in m_defaultItem and is in neither. Selecting an item leads through GetItemSet to showSet, which
// fills the grid. Label edits and deletions go to the document. The flags m_closing,
// m_creatingByCommand and m_creatingByLabel hold the handlers back while the page itself changes
// the tree or adds a set.
const char16_t *const kDefaultLabel = u"[default]";
// Pictures of the folder strip: the "[default]" item and a set.
constexpr size_t kDefaultImage = 1;
constexpr size_t kSetImage = 2;
} // namespace

QTreeWidgetItem *CPreOrdersPage::GetSetItem(const CString &setId) const
{
    if (setId.IsEmpty())
        return m_defaultItem;
    // An unknown id gives null; find is used because operator[] would add an empty entry.
    const auto found = m_setItems.find(setId);
    return found != m_setItems.end() ? found->second : nullptr;
}

bool CPreOrdersPage::GetItemSet(QTreeWidgetItem *item, CString &setId) const
{
    // The null test matters: after clearTree m_defaultItem is null too, and a null item would
    // otherwise pass for "[default]".
    if (item && item == m_defaultItem) {
        setId = CString();
        return true;
    }
    const auto found = m_itemSets.find(item);
    if (found == m_itemSets.end())
        return false;
    setId = found->second;
    return true;
}

QTreeWidgetItem *CPreOrdersPage::insertTreeItem(const CString &text, size_t image, bool first)
{
    QTreeWidgetItem *item = m_tree->InsertItem(text.qstring(), -1, -1, nullptr, false);
    if (first) {
        // The item is made first and then moved to index 0. Taking it out of the tree does not
        // delete it.
        m_tree->takeTopLevelItem(m_tree->indexOfTopLevelItem(item));
        m_tree->insertTopLevelItem(0, item);
    }
    // Tree widget items are not editable by default, and both renaming and naming "[default]" work
    // through label edits.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    if (image < m_treeImages.size())
        item->setIcon(0, m_treeImages[image]);
    return item;
}

QTreeWidgetItem *CPreOrdersPage::addSetItem(const CString &setId)
{
    QTreeWidgetItem *item = insertTreeItem(GetDocument()->GetPreOrderSetName(setId), kSetImage, false);
    m_setItems[setId] = item;
    m_itemSets[item] = setId;
    return item;
}

// Without a document nothing changes and m_loaded keeps its value.
void CPreOrdersPage::rebuildTree()
{
    CTheDocument *document = GetDocument();
    if (!document)
        return;
    {
        // The tree's own selection changes while it is rebuilt are not the user's: the grid is
        // filled once, for "[default]", below.
        const QScopedValueRollback<bool> rebuilding(m_closing, true);
        m_tree->setUpdatesEnabled(false);
        clearTree();
        m_defaultItem = insertTreeItem(CString(kDefaultLabel), kDefaultImage, true);
        for (const CString &setId : document->GetPreOrderSets())
            addSetItem(setId);
        m_tree->setUpdatesEnabled(true);
        // Still under the guard, so onTreeSelectionChanged returns at once and the showSet call
        // below is the one that fills the grid.
        m_tree->SelectItem(m_defaultItem);
    }
    showSet(CString());
    m_loaded = true;
}

void CPreOrdersPage::clearTree()
{
    // The maps are emptied before the tree deletes its items, so a lookup made during the clearing
    // cannot meet a deleted item.
    m_setItems.clear();
    m_itemSets.clear();
    m_defaultItem = nullptr;
    if (m_tree)
        m_tree->clear();
}

void CPreOrdersPage::removeSetItem(const CString &setId)
{
    QTreeWidgetItem *item = GetSetItem(setId);
    // An empty id yields the "[default]" item, which has to stay.
    if (!item || item == m_defaultItem)
        return;
    m_setItems.erase(setId);
    m_itemSets.erase(item);
    m_tree->DeleteItem(item);
}

void CPreOrdersPage::onTreeSelectionChanged()
{
    if (m_creatingByCommand || m_closing)
        return;
    CString setId;
    if (GetItemSet(m_tree->GetSelectedItem(), setId)) {
        showSet(setId);
        return;
    }
    // An empty m_currentSet also stands for "[default]", so m_showingSet has to be cleared to tell
    // "nothing selected" apart.
    m_currentSet = CString();
    m_showingSet = false;
    clearGrid();
}

// False means the edit was not taken: no document, a cancelled or empty text, or an item that is
// no set of the page.
bool CPreOrdersPage::OnEndLabelEdit(QTreeWidgetItem *item, const CString *text)
{
    CTheDocument *document = GetDocument();
    CString setId;
    if (!document || !text || text->IsEmpty() || !GetItemSet(item, setId))
        return false;
    if (item != m_defaultItem) {
        document->RenamePreOrderSet(setId, *text);
        return true;
    }
    // "[default]" given a name: its pre-orders become a new set of that name, bound to this item,
    // and a new "[default]" item stands first.
    CString created;
    {
        // The flag makes onSetAdded ignore this set; it would otherwise add a second item for it
        // beside the one being renamed.
        const QScopedValueRollback<bool> creating(m_creatingByLabel, true);
        created = document->AddPreOrderSet(*text);
        document->MovePreOrdersToSet(created, CString());
    }
    m_setItems[created] = item;
    m_itemSets[item] = created;
    item->setIcon(0, kSetImage < m_treeImages.size() ? m_treeImages[kSetImage] : QIcon());
    m_defaultItem = insertTreeItem(CString(kDefaultLabel), kDefaultImage, true);
    // The grid keeps its rows, since they belong to the new set now; just the id they are shown
    // under changes.
    if (m_tree->GetSelectedItem() == item && m_showingSet)
        m_currentSet = created;
    return true;
}

void CPreOrdersPage::onSetAdded(const CString &setId)
{
    if (m_creatingByLabel || !m_tree || !GetDocument())
        return;
    QTreeWidgetItem *item = addSetItem(setId);
    // A set added in another way gets its item, but the user's selection and grid stay as they
    // are.
    if (!m_creatingByCommand)
        return;
    m_tree->SelectItem(item);
    // Called directly because onTreeSelectionChanged does nothing while m_creatingByCommand is
    // set.
    showSet(setId);
    m_tree->EditLabel(item);
}

bool CPreOrdersPage::onTreeKey(int key)
{
    if (key == Qt::Key_Delete) {
        DeleteSetItem(m_tree->GetSelectedItem());
        return true;
    }
    if (key == Qt::Key_F2) {
        m_tree->EditLabel(m_tree->GetSelectedItem());
        return true;
    }
    return false;
}

bool CPreOrdersPage::canRemoveSet() const
{
    QTreeWidgetItem *item = m_tree ? m_tree->GetSelectedItem() : nullptr;
    return item && item != m_defaultItem && m_itemSets.count(item) != 0;
}

// "[default]" and null are refused because neither is in m_itemSets. The item is not taken out of
// the tree here; removeSetItem does that.
void CPreOrdersPage::DeleteSetItem(QTreeWidgetItem *item)
{
    CTheDocument *document = GetDocument();
    const auto found = m_itemSets.find(item);
    if (!document || found == m_itemSets.end())
        return;
    // Copied before the question, because the map entry may be gone by the time the message box
    // closes.
    const CString setId = found->second;
    if (ui::AfxMessageBox(CString(u"Do you want to delete this set?"), MB_YESNO) != IDYES)
        return;
    // Deselecting first empties the grid through onTreeSelectionChanged, so it does not show a set
    // that is being deleted.
    m_tree->SelectItem(nullptr);
    document->DeletePreOrderSet(setId);
}
