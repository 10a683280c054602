/*
 * Turns the document's groups into grid rows and reports back what the user picks among them.
 * Refresh reads the groups, gives each a row with a heap-allocated record, drops the rows left
 * over and sorts the rest by CompareRows. The record pointer sits in the grid's row data, and
 * attach, freeRow and the row deletion notice together manage its lifetime. Grid notices enter
 * through OnNotify, which shows or hides version rows or passes the selection to the owner. Create
 * must run before Refresh, since OnCreate sets up the columns and the heading row.
 */
#include "groups/groupslistctl.h"

#include "controls/widgets/ownerctl.h"
#include "document/document.h"
#include "platform/ui/dialogs/dialogtemplate.h"

#include <algorithm>
#include <memory>
#include <set>

namespace {

constexpr COLORREF kExpanderBackground = 0xE0E0E0;
constexpr int kHeadingRow = 0;
constexpr int kExpanderColumn = 0;
constexpr int kTextColumn = 1;
const char16_t *const kHeading = u"Group/Version";

// Orders (group id, version id) keys by IdLess of the id, then by the version id.
struct RowKeyLess {
    bool operator()(const std::pair<CString, LONG> &a, const std::pair<CString, LONG> &b) const
    {
        if (IdLess()(a.first, b.first))
            return true;
        if (IdLess()(b.first, a.first))
            return false;
        return a.second < b.second;
    }
};
using RowIndex = std::map<std::pair<CString, LONG>, int, RowKeyLess>;

// Packs the pointer as a plain 64-bit number. The Variant does not own the record, so clearing or
// copying it frees nothing; freeRow does that.
Variant pointerValue(void *record)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I8;
    v.llVal = LONGLONG(reinterpret_cast<intptr_t>(record));
    return Variant::attach(v);
}

// The braces fill ROWDATA by position, so this list must follow the order of its fields.
CGroupsListCtl::ROWDATA recordOf(const CString &groupId, const CGroupVersion &version, LONG versionId, LONG position)
{
    return {groupId,   version.Code, version.Description, version.PageLayout, version.NameFormat, version.ExcludeOnline,
            versionId, position};
}

// The row comparison's context for the grid's sort.
struct SortContext {
    const CGroupsListCtl *list;
    GroupDisplayNames *names;
};

int compareGridRows(int row1, int row2, LPARAM data)
{
    const auto *context = reinterpret_cast<const SortContext *>(data);
    const CGroupsListCtl::ROWDATA *a = context->list->RowData(row1);
    const CGroupsListCtl::ROWDATA *b = context->list->RowData(row2);
    // Rows without a record sort after those with one: a null first row against a filled second
    // gives 1 - 0 = 1, and two nulls give 0.
    if (!a || !b)
        return int(a == nullptr) - int(b == nullptr);
    return CGroupsListCtl::CompareRows(*a, *b, *context->names);
}

} // namespace

void CGroupsListCtlOwner::OnGroupsSelected(const GroupVersionIDs &) {}
void CGroupsListCtlOwner::OnGroupSelected(const GroupVersionID &) {}
void CGroupsListCtlOwner::OnGroupActivated() {}

// The returned reference points into the map, where later inserts do not move existing entries.
// CompareRows needs that, as it holds two names at once.
const CString &GroupDisplayNames::Of(const CString &groupId)
{
    auto found = m_names.find(groupId);
    if (found == m_names.end())
        found = m_names.emplace(groupId, m_document.GetGroupPageFolderPath(groupId)).first;
    return found->second;
}

CGroupsListCtl::CGroupsListCtl(CGroupsListCtlOwner *owner, int mode) : m_owner(owner), m_mode(mode) {}

CGroupsListCtl::~CGroupsListCtl()
{
    // The grid frees its cells without notices when it is deleted: the records go here.
    for (int row = 1; row < m_grid.GetRowCount(false); ++row)
        freeRow(row);
}

bool CGroupsListCtl::Create(DWORD style, const CRect &rect, QWidget *parent, UINT id)
{
    if (style & WS_BORDER)
        m_grid.setFrameShape(QFrame::Box);
    return ui::WndCore::Create(parent, rect, id);
}

int CGroupsListCtl::OnCreate()
{
    if (!m_grid.Create(CRect(), this, IDC_GRID, WS_VSCROLL))
        return -1;
    m_grid.SetRedraw(false);
    m_grid.m_bListMode = true;
    m_grid.m_bSingleRowSelection = m_mode == Single;
    m_grid.SetColumnCount(2);
    m_grid.SetFixedRowCount(1);
    GRIDITEM expander;
    expander.mask = GVIF_TYPE | GVIF_FORMAT;
    expander.nType = GVT_EXPAND;
    expander.nFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    m_grid.SetColumnDefaults(kExpanderColumn, expander);
    GRIDITEM text;
    text.mask = GVIF_FORMAT;
    text.nFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    m_grid.SetColumnDefaults(kTextColumn, text);
    m_grid.SetItemText(kHeadingRow, kExpanderColumn, CString());
    m_grid.SetItemText(kHeadingRow, kTextColumn, CString(kHeading));
    m_grid.SetRowCount(1);
    m_grid.AutoSizeColumn(kExpanderColumn);
    m_grid.SetStretchColumn(kTextColumn);
    // A single-mode list shows group names alone. The heading row and the expander column stay in
    // the grid at size 0, so row and column numbers are the same in both modes.
    if (m_mode == Single) {
        m_grid.SetRowHeight(kHeadingRow, 0);
        m_grid.SetColumnWidth(kExpanderColumn, 0);
    }
    m_grid.SetRedraw(true);
    return 0;
}

void CGroupsListCtl::OnSize(UINT, int cx, int cy)
{
    m_grid.setGeometry(0, 0, cx, cy);
}

CGroupsListCtl::ROWDATA *CGroupsListCtl::rowData(int row) const
{
    if (row <= kHeadingRow || row >= m_grid.GetRowCount(false))
        return nullptr;
    const Variant data = m_grid.GetRowData(row);
    // The type check keeps a row whose data is still empty, such as one just inserted, from being
    // read as a pointer.
    return data.vt == VT_I8 ? reinterpret_cast<ROWDATA *>(intptr_t(data.llVal)) : nullptr;
}

const CGroupsListCtl::ROWDATA *CGroupsListCtl::RowData(int row) const
{
    return rowData(row);
}

void CGroupsListCtl::freeRow(int row)
{
    // Emptying the row data before the delete leaves no stale pointer behind, and a second call
    // for the same row finds nothing to free.
    if (ROWDATA *record = rowData(row)) {
        m_grid.SetRowData(row, Variant());
        delete record;
    }
}

void CGroupsListCtl::attach(int row, ROWDATA record)
{
    freeRow(row);
    m_grid.SetRowData(row, pointerValue(new ROWDATA(std::move(record))));
}

void CGroupsListCtl::Refresh(CTheDocument &document)
{
    const IdList ids = document.GetGroupPages();
    m_grid.SetRedraw(false);
    // Index of the rows as they stand, by group and version. takeRow removes the entries it hands
    // out, so those left at the end are rows whose group or version is gone.
    RowIndex index;
    for (int row = 1; row < m_grid.GetRowCount(false); ++row)
        if (const ROWDATA *record = rowData(row))
            index[{record->groupId, record->versionId}] = row;
    auto takeRow = [&](const CString &groupId, LONG versionId) {
        const auto found = index.find({groupId, versionId});
        // New rows must not shift the old ones, or the row numbers still in the index would be
        // wrong.
        if (found == index.end())
            return m_grid.InsertRow(nullptr);
        const int row = found->second;
        index.erase(found);
        return row;
    };

    GroupDisplayNames names(document);
    for (const CString &id : ids) {
        const DescriptionPair description = document.GetGroupPageDescription(id);
        const CGroupVersions versions = document.GetGroupPageVersion(id);
        CString text = names.Of(id);
        if (!description.second.IsEmpty())
            text += CString(u" - [") + description.second + CString(u"]");
        const int row = takeRow(id, 0);
        m_grid.SetItemText(row, kTextColumn, text);
        m_grid.SetItemReadOnly(row, kTextColumn);
        m_grid.SetItemBkColour(row, kExpanderColumn, kExpanderBackground);
        attach(row, recordOf(id, versions.base, 0, -1));
        if (m_mode == Single)
            continue;

        LOGFONT bold = m_grid.GetItemFont(row, kTextColumn);
        bold.lfWeight = FW_BOLD;
        m_grid.SetItemFont(row, kTextColumn, bold);
        const std::vector<LONG> &order = versions.GetOrder();
        // The expander cell has three states: empty when the group has no versions, false when
        // collapsed, true when expanded. A value already there is kept while versions remain,
        // which is how a refresh preserves open groups.
        const Variant expander = m_grid.GetItemValue(row, kExpanderColumn);
        if (order.empty() && !expander.isEmpty())
            m_grid.SetItemValue(row, kExpanderColumn, Variant());
        else if (!order.empty() && expander.isEmpty())
            m_grid.SetItemValue(row, kExpanderColumn, Variant(false));
        // Uses the value read before the update above, so a group that has just got its first
        // version starts collapsed, with version rows of height 0.
        const bool expanded = expander.vt == VT_BOOL && expander.boolVal != 0;
        const int height = expanded ? m_grid.GetDefaultRowHeight() : 0;
        for (size_t k = 0; k < order.size(); ++k) {
            const CGroupVersion version = versions.GetVersion(order[k]);
            const int versionRow = takeRow(id, order[k]);
            m_grid.SetItemText(versionRow, kTextColumn, version.Code);
            m_grid.SetItemReadOnly(versionRow, kTextColumn);
            attach(versionRow, recordOf(id, version, order[k], LONG(k)));
            m_grid.SetRowHeight(versionRow, height);
        }
    }

    std::vector<int> stale;
    for (const auto &entry : index)
        stale.push_back(entry.second);
    // Sorting the reversed range gives descending row numbers. With rows 3 and 7 to delete, 7 goes
    // first and 3 still names the right row; the other way round, the old row 7 would have become
    // 6.
    std::sort(stale.rbegin(), stale.rend());
    bool selectedGone = false;
    for (int row : stale) {
        selectedGone = selectedGone || m_grid.IsRowSelected(row) || m_grid.GetFocusRow() == row;
        m_grid.DeleteRow(row);
    }

    // The sort brings version rows under their group again, which onExpandChanged depends on, and
    // reuses the names already fetched.
    SortContext context{this, &names};
    m_grid.SortRows(compareGridRows, true, LPARAM(&context));
    m_grid.SetRedraw(true, true);
    m_grid.Invalidate();
    if (selectedGone)
        onSelChanged();
}

int CGroupsListCtl::CompareRows(const ROWDATA &a, const ROWDATA &b, GroupDisplayNames &names)
{
    // Within a group the positions decide: the group row's -1 comes before the first version's 0.
    if (a.groupId == b.groupId)
        return a.position < b.position ? -1 : a.position > b.position ? 1 : 0;
    const int byName = names.Of(a.groupId).CompareNoCase(names.Of(b.groupId));
    if (byName != 0)
        return byName < 0 ? -1 : 1;
    // Ids one IdLess orders in both directions, so equal names keep one order between refreshes.
    if (IdLess()(a.groupId, b.groupId))
        return -1;
    return IdLess()(b.groupId, a.groupId) ? 1 : 0;
}

bool CGroupsListCtl::SelectGroup(const CString &groupId)
{
    for (int row = 1; row < m_grid.GetRowCount(false); ++row) {
        const ROWDATA *record = rowData(row);
        if (record && record->versionId == 0 && record->groupId == groupId) {
            // Moving the focus can make the grid send selection notices; the flag keeps
            // onSelChanged from passing them on. A caller that needs the owner informed has to do
            // so itself.
            m_suppress = true;
            m_grid.SetFocusRow(row);
            m_grid.SetFocusCell(row, kExpanderColumn);
            m_suppress = false;
            return true;
        }
    }
    onSelChanged();
    return false;
}

void CGroupsListCtl::Clear()
{
    m_grid.DeleteNonFixedRows();
}

bool CGroupsListCtl::OnNotify(NMHDR &record, LRESULT &result)
{
    if (record.idFrom != IDC_GRID)
        return ui::Wnd::OnNotify(record, result);
    const auto &grid = reinterpret_cast<const NM_GRIDVIEW &>(record);
    switch (record.code) {
    case GVN_DBLCLICK:
        onDblClk(grid);
        break;
    // The row can still be read at this point, so its record is freed before the row disappears.
    case GVN_DELETEROW:
        freeRow(grid.iRow);
        break;
    case GVN_ENDLABELEDIT:
        onExpandChanged(grid);
        break;
    case GVN_SELECTIONCHANGED:
        // Sent after the focus moved: the focus row and the selected rows are both up to date.
        onSelChanged();
        break;
    default:
        return ui::Wnd::OnNotify(record, result);
    }
    result = 0;
    return true;
}

void CGroupsListCtl::onDblClk(const NM_GRIDVIEW &record)
{
    if (record.iColumn == kTextColumn && record.iRow > kHeadingRow && m_owner)
        m_owner->OnGroupActivated();
}

void CGroupsListCtl::onExpandChanged(const NM_GRIDVIEW &record)
{
    if (record.iColumn != kExpanderColumn || record.iRow <= kHeadingRow)
        return;
    const Variant value = m_grid.GetItemValue(record.iRow, kExpanderColumn);
    const int height = value.vt == VT_BOOL && value.boolVal != 0 ? m_grid.GetDefaultRowHeight() : 0;
    // The versions follow their group row directly, so the walk ends at the next row with version
    // id 0. For a group in row 4 with two versions, rows 5 and 6 change height and row 7 stops it.
    for (int row = record.iRow + 1; row < m_grid.GetRowCount(false); ++row) {
        const ROWDATA *next = rowData(row);
        if (!next || next->versionId == 0)
            break;
        m_grid.SetRowHeight(row, height);
    }
    m_grid.Invalidate();
}

void CGroupsListCtl::onSelChanged()
{
    if (m_suppress || !m_owner)
        return;
    if (m_mode == Single) {
        if (const ROWDATA *record = rowData(m_grid.GetFocusRow()))
            m_owner->OnGroupSelected({record->groupId, record->versionId});
        return;
    }
    // Whole rows are selected by clicks and keys; select-all marks every cell instead.
    std::set<int> rows = m_grid.GetSelectedRows();
    for (const auto &cell : m_grid.GetSelectedCells())
        rows.insert(cell.first);
    GroupVersionIDs selection;
    for (int row : rows) {
        const ROWDATA *record = rowData(row);
        // Collapsed versions have height 0 and are left out, even when select-all marked their
        // cells. The set has already merged rows found by both queries.
        if (record && m_grid.GetRowHeight(row) > 0)
            selection.push_back({record->groupId, record->versionId});
    }
    m_owner->OnGroupsSelected(selection);
}
