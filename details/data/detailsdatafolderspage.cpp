/*
 * Lists folders in the shared details grid, where the folder column holds each one's parent. The
 * base page calls the overrides; they read the document by the row's folder id and write edits
 * back the same way. The source chooses between all folders, the top level and what lies below the
 * folder shown. Move events add or remove rows, and new folders are made under the shown folder.
 */
#include "details/data/detailsdatafolderspage.h"

#include "details/data/detailstext.h"
#include "document/document.h"
#include "foundation/events/events.h"

namespace {

// Both are compared with the kind given to GetSpecialColumn, so they have to keep step with the
// base's numbering.
constexpr int kFolderKind = 1;
constexpr int kLabelKind = 12;
constexpr UINT IDS_DELETE_FOLDERS = 845;

} // namespace

CDetailsDataFoldersPage::CDetailsDataFoldersPage(CTheDocument *document)
    : CDetailsDataPage(DetailsLevel::Folders, document)
{
}

// Adds a folder's children first and then goes down into each, ending at folders without children.
// If A holds B and C, and B holds D, the list for A is B, C, D; A itself is not in it.
void CDetailsDataFoldersPage::addDescendants(const CString &folderId, IdList &list)
{
    const IdList children = m_document->GetChildFolders(folderId);
    list += children;
    for (const CString &child : children)
        addDescendants(child, list);
}

IdList CDetailsDataFoldersPage::GetSourceObjects()
{
    IdList list;
    switch (m_source) {
    case SourceAll:
        return m_document->GetFolders();
    case SourceUnallocated:
        // For folders, unallocated means having no parent.
        return m_document->GetTopLevelFolders();
    case SourceFolder:
        addDescendants(m_folderId, list);
        return list;
    default:
        return list;
    }
}

bool CDetailsDataFoldersPage::GetSpecialColumn(int kind, Special &special) const
{
    // The base fills `special` first and the title is replaced after that; the other way round the
    // base's title would win. Label and sort order are refused before the base is asked.
    if (kind == kLabelKind || kind == kSortOrderKind || !CDetailsDataPage::GetSpecialColumn(kind, special))
        return false;
    if (kind == kFolderKind)
        special.title = CString("Parent");
    return true;
}

// There is no label step, since GetSpecialColumn refuses that column.
void CDetailsDataFoldersPage::FillRow(int row)
{
    UpdateNameCell(row);
    UpdateFolderCell(row);
    UpdateTagsCell(row);
    UpdateDetailCells(row);
    UpdateOrderCells(row);
    UpdatePaymentCells(row);
    UpdateCommentCell(row);
}

void CDetailsDataFoldersPage::UpdateNameCell(int row)
{
    const CString folder = GetRowObject(row);
    // A row without an object keeps the text it has, such as a name being typed.
    if (!folder.IsEmpty())
        setText(row, DetailsColumnKey::Name, m_document->GetFolderName(folder));
}

// "Parent": the parent's name, the diamond where the parent is the folder shown (the top level
// while none is), the dot elsewhere.
void CDetailsDataFoldersPage::UpdateFolderCell(int row)
{
    const int column = GetColumn(DetailsColumnKey::Folder);
    const CString folder = GetRowObject(row);
    if (column < 0 || folder.IsEmpty())
        return;
    const CString parent = m_document->GetFolderParent(folder);
    m_grid->SetItemText(row, column, parent.IsEmpty() ? CString() : m_document->GetFolderName(parent));
    // With A shown, its child B gets the diamond, and D inside B gets the dot with the text "B".
    m_grid->SetItemImage(row, column, parent == m_folderId ? ImageDiamond : ImageDot);
}

void CDetailsDataFoldersPage::UpdateTagsCell(int row)
{
    const CString folder = GetRowObject(row);
    if (!folder.IsEmpty() && GetColumn(DetailsColumnKey::Tags) >= 0)
        setText(row, DetailsColumnKey::Tags, JoinTagText(m_document->GetFolderTags(folder)));
}

bool CDetailsDataFoldersPage::BelongsToSource(const CString &folderId)
{
    switch (m_source) {
    case SourceAll:
        return true;
    case SourceUnallocated:
        // An empty parent id marks a top-level folder.
        return m_document->GetFolderParent(folderId).IsEmpty();
    case SourceFolder:
        return m_document->GetFolderParent(folderId) == m_folderId;
    default:
        return false;
    }
}

bool CDetailsDataFoldersPage::OnPageKindEvent(Event &event)
{
    auto *move = EventAs<MoveFolderEvent>(event);
    if (!move)
        return false;
    // One event carries both ends of the move, so each parent is compared with the shown folder
    // separately: the row goes if the folder left it and comes if the folder entered it.
    if (m_source == SourceFolder) {
        if (move->oldParentId == m_folderId)
            removeRow(move->id);
        if (move->newParentId == m_folderId)
            addRowOnce(move->id);
    }
    // Into or out of the top level while it shows; its "Parent" cell wherever it is listed.
    followHomeFolder(move->id);
    return true;
}

// A folder typed in is a child of the folder shown (a top-level folder while none is).
CString CDetailsDataFoldersPage::CreateObject(const CString &name)
{
    // The folder starts without details; the typed cell is stored once the id is known.
    return m_document->AddFolder(m_folderId, name, CDetailsValues());
}

bool CDetailsDataFoldersPage::StorePageCell(int row, const CString &key, const CString &id)
{
    // The text is read before the key is checked. For a key other than name or tags it goes
    // unused, and false passes the cell on to the payment and detail storing.
    const CString text = m_grid->GetItemText(row, GetColumn(key));
    if (key == DetailsColumnKey::Name) {
        m_document->SetFolderName(id, text);
        UpdateNameCell(row);
    } else if (key == DetailsColumnKey::Tags) {
        m_document->SetFolderTags(id, SplitTagText(text));
        // Reading the tags back shows them as the document holds them, joined again after the
        // split.
        UpdateTagsCell(row);
    } else {
        return false;
    }
    return true;
}

bool CDetailsDataFoldersPage::GetDeletion(Deletion &deletion)
{
    // Below a shown folder nothing can be deleted from this page, and the delete commands are
    // disabled there.
    if (m_source != SourceAll && m_source != SourceUnallocated)
        return false;
    deletion = {IDS_DELETE_FOLDERS, [this](const CString &id) { m_document->DeleteFolder(id); }, true};
    return true;
}

CString CDetailsDataFoldersPage::DuplicateObject(const CString &id)
{
    // The copy becomes a sibling of the original with an empty name. Only the folder's own details
    // are handed over, not its subfolders.
    return m_document->AddFolder(m_document->GetFolderParent(id), CString(), m_document->GetFolderDetails(id));
}
