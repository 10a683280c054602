// CDetailsDataItemsPage: the rows and cells of subjects, their commands and populate. Double entry
// is in detailsdoubleentry.cpp.
#include "details/data/detailsdataitemspage.h"

#include "controls/grid/gridredrawoff.h"
#include "details/dialogs/detailspopulatedlg.h"
#include "document/document.h"
#include "document/jobopen.h"
#include "foundation/events/events.h"
#include "platform/ui/window/cmdtarget.h"
#include "platform/ui/messagebox.h"

namespace {

// GetSpecialColumn answers false for this kind before asking the base page, so the subjects page
// gets no column for it.
constexpr int kTagsKind = 20;
constexpr UINT IDS_DELETE_SUBJECTS = 840;
constexpr UINT IDS_REMOVE_FROM_FOLDER = 841;
constexpr UINT IDS_REMOVE_FROM_FAMILY = 1940;
// Sort key types: by a subject field or pseudo-field, by the home folder.
constexpr LONG kSortByField = 1;
constexpr LONG kSortByFolder = 2;
// These two names go into a sort key's Field in place of a real field name, for columns that no
// detail field stands behind.
const CString kImageTagField(u"{image:tag}");
const CString kLabelField(u"{label}");

// The runner lives in a function-local static, built on first use, and is handed out by reference.
// That lets SetPopulateDialogRunner replace the same object that OnPopulateField calls.
CDetailsDataItemsPage::PopulateDialogRunner &populateDialogRunner()
{
    static CDetailsDataItemsPage::PopulateDialogRunner runner = [](CTheDocument &document, const CString &folderId,
                                                                   QWidget *parent, CString &chosenFolder) {
        CDetailsPopulateDlg dialog(document, folderId, parent);
        if (dialog.DoModal() != IDOK)
            return false;
        // Only OK writes to chosenFolder. After a cancel the caller's string is left as it was.
        chosenFolder = dialog.GetFolderId();
        return true;
    };
    return runner;
}
constexpr UINT ID_SET_RESPONSIBLE = 34010;

} // namespace

CDetailsDataItemsPage::CDetailsDataItemsPage(CTheDocument *document)
    : CDetailsDataPage(DetailsLevel::Subjects, document)
{
    registerCommands();
}

CDetailsDataItemsPage::PopulateDialogRunner CDetailsDataItemsPage::SetPopulateDialogRunner(PopulateDialogRunner runner)
{
    // The copy must be taken before the assignment below, which overwrites the shared runner. The
    // caller can hand the copy back later to restore it.
    PopulateDialogRunner previous = populateDialogRunner();
    populateDialogRunner() = std::move(runner);
    return previous;
}

void CDetailsDataItemsPage::registerCommands()
{
    OnCommand(ID_POPULATE_FIELD, [this] { OnPopulateField(); });
    OnUpdate(ID_POPULATE_FIELD, [this](ui::CmdUI &cmd) { cmd.Enable(IsJobOpen(m_document)); });
    OnCommand(ID_DOUBLE_ENTRY, [this] { OnDoubleEntry(); });
    OnUpdate(ID_DOUBLE_ENTRY, [this](ui::CmdUI &cmd) {
        cmd.Enable(IsJobOpen(m_document));
        cmd.SetCheck(m_doubleEntry ? 1 : 0);
    });
    OnCommand(ID_SET_RESPONSIBLE, [this] { OnSetResponsible(); });
    OnUpdate(ID_SET_RESPONSIBLE, [this](ui::CmdUI &cmd) {
        // The tests run left to right, so the grid is asked for its selection only when it exists.
        // OnSetResponsible checks the source and the single selection again before it writes.
        cmd.Enable(m_source == SourceFamily && m_grid && m_grid->GetSelectedRows().size() == 1);
    });
}

void CDetailsDataItemsPage::OnPopulateField()
{
    if (!m_document || !m_document->IsOpen())
        return;
    CString folder;
    if (!populateDialogRunner()(*m_document, m_folderId, this, folder))
        return;
    ui::WaitCursor wait;
    // The scope is read only now because the dialog just run may have changed it. A selection
    // scope wins over a folder scope, and with neither set the whole job is taken. The folder
    // scope uses the folder the dialog ended on, which may differ from the page's own m_folderId.
    const PopulateScope &scope = GetPopulateScope();
    const IdList subjects = scope.selectedOnly ? GetSelectedObjectIds()
                            : scope.folderOnly ? m_document->GetFolderItems(folder)
                                               : m_document->GetItems();
    // The set drops duplicate ids but also loses the order of the list, so SortItemIds has to give
    // the subjects their order before the document fills them.
    const CIdSet set(subjects.begin(), subjects.end());
    m_document->PopulateItemDetailField(m_document->SortItemIds(set, GetPopulateSort()));
}

CItemsSort CDetailsDataItemsPage::GetPopulateSort() const
{
    CItemsSort sort;
    const std::vector<CGridCtrl::SortPair> &order = m_grid->GetSortOrder();
    const CDetailsFields &fields = *m_document->GetItemDetailFields();
    // The loop stops at the shorter of the grid's sort order and the fixed number of keys. A key
    // keeps its column's place: with folder descending, then a column that gives no key, then
    // label ascending, keys[0] sorts by folder descending, keys[1] gets only its direction and
    // keys[2] sorts by the label pseudo-field.
    for (size_t i = 0; i < order.size() && i < sort.keys.size(); ++i) {
        CSortKey &key = sort.keys[i];
        key.Ascending = order[i].ascending;
        const CString column = columnKey(order[i].column);
        if (column == DetailsColumnKey::Folder) {
            key.Type = kSortByFolder;
        } else if (column == DetailsColumnKey::Image) {
            key.Type = kSortByField;
            key.Field = kImageTagField;
        } else if (column == DetailsColumnKey::Label) {
            key.Type = kSortByField;
            // A leading tab marks a special column, so what passes the next test is a field column
            // keyed by its field id. The emptiness test must come first, because the first
            // character is read after it.
            key.Field = kLabelField;
        } else if (!column.IsEmpty() && column[0] != u'\t') {
            key.Type = kSortByField;
            key.Field = fields.Contains(column) ? fields.Lookup(column).name : CString();
        }
    }
    return sort;
}

IdList CDetailsDataItemsPage::GetSourceObjects()
{
    switch (m_source) {
    case SourceAll:
        return m_document->GetItems();
    case SourceUnallocated:
        return m_document->GetItemsWithoutFolder();
    case SourceFolder:
        // Related subjects are listed after the folder's own items. GetFolderRelation later tells
        // the two kinds apart row by row, as the list itself does not.
        return m_document->GetFolderItems(m_folderId) + m_document->GetFolderRelationships(m_folderId);
    case SourceFamily:
        return m_document->GetFamilyMembers(m_familyId);
    default:
        return IdList();
    }
}

bool CDetailsDataItemsPage::GetSpecialColumn(int kind, Special &special) const
{
    if (kind == kSortOrderKind) {
        special = {DetailsColumnKey::SortOrder, CString("Sort/family"), StyleItalic, KindText};
        return true;
    }
    // Kinds other than the sort order go to the base page, except the tags kind, which is refused
    // here.
    return kind != kTagsKind && CDetailsDataPage::GetSpecialColumn(kind, special);
}

void CDetailsDataItemsPage::FillRow(int row)
{
    UpdateFolderCell(row);
    UpdateDetailCells(row);
    UpdateLabelCell(row);
    UpdateSortOrderCell(row);
    UpdateOrderCells(row);
    UpdatePaymentCells(row);
    UpdateCommentCell(row);
}

int CDetailsDataItemsPage::GetFolderRelation(int row) const
{
    if (m_source != SourceFolder)
        return RelationNone;
    const CString subject = GetRowObject(row);
    // The home folder is tested first, so a subject whose home is the shown folder counts as home
    // whatever the membership lookup below would say.
    if (m_document->GetItemHomeFolder(subject) == m_folderId)
        return RelationHome;
    if (m_document->GetItemFolders(subject, m_folderId))
        return RelationMember;
    // A listed row that is neither at home in the folder nor a member of it can only have come
    // from the relationship part of GetSourceObjects, so it is related without a further lookup.
    return RelationRelated;
}

void CDetailsDataItemsPage::UpdateFolderCell(int row)
{
    const int column = GetColumn(DetailsColumnKey::Folder);
    const CString subject = GetRowObject(row);
    // The column may not be shown, and a row may have no subject behind it. Both cases leave the
    // grid untouched, so callers need not check first.
    if (column < 0 || subject.IsEmpty())
        return;
    const CString home = m_document->GetItemHomeFolder(subject);
    m_grid->SetItemText(row, column, home.IsEmpty() ? CString() : m_document->GetFolderName(home));
    // The array is indexed by the Relation value, so its order must follow that enum:
    // RelationMember is 2 and picks ImageCross. A new relation needs an entry here as well.
    static const int kImages[] = {ImageNone, ImageDiamond, ImageCross, ImageLink};
    m_grid->SetItemImage(row, column, kImages[GetFolderRelation(row)]);
}

void CDetailsDataItemsPage::UpdateLabelCell(int row)
{
    const int column = GetColumn(DetailsColumnKey::Label);
    const CString subject = GetRowObject(row);
    if (column < 0 || subject.IsEmpty())
        return;
    bool italic = false;
    CString label;
    if (GetFolderRelation(row) == RelationRelated)
        label = m_document->GetItemFolderRelationship(subject, m_folderId);
    // A related subject shows the text of its relationship to the folder. When that is empty, its
    // own label stands in, in italics to mark it as borrowed. With no relationship text and the
    // label "A", the cell shows an italic "A"; typing "B" stores it as the relationship text, and
    // the cell then shows a plain "B".
    if (label.IsEmpty()) {
        italic = GetFolderRelation(row) == RelationRelated;
        label = m_document->GetItemLabel(subject);
    }
    // The cell's present font is changed only in its italic flag, so its other attributes stay.
    // The flag is written in both cases because the cell may still be italic from an earlier fill.
    LOGFONT font = m_grid->GetItemFont(row, column);
    font.lfItalic = italic ? TRUE : FALSE;
    m_grid->SetItemFont(row, column, font);
    m_grid->SetItemText(row, column, label);
}

void CDetailsDataItemsPage::UpdateSortOrderCell(int row)
{
    const int column = GetColumn(DetailsColumnKey::SortOrder);
    const CString subject = GetRowObject(row);
    if (column < 0 || subject.IsEmpty())
        return;
    // The sort order belongs to a subject's membership in one family, so without a shown family
    // there is no record to read and the text is emptied.
    if (m_source != SourceFamily) {
        m_grid->SetItemText(row, column, CString());
        return;
    }
    const CFamilyMemberAttribute member = m_document->GetFamilyMember(m_familyId, subject);
    m_grid->SetItemText(row, column, member.sortOrder);
    m_grid->SetItemImage(row, column, member.responsible ? ImageDiamond : ImageDot);
}

void CDetailsDataItemsPage::UpdateResponsibleCells()
{
    if (GetColumn(DetailsColumnKey::SortOrder) < 0)
        return;
    // Data rows start at 1, as in the other row loops of this page. Rows without a subject are
    // skipped inside UpdateSortOrderCell.
    for (int row = 1; row < m_grid->GetRowCount(false); ++row)
        UpdateSortOrderCell(row);
}

// The document clears the flag of every other member; the rows are not told by an event.
void CDetailsDataItemsPage::OnSetResponsible()
{
    const IdList selected = GetSelectedObjectIds();
    if (m_source != SourceFamily || selected.size() != 1)
        return;
    // The whole member record is read, changed in one flag and written back, which is what keeps
    // the sort-order text.
    CFamilyMemberAttribute member = m_document->GetFamilyMember(m_familyId, selected.front());
    member.responsible = true;
    m_document->SetFamilyMemberOrder(m_familyId, selected.front(), member);
    // Refreshing the selected row alone would leave the diamond on the member who was responsible
    // before.
    UpdateResponsibleCells();
}

// "Sort/family" is open only while a family is shown; it comes back with its last width.
void CDetailsDataItemsPage::BeforeReload()
{
    const int column = GetColumn(DetailsColumnKey::SortOrder);
    if (column < 0)
        return;
    const int width = m_grid->GetColumnWidth(column);
    // Zero width stands for closed, and a width is saved only when an open column is being closed.
    // With a width of 80 in a family, showing a folder saves 80 and sets 0; another reload there
    // finds 0 and leaves the saved 80 alone; the next family gets 80 back.
    if (m_source == SourceFamily) {
        if (width == 0)
            m_grid->SetColumnWidth(column, m_savedSortWidth);
    } else if (width != 0) {
        m_savedSortWidth = width;
        m_grid->SetColumnWidth(column, 0);
    }
}

bool CDetailsDataItemsPage::BelongsToSource(const CString &subjectId)
{
    // In a folder only the home folder counts here, while rows for plain members come and go
    // through the add and remove events. A shown family falls to the default and answers false,
    // since SyncFamilyRows keeps its rows.
    switch (m_source) {
    case SourceAll:
        return true;
    case SourceUnallocated:
        return !m_document->HasItemHomeFolder(subjectId);
    case SourceFolder:
        return m_document->GetItemHomeFolder(subjectId) == m_folderId;
    default:
        return false;
    }
}

bool CDetailsDataItemsPage::OnPageKindEvent(Event &event)
{
    // True means the event was of a kind handled here, even when it concerns another folder and no
    // row changes. The same holds for the branches below and for OnLaterPageEvent.
    if (auto *added = EventAs<ItemAddFolderEvent>(event)) {
        if (m_source == SourceFolder && added->folderId == m_folderId)
            addRowOnce(added->itemId);
        return true;
    }
    if (auto *removed = EventAs<ItemRemoveFolderEvent>(event)) {
        if (m_source == SourceFolder && removed->folderId == m_folderId)
            removeRow(removed->itemId);
        return true;
    }
    // The plain link event, after its two kinds (link events too): it follows each of them and comes
    // alone for a new home folder.
    if (auto *link = EventAs<ItemFolderEvent>(event)) {
        followHomeFolder(link->itemId);
        return true;
    }
    return false;
}

bool CDetailsDataItemsPage::OnLaterPageEvent(Event &event)
{
    if (auto *removed = EventAs<RemoveFamilyEvent>(event)) {
        if (m_source == SourceFamily && removed->id == m_familyId)
            ShowNothing();
        return true;
    }
    if (auto *members = EventAs<FamilyItemsEvent>(event)) {
        // Changes the page makes itself are skipped, so the rows are not synchronised in the
        // middle of its own work.
        if (!IsOwnChange() && m_source == SourceFamily && members->id == m_familyId)
            SyncFamilyRows();
        return true;
    }
    if (auto *request = EventAs<ItemSelectionRequestEvent>(event)) {
        AnswerSelectionRequest(*request);
        return true;
    }
    return false;
}

void CDetailsDataItemsPage::SyncFamilyRows()
{
    // Redrawing stays off until this object goes out of scope at the end of the method, so the
    // single deletions and additions are not painted one by one.
    GridRedrawOff stopped(*m_grid);
    const IdList members = GetSourceObjects();
    const std::set<CString, IdLess> memberSet(members.begin(), members.end());
    std::set<CString, IdLess> present;
    bool changed = false;
    // The row number advances only past a row that stays, because a deletion moves the next row
    // into the same place. With rows A, B, C and members A, C, D, B goes at row 2, C is then
    // checked at row 2, and D is appended afterwards.
    for (int row = 1; row < m_grid->GetRowCount(false);) {
        const CString subject = GetRowObject(row);
        if (!memberSet.count(subject)) {
            m_grid->DeleteRow(row);
            changed = true;
            continue;
        }
        present.insert(subject);
        ++row;
    }
    // Deletions shift the rows below them, so the row index and the row numbers must be put right
    // before new rows are added.
    if (changed) {
        InvalidateRowIndex();
        RenumberRows(1);
    }
    for (const CString &member : members)
        if (!present.count(member)) {
            AddRow(member);
            changed = true;
        }
    if (changed)
        InvalidateRowIndex();
}

void CDetailsDataItemsPage::AnswerSelectionRequest(ItemSelectionRequestEvent &request) const
{
    const IdList selected = GetSelectedObjectIds();
    // The request counts as answered even with nothing selected. The answer is 0 for none, 1 for
    // one subject, given in id, and 2 for several, given in ids; the receiver must look at the
    // answer to know which of the two was filled.
    request.answered = true;
    if (selected.isEmpty()) {
        request.answer = 0;
    } else if (selected.size() == 1) {
        request.answer = 1;
        request.id = selected.front();
    } else {
        request.answer = 2;
        request.ids.assign(selected.begin(), selected.end());
    }
}

void CDetailsDataItemsPage::OnJobClosing()
{
    // The confirmations are kept by subject id and belong to the job being closed, so they must
    // not carry over into the next one.
    m_doubleEntry = false;
    m_entered.clear();
}

const std::set<CString, IdLess> *CDetailsDataItemsPage::EnteredFields(const CString &subjectId) const
{
    if (!m_doubleEntry)
        return nullptr;
    // Null and an empty set mean different things. Null says double entry is off and nothing is
    // held back, while the empty set says it is on and no field of this subject has been entered
    // yet. The static set gives the second answer without adding an entry to m_entered.
    static const std::set<CString, IdLess> none;
    const auto found = m_entered.find(subjectId);
    return found == m_entered.end() ? &none : &found->second;
}

// A subject typed in while a family shows joins that family and takes the family's home folder (none
// when it has none): the folder the page showed before is one the user no longer sees.
CString CDetailsDataItemsPage::CreateObject(const CString &)
{
    const bool family = m_source == SourceFamily && !m_familyId.IsEmpty();
    const CString home = family ? m_document->GetFamilyHomeFolder(m_familyId) : m_folderId;
    // The subject has to be created first, because its new id is what the family membership is
    // made with.
    const CString subject = m_document->AddItem(home, CString(), CDetailsValues());
    if (family)
        m_document->AddFamilyMember(m_familyId, subject);
    return subject;
}

bool CDetailsDataItemsPage::StorePageCell(int row, const CString &key, const CString &id)
{
    const CString text = m_grid->GetItemText(row, GetColumn(key));
    if (key == DetailsColumnKey::Label) {
        // The text goes to the same place UpdateLabelCell reads first for this row. Emptying the
        // cell of a related subject therefore clears only the relationship text, and the refresh
        // below brings back the subject's own label in italics.
        if (GetFolderRelation(row) == RelationRelated)
            m_document->SetItemFolderRelationship(id, m_folderId, text);
        else
            m_document->SetItemLabel(id, text);
        UpdateLabelCell(row);
        return true;
    }
    if (key == DetailsColumnKey::SortOrder) {
        // Only a shown family has member records to take the order.
        if (m_source == SourceFamily) {
            // Reading the record first keeps the member's responsible flag when only the order
            // text changes.
            CFamilyMemberAttribute member = m_document->GetFamilyMember(m_familyId, id);
            member.sortOrder = text;
            m_document->SetFamilyMemberOrder(m_familyId, id, member);
            UpdateLabelCell(row);
            UpdateSortOrderCell(row);
        }
        // The key is reported as handled even when no family is shown and nothing was stored.
        return true;
    }
    return false;
}

bool CDetailsDataItemsPage::GetDeletion(Deletion &deletion)
{
    switch (m_source) {
    case SourceAll:
    case SourceUnallocated:
        deletion = {IDS_DELETE_SUBJECTS, [this](const CString &id) { m_document->DeleteItem(id); }, true};
        return true;
    case SourceFolder:
        // The folder is copied into the callback, as the family is below, so the removal works on
        // the one shown when the deletion was asked for, even if the page has since moved on.
        deletion = {IDS_REMOVE_FROM_FOLDER,
                    [this, folder = m_folderId](const CString &id) {
                        // The list mixes items and related subjects, so both ties to the folder
                        // are removed without asking which one the row had. The subject itself
                        // stays in the job.
                        m_document->RemoveItemFromFolder(id, folder);
                        m_document->RemoveItemRelationship(id, folder);
                    },
                    false};
        return true;
    case SourceFamily:
        deletion = {IDS_REMOVE_FROM_FAMILY,
                    [this, family = m_familyId](const CString &id) { m_document->RemoveFamilyMember(family, id); },
                    true};
        return true;
    default:
        return false;
    }
}

CString CDetailsDataItemsPage::DuplicateObject(const CString &id)
{
    // The copy takes the original's home folder and details. Memberships in families or further
    // folders are not copied here, so in a shown family the duplicate is not made a member by this
    // method.
    return m_document->AddItem(m_document->GetItemHomeFolder(id), CString(), m_document->GetItemDetails(id));
}
