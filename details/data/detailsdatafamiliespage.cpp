/*
 * Lists families in the shared details grid and carries edits, deletions and duplicates back to
 * the document. The base page calls the overrides with a row or an id; a row's object id leads to
 * the values in the document. The source decides what is listed, what belongs and what deleting
 * means, with the folder or family id naming the object shown. Folder link events are passed on to
 * the base's row helpers. A stored cell is read back from the document, so the grid shows what was
 * kept.
 */
#include "details/data/detailsdatafamiliespage.h"

#include "details/data/detailstext.h"
#include "document/document.h"
#include "foundation/events/events.h"

namespace {

// GetDeletion hands these on as the question that DeleteSelectedObjects asks before its first
// change.
constexpr UINT IDS_DELETE_FAMILIES = 842;
constexpr UINT IDS_REMOVE_FAMILIES = 843;

} // namespace

CDetailsDataFamiliesPage::CDetailsDataFamiliesPage(CTheDocument *document)
    : CDetailsDataPage(DetailsLevel::Families, document)
{
}

IdList CDetailsDataFamiliesPage::GetSourceObjects()
{
    // A shown folder can list families that have their home elsewhere; UpdateFolderCell marks
    // those with a cross.
    switch (m_source) {
    case SourceAll:
        return m_document->GetFamilies();
    case SourceUnallocated:
        return m_document->GetFamiliesWithoutFolder();
    case SourceFolder:
        return m_document->GetFolderFamilies(m_folderId);
    case SourceFamily:
        return IdList{m_familyId};
    default:
        return IdList();
    }
}

bool CDetailsDataFamiliesPage::GetSpecialColumn(int kind, Special &special) const
{
    // The sort order is refused before the base is asked, so `special` stays unfilled for it.
    return kind != kSortOrderKind && CDetailsDataPage::GetSpecialColumn(kind, special);
}

void CDetailsDataFamiliesPage::FillRow(int row)
{
    // The name, folder, tags and label steps leave a row without an object untouched.
    UpdateNameCell(row);
    UpdateFolderCell(row);
    UpdateTagsCell(row);
    UpdateDetailCells(row);
    UpdateLabelCell(row);
    UpdateOrderCells(row);
    UpdatePaymentCells(row);
    UpdateCommentCell(row);
}

void CDetailsDataFamiliesPage::UpdateNameCell(int row)
{
    const CString family = GetRowObject(row);
    if (!family.IsEmpty())
        setText(row, DetailsColumnKey::Name, m_document->GetFamilyName(family));
}

void CDetailsDataFamiliesPage::UpdateFolderCell(int row)
{
    const int column = GetColumn(DetailsColumnKey::Folder);
    const CString family = GetRowObject(row);
    if (column < 0 || family.IsEmpty())
        return;
    const CString home = m_document->GetFamilyHomeFolder(family);
    m_grid->SetItemText(row, column, home.IsEmpty() ? CString() : m_document->GetFolderName(home));
    // With folder A shown, a family at home in A gets the diamond, and one at home in B but linked
    // to A gets the cross beside the text "B". The image is also set when it is none, which clears
    // an earlier mark.
    int image = ImageNone;
    if (m_source == SourceFolder) {
        if (home == m_folderId)
            image = ImageDiamond;
        else if (m_document->IsFamilyInFolder(family, m_folderId))
            image = ImageCross;
    }
    m_grid->SetItemImage(row, column, image);
}

void CDetailsDataFamiliesPage::UpdateTagsCell(int row)
{
    const CString family = GetRowObject(row);
    // The column may be absent, and then the document is not asked for the tags.
    if (!family.IsEmpty() && GetColumn(DetailsColumnKey::Tags) >= 0)
        setText(row, DetailsColumnKey::Tags, JoinTagText(m_document->GetFamilyTags(family)));
}

void CDetailsDataFamiliesPage::UpdateLabelCell(int row)
{
    const CString family = GetRowObject(row);
    if (!family.IsEmpty() && GetColumn(DetailsColumnKey::Label) >= 0)
        setText(row, DetailsColumnKey::Label, m_document->GetFamilyLabel(family));
}

bool CDetailsDataFamiliesPage::BelongsToSource(const CString &familyId)
{
    // For a folder only the home folder counts here; further links come and go through the add and
    // remove events.
    switch (m_source) {
    case SourceAll:
        return true;
    case SourceUnallocated:
        return !m_document->FamilyHasHomeFolder(familyId);
    case SourceFolder:
        return m_document->GetFamilyHomeFolder(familyId) == m_folderId;
    default:
        return false;
    }
}

bool CDetailsDataFamiliesPage::OnPageKindEvent(Event &event)
{
    // The two special kinds are tested ahead of the plain link event, which would match them too.
    // They count as handled even when they concern another folder.
    if (auto *added = EventAs<FamilyAddFolderEvent>(event)) {
        if (m_source == SourceFolder && added->folderId == m_folderId)
            addRowOnce(added->familyId);
        return true;
    }
    if (auto *removed = EventAs<FamilyRemoveFolderEvent>(event)) {
        if (m_source == SourceFolder && removed->folderId == m_folderId)
            removeRow(removed->familyId);
        return true;
    }
    // The plain link event, after its two kinds (link events too): it follows each of them and comes
    // alone for a new home folder.
    if (auto *link = EventAs<FamilyFolderEvent>(event)) {
        followHomeFolder(link->familyId);
        return true;
    }
    return false;
}

// A family typed in belongs to no family set; its home folder is the folder shown.
CString CDetailsDataFamiliesPage::CreateObject(const CString &name)
{
    // The family starts without details; OnEndLabelEdit stores the typed cell once the id exists.
    return m_document->AddFamily(CString(), m_folderId, name, CDetailsValues());
}

bool CDetailsDataFamiliesPage::StorePageCell(int row, const CString &key, const CString &id)
{
    const CString text = m_grid->GetItemText(row, GetColumn(key));
    if (key == DetailsColumnKey::Name) {
        m_document->SetFamilyName(id, text);
        UpdateNameCell(row);
    } else if (key == DetailsColumnKey::Tags) {
        m_document->SetFamilyTags(id, SplitTagText(text));
        UpdateTagsCell(row);
    } else if (key == DetailsColumnKey::Label) {
        m_document->SetFamilyLabel(id, text);
        UpdateLabelCell(row);
    } else {
        // False sends OnEndLabelEdit on to the payment and detail cells.
        return false;
    }
    return true;
}

bool CDetailsDataFamiliesPage::GetDeletion(Deletion &deletion)
{
    switch (m_source) {
    case SourceAll:
    case SourceUnallocated:
        deletion = {IDS_DELETE_FAMILIES, [this](const CString &id) { m_document->DeleteFamily(id); }, true};
        return true;
    case SourceFolder:
        // The folder id is copied into the function, so the removal keeps to the folder shown when
        // the deletion was set up.
        deletion = {IDS_REMOVE_FAMILIES,
                    [this, folder = m_folderId](const CString &id) { m_document->RemoveFamilyFromFolder(id, folder); },
                    false};
        return true;
    // A family shown alone cannot be deleted from here, which also disables the delete commands.
    default:
        return false;
    }
}

CString CDetailsDataFamiliesPage::DuplicateObject(const CString &id)
{
    // The copy gets the original's set, home folder and details but an empty name.
    return m_document->AddFamily(m_document->GetFamilySet(id), m_document->GetFamilyHomeFolder(id), CString(),
                                 m_document->GetFamilyDetails(id));
}
