// CRetouchPage: the commands (complete, edit, export, select all) and the finds over the order rows.
#include "orders/retouch/retouchpage.h"

#include "document/document.h"
#include "document/orders/preordertexts.h"
#include "foundation/files/systemutils.h"
#include "images/export/imagesexportdlg.h"
#include "platform/ui/messagebox.h"

using namespace retouch;

namespace {

constexpr int kScrollColumn = 0;
// These two are compared with CObjectID::type when the find index is built; an item resolving to
// another type gets no subject or family entry.
constexpr DWORD kSubjectObject = 2;
constexpr DWORD kFamilyObject = 4;
const CString kCompletionFailed("Retouching could not be recorded as completed for these requests:");

// Clears the flag when the scope ends, however it ends.
class FlagGuard {
public:
    // The guard must be a named local, since a temporary would clear the flag again at the end of
    // its own statement. The destructor writes false rather than the earlier value, so guards on
    // one flag do not nest.
    explicit FlagGuard(bool &flag) : m_flag(flag) { flag = true; }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    // A reference, so the flag has to outlive the guard.
    bool &m_flag;
};

} // namespace

bool CRetouchPage::isWritableActive()
{
    CTheDocument *document = GetDocument();
    return IsActive() && document && document->IsOpen() && !document->IsReadOnly();
}

// The tests run left to right: m_strip is checked for null before its marks are counted.
bool CRetouchPage::canUseImages()
{
    return isWritableActive() && HasImageEditor() && m_strip && m_strip->GetMarkedCount() > 0;
}

bool CRetouchPage::HasImageEditor() const
{
    return CTheDocument::CanEditImages();
}

void CRetouchPage::EditImages(const IdList &imageIds)
{
    GetDocument()->EditImages(imageIds);
}

void CRetouchPage::ExportImages(const IdList &imageIds)
{
    CImagesExportDlg dialog(GetDocument(), imageIds, true, this);
    dialog.DoModal();
}

// Gathers the requests behind the selected rows, then locks and releases each one in the store. A
// failure does not stop the loop; the failed requests are listed together at the end.
void CRetouchPage::OnRetouchingCompleted()
{
    CTheDocument *document = GetDocument();
    if (!document || !m_grid)
        return;
    // Request rows name their own request, order rows every listed request of the order.
    std::map<CString, CRetouchRequest> requests;
    // -1 starts the walk at the first selected row, and the same value ends it.
    for (int row = m_grid->GetNextSelectedRow(-1); row != -1; row = m_grid->GetNextSelectedRow(row)) {
        const RowKey key = rowKey(row);
        if (!key.IsOrderRow()) {
            // The map is keyed by list key and emplace keeps the first entry, so a request
            // selected both by its own row and through its order row is handled once.
            requests.emplace(key.listKey, FindRequest(key.orderKey, key.listKey));
            continue;
        }
        const auto order = m_orders.find(key.orderKey);
        if (order != m_orders.end())
            requests.insert(order->second.GetRequests().begin(), order->second.GetRequests().end());
    }
    const CString locker = GetUserName() + "@" + GetComputerName();
    CString failed;
    for (const auto &[listKey, request] : requests) {
        // Requests a job file derives from marked subjects have no key of the store's.
        if (!IsStoreKey(listKey))
            continue;
        // The lock's code is what ReleaseRetouch needs, so the lock comes first. An empty code
        // means no lock was obtained, and the release is then not attempted.
        const CString lockCode = document->LockRetouch(listKey, locker, true);
        if (lockCode.IsEmpty() || !document->ReleaseRetouch(listKey, lockCode, true))
            failed += "\n" + listKey + ": " + document->GetObjectName(request.target);
    }
    m_grid->SetAllRowsSelected(false);
    if (m_strip)
        m_strip->RemoveAllCells();
    // Refreshed before the message box, so the list already shows the new state while the modal
    // box is open.
    Refresh();
    if (!failed.IsEmpty())
        ui::AfxMessageBox(kCompletionFailed + failed, MB_OK | MB_ICONWARNING);
}

void CRetouchPage::OnEditImage()
{
    // m_editing stays true while EditImages runs, so a second command arriving during that call is
    // dropped.
    if (m_editing || !isWritableActive())
        return;
    const IdList images = GetMarkedImages();
    if (images.isEmpty())
        return;
    const FlagGuard editing(m_editing);
    EditImages(images);
}

void CRetouchPage::OnExportImages()
{
    const IdList images = GetMarkedImages();
    if (!images.isEmpty())
        ExportImages(images);
}

void CRetouchPage::OnSelectAll()
{
    if (!IsActive() || !m_grid)
        return;
    m_grid->SetAllRowsSelected(true);
    // This is also the handler for the grid's GVN_ROWSCHANGED, so a selection made by code is
    // followed up like one made by the user.
    OnSelectionChanged();
}

// ---- Finds ----

void CRetouchPage::clearFindIndex()
{
    m_subjectRows.clear();
    m_familyRows.clear();
    m_customerRows.clear();
    m_orderKeyRows.Clear();
    // Nothing is rebuilt here; the next find does it through rebuildFindIndex.
    m_indexStale = true;
}

// Walks the order rows once and notes row numbers by subject, family, customer and order key. The
// entries are grid rows, so adding or deleting rows makes the index invalid.
void CRetouchPage::rebuildFindIndex()
{
    CTheDocument *document = GetDocument();
    if (!m_indexStale || !m_grid || !document)
        return;
    // This sets m_indexStale to true again, which is why the flag is lowered only after the loop.
    clearFindIndex();
    for (int row = m_grid->GetFixedRowCount(); row < m_grid->GetRowCount(false); ++row) {
        const RowKey key = rowKey(row);
        // Request rows are left out, and so is the heading of the requests without an order, whose
        // order key is empty.
        if (key.orderKey.IsEmpty() || !key.IsOrderRow())
            continue;
        const COrder order = document->GetOrder(key.orderKey);
        m_orderKeyRows.Add(key.orderKey, row);
        if (!order.customerKey.IsEmpty())
            m_customerRows[document->FindCustomerByKey(order.customerKey)].insert(row);
        for (const COrderItem &item : order.items) {
            const CObjectID object = ResolveIdentifyKey(*document, item.GetIdentification());
            // The rows are kept in sets, so an order with several items for one subject is found
            // once.
            if (object.type == kSubjectObject)
                m_subjectRows[object.id].insert(row);
            else if (object.type == kFamilyObject)
                m_familyRows[object.id].insert(row);
        }
    }
    m_indexStale = false;
}

std::vector<int> CRetouchPage::findOrdersByKey(const CString &text)
{
    rebuildFindIndex();
    return m_orderKeyRows.FindPrefix(text);
}

std::vector<int> CRetouchPage::indexedRows(const std::map<CString, std::set<int>> &index, const CString &id)
{
    // Looked up with find, since operator[] would add an empty entry for an unknown id. The set
    // yields its rows in ascending order, so stepping through matches goes down the grid.
    const auto rows = index.find(id);
    return rows != index.end() ? std::vector<int>(rows->second.begin(), rows->second.end()) : std::vector<int>();
}

// Replaces the previous matches and shows the first. With no rows the position becomes -1 and the
// grid is left with nothing selected.
bool CRetouchPage::selectMatches(std::vector<int> rows)
{
    m_matches = std::move(rows);
    m_matchPosition = m_matches.empty() ? -1 : 0;
    showMatch();
    return !m_matches.empty();
}

void CRetouchPage::showMatch()
{
    if (!m_grid)
        return;
    m_grid->SetAllRowsSelected(false);
    if (m_matchPosition >= 0) {
        const int row = m_matches[size_t(m_matchPosition)];
        m_grid->SetRowSelected(row);
        m_grid->EnsureVisible(row, kScrollColumn);
    }
    OnSelectionChanged();
}

void CRetouchPage::clearMatches()
{
    // The selection stays as it is; only the stored row numbers are dropped.
    m_matches.clear();
    m_matchPosition = -1;
}

bool CRetouchPage::FindSubject(const CString &subjectId)
{
    rebuildFindIndex();
    return selectMatches(indexedRows(m_subjectRows, subjectId));
}

bool CRetouchPage::FindFamily(const CString &familyId)
{
    rebuildFindIndex();
    return selectMatches(indexedRows(m_familyRows, familyId));
}

bool CRetouchPage::FindCustomer(const CString &customerId)
{
    rebuildFindIndex();
    return selectMatches(indexedRows(m_customerRows, customerId));
}

bool CRetouchPage::FindOrder(const CString &text)
{
    return selectMatches(findOrdersByKey(text));
}

// With two matches, position 0 gives 1 < 2 and a next one exists; position 1 gives 2 < 2 and none
// does. Without matches -1 + 1 = 0 is not below 0.
bool CRetouchPage::CanFindNext()
{
    return m_matchPosition + 1 < int(m_matches.size());
}

bool CRetouchPage::CanFindPrevious()
{
    // Excludes the first match, 0, as well as the empty state, -1.
    return m_matchPosition > 0;
}

void CRetouchPage::FindNext()
{
    if (!CanFindNext())
        return;
    ++m_matchPosition;
    showMatch();
}

void CRetouchPage::FindPrevious()
{
    if (!CanFindPrevious())
        return;
    --m_matchPosition;
    showMatch();
}
