/*
 * Keeps a grid of orders in step with the document, each order having a shaded row of its own and
 * detail rows. OnEvent tracks whether a job is open or merging and calls Refresh, which compares
 * the document's orders with the copies in m_shown, replaces the rows of those that differ and
 * sorts. Row data links a row to its order: a text key for order and detail rows, a number for
 * tail rows, which sort to the bottom. The finds use an index of row numbers, rebuilt on demand
 * while m_indexStale is set, and step through the hits in m_matches.
 */
#include "orders/orderrowspage.h"

#include "controls/grid/gridredrawoff.h"
#include "controls/appchannel.h"
#include "controls/options/options.h"
#include "document/document.h"
#include "foundation/events/events.h"
#include "orders/layoutunits.h"
#include "orders/orderobjects.h"
#include "orders/orderrowkey.h"
#include "orders/ordertexts.h"
#include "orders/pagegrid.h"
#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/dialogs/dialogtemplate.h"

#include <algorithm>

namespace {

const COLORREF kOrderRowColour = RGB(220, 220, 220);
constexpr LONG kBoldWeight = 700;
constexpr int kOrderColumn = 1;
constexpr int kCustomerColumn = 2;
// Three columns with the row header's; the header row and the row-header column in dialog units.
constexpr PageGridShape kOrderRowsGrid{3, 9, 7.5};
// Values of the OrdersSort option that compareRows handles specially; with another value the order
// key decides.
constexpr int kSortByDate = 0;
constexpr int kSortByCustomer = 2;

// Compares instead of subtracting, since dates less than a day apart, such as 45000.25 and
// 45000.75, differ by 0.5, which would become 0 as an int.
int compareNumbers(double a, double b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

} // namespace

// What one sort compares: per order its sort texts, per row its order, position and name.
struct COrderRowsPage::SortContext {
    struct Order {
        const CString *key = nullptr;
        LONG source = 0;
        DATE date = 0;
        CString customer;
        CString set;
    };
    struct Row {
        const Order *order = nullptr; // null for a tail row
        int position = -1;            // the tail number for a tail row
        CString name;
    };
    int sort = kSortByDate;
    bool descending = false;
    // A std::map leaves its elements in place as it grows, so Order::key and Row::order can point
    // into it while Sort is still adding orders.
    std::map<CString, Order> orders;
    std::vector<Row> rows; // by row number
};

COrderRowsPage::COrderRowsPage(COrdersView *view, const char *orderHeader, const char *detailHeader)
    : CPage(view), m_headers{orderHeader, detailHeader}, m_images(LoadOrderImages()), m_orderRowHeight(orders::Duy(10)),
      m_detailRowHeight(orders::Duy(10.5))
{
    m_font = PageGridFont();
}

COrderRowsPage::~COrderRowsPage() = default;

BOOL COrderRowsPage::Create(QWidget *parent, UINT id)
{
    if (!CPage::Create(parent, id))
        return FALSE;
    m_grid = MakeGrid();
    if (!CreatePageGrid(*m_grid, this, IDC_GRID, CRect(), WS_BORDER, m_font, m_images, kOrderRowsGrid))
        return FALSE;
    m_grid->m_bNoFocusRect = true;
    m_grid->SetColumnWidth(kOrderColumn, orders::Dux(128));
    m_grid->SetStretchColumn(kCustomerColumn);
    m_grid->SetItemText(0, kOrderColumn, CString(m_headers[0]));
    m_grid->SetItemText(0, kCustomerColumn, CString(m_headers[1]));
    // The grid was created with an empty rectangle and gets its real size here.
    layOut();

    // Attached last, because from here on events can reach OnEvent, which works on the grid.
    AppChannel().Attach(this);
    if (CTheDocument *document = GetDocument())
        document->Attach(this);
    return TRUE;
}

void COrderRowsPage::layOut()
{
    // The grid is null until Create has made it, and a size message may come earlier.
    if (m_grid)
        m_grid->setGeometry(rect());
}

void COrderRowsPage::OnSize(UINT type, int cx, int cy)
{
    CPage::OnSize(type, cx, cy);
    layOut();
    if (m_grid)
        m_grid->update();
}

void COrderRowsPage::OnActivate(bool active)
{
    // Tail rows do not outlive the page's being active; OnEvent counts on this when a file closes.
    if (!active)
        EndPending();
}

void COrderRowsPage::EndPending()
{
    RemoveTailRows();
}

int COrderRowsPage::AddOrderRows(const COrder &order, const OrderTexts &texts)
{
    const int row = m_grid->InsertRow(nullptr);
    m_grid->SetRowHeight(row, m_orderRowHeight);
    // Position -1 marks the order's own row. It sorts that row above its details and lets
    // UpdateFindIndex tell them apart.
    m_grid->SetRowData(row, Variant(RowData(order.key, -1, CString())));
    SetOrderRowTexts(row, order, texts);
    for (int col : {kOrderColumn, kCustomerColumn}) {
        m_grid->SetItemBkColour(row, col, kOrderRowColour);
        // The cell's font is read and written back so that nothing but its weight changes.
        LOGFONT font = m_grid->GetItemFont(row, col);
        font.lfWeight = kBoldWeight;
        m_grid->SetItemFont(row, col, font);
        m_grid->SetItemReadOnly(row, col);
    }
    const int image = GetOrderImage(order);
    if (image != kNoOrderImage)
        m_grid->SetItemImage(row, kOrderColumn, image);
    // Details come after the order's row is complete; the row number returned is the order row's,
    // not the last detail's.
    AddDetailRows(order, texts);
    return row;
}

int COrderRowsPage::AppendDetailRow(const CString &rowData)
{
    const int row = m_grid->InsertRow(nullptr);
    m_grid->SetRowHeight(row, m_detailRowHeight);
    m_grid->SetRowData(row, Variant(rowData));
    return row;
}

void COrderRowsPage::SetOrderRowTexts(int row, const COrder &order, const OrderTexts &texts)
{
    m_grid->SetItemText(row, kOrderColumn, GetOrderText(order));
    m_grid->SetItemText(row, kCustomerColumn, texts.GetCustomerText(order));
}

void COrderRowsPage::MarkTailRows(int firstRow)
{
    // Numbering goes on above the highest tail number in the grid: with 0, 1 and 2 present, the
    // next row gets 3. The numbers keep the tail rows in the order they were added when
    // compareRows sorts them.
    int number = 0;
    for (int row = m_grid->GetFixedRowCount(); row < m_grid->GetRowCount(false); ++row)
        if (IsTailRow(row))
            number = std::max(number, m_grid->GetRowData(row).lVal + 1);
    // The rows from firstRow to the end all become tail rows. The int32_t gives the data the type
    // VT_I4, which is what IsTailRow tests.
    for (int row = firstRow; row < m_grid->GetRowCount(false); ++row)
        m_grid->SetRowData(row, Variant(int32_t(number++)));
}

void COrderRowsPage::RemoveTailRows()
{
    // Runs from the bottom because deleting a row moves up those below it. It stops before the
    // header in row 0, and without a grid it does nothing.
    for (int row = m_grid ? m_grid->GetRowCount(false) - 1 : 0; row >= 1; --row)
        if (IsTailRow(row))
            m_grid->DeleteRow(row);
}

bool COrderRowsPage::IsTailRow(int row) const
{
    return m_grid->GetRowData(row).vt == VT_I4;
}

OrderRowKey COrderRowsPage::GetRowKey(int row) const
{
    // Callers rule out tail rows first, as their data is a number and holds no order key.
    return ParseRowData(m_grid->GetRowData(row).toText());
}

const COrder *COrderRowsPage::GetShownOrder(const CString &orderKey) const
{
    const auto it = m_shown.find(orderKey);
    // Points into m_shown, so the result is good only until Refresh replaces the map or a file
    // close clears it.
    return it != m_shown.end() ? &it->second : nullptr;
}

void COrderRowsPage::Refresh()
{
    CTheDocument *document = GetDocument();
    // During a merge nothing is rebuilt; the MergeEndEvent brings the rows up to date in one go.
    if (!m_jobOpen || m_merging || !document || !m_grid)
        return;
    const OrderTexts texts(*document);
    std::map<CString, COrder> fresh;
    for (const CString &key : document->FindPreOrderOrders()) {
        // The same key may be listed more than once, and an order already taken need not be read
        // again.
        if (fresh.count(key))
            continue;
        COrder order = document->GetOrder(key);
        if (ShowsOrder(order))
            fresh.emplace(key, std::move(order));
    }
    // False for an order that is new, gone or different in any compared part. The first loop below
    // thus removes rows of gone and altered orders, and the second adds rows for new and altered
    // ones.
    auto unchanged = [this, &fresh](const CString &key) {
        const auto now = fresh.find(key);
        const COrder *shown = GetShownOrder(key);
        return now != fresh.end() && shown && *shown == now->second;
    };

    const GridRedrawOff bulk(*m_grid);
    bool changed = false;
    // Bottom up, so that a deletion does not shift the rows still to be visited. Tail rows stay,
    // as they belong to no stored order.
    for (int row = m_grid->GetRowCount(false) - 1; row >= m_grid->GetFixedRowCount(); --row) {
        if (IsTailRow(row) || unchanged(GetRowKey(row).orderKey))
            continue;
        m_grid->DeleteRow(row);
        changed = true;
    }
    for (const auto &[key, order] : fresh) {
        if (unchanged(key))
            continue;
        AddOrderRows(order, texts);
        changed = true;
    }
    // Leaving here keeps the current sorting, selection and matches when the document holds
    // nothing new.
    if (!changed)
        return;
    // Must wait until both loops are done, since unchanged compares against the old copies, and
    // must precede Sort, which reads the new ones.
    m_shown = std::move(fresh);
    Sort();
    // Matches are row numbers, which mean nothing once rows have been added, removed and sorted.
    ClearMatches();
    m_indexStale = true;
}

void COrderRowsPage::Sort()
{
    CTheDocument *document = GetDocument();
    if (!m_grid || !document)
        return;
    SortContext context;
    context.sort = GetOptions().OrdersSort;
    context.descending = GetOptions().OrdersSortDescending;
    const OrderTexts texts(*document);
    // Sized for the fixed rows too, so a row number can be used directly as an index.
    context.rows.resize(size_t(m_grid->GetRowCount(false)));
    for (int row = m_grid->GetFixedRowCount(); row < m_grid->GetRowCount(false); ++row) {
        SortContext::Row &entry = context.rows[size_t(row)];
        if (IsTailRow(row)) {
            entry.position = m_grid->GetRowData(row).lVal;
            continue;
        }
        OrderRowKey key = GetRowKey(row);
        auto it = context.orders.find(key.orderKey);
        // An order's sort texts are worked out once, at its first row, and shared by its other
        // rows.
        if (it == context.orders.end()) {
            const COrder *shown = GetShownOrder(key.orderKey);
            const COrder order = shown ? *shown : document->GetOrder(key.orderKey);
            it = context.orders.emplace(key.orderKey, SortContext::Order()).first;
            SortContext::Order &sorted = it->second;
            sorted.key = &it->first;
            sorted.source = order.GetSource();
            sorted.date = order.date;
            if (context.sort == kSortByCustomer)
                sorted.customer = texts.GetCustomerText(order);
            if (!order.preOrderSet.IsEmpty())
                sorted.set = document->GetPreOrderSetName(order.preOrderSet);
        }
        entry.order = &it->second;
        entry.position = key.position;
        entry.name = std::move(key.name);
    }
    m_grid->SortRows(&COrderRowsPage::compareRows, true, LPARAM(&context));
}

int COrderRowsPage::compareRows(int rowA, int rowB, LPARAM data)
{
    const SortContext &context = *reinterpret_cast<const SortContext *>(data);
    // Row numbers here are those from before the sort, as the entries were filled then.
    const SortContext::Row &a = context.rows[size_t(rowA)];
    const SortContext::Row &b = context.rows[size_t(rowB)];
    // Tail rows come after all order rows whichever direction is chosen, and among themselves by
    // their number.
    if (!a.order || !b.order) {
        if (a.order || b.order)
            return a.order ? -1 : 1;
        // Tail numbers start at 0 and count up, so the difference cannot overflow.
        return a.position - b.position;
    }
    const SortContext::Order &x = *a.order;
    const SortContext::Order &y = *b.order;
    const int direction = context.descending ? -1 : 1;
    if (context.sort == kSortByCustomer) {
        // Sorting by customer puts paper orders first in either direction, because this result is
        // not multiplied by direction.
        if ((x.source == kPaperSource) != (y.source == kPaperSource))
            return x.source == kPaperSource ? -1 : 1;
        if (const int result = x.customer.CompareNoCase(y.customer))
            return direction * result;
    }
    if (context.sort == kSortByDate || context.sort == kSortByCustomer)
        if (const int result = compareNumbers(x.date, y.date))
            return direction * result;
    // An exact comparison, so orders with equal customers and dates still keep their rows together
    // instead of mixing them.
    if (const int result = x.key->Compare(*y.key))
        return direction * result;
    if (const int result = x.set.CompareNoCase(y.set))
        return result;
    // Within an order the direction is ignored: its own row at -1 comes first, then items 0, 1 and
    // so on, even in a descending sort.
    if (a.position != b.position)
        return a.position < b.position ? -1 : 1;
    return a.name.CompareNoCase(b.name);
}

void COrderRowsPage::UpdateFindIndex()
{
    // Built at the first find after a change, so a run of refreshes costs no indexing.
    if (!m_indexStale || !m_grid)
        return;
    m_subjectRows.clear();
    m_familyRows.clear();
    m_customerRows.clear();
    m_orderKeyRows.Clear();
    ClearDetailIndex();
    CTheDocument *document = GetDocument();
    // Rows are visited in ascending order, so looking at the last entry is enough to avoid
    // duplicates: two items for one subject in the order at row 7 give just one 7.
    auto add = [](std::vector<int> &rows, int row) {
        if (rows.empty() || rows.back() != row)
            rows.push_back(row);
    };
    for (int row = m_grid->GetFixedRowCount(); row < m_grid->GetRowCount(false); ++row) {
        if (IsTailRow(row))
            continue;
        const OrderRowKey key = GetRowKey(row);
        // Detail rows go to the page's own index; the shared ones below point to order rows.
        if (key.position != -1) {
            IndexDetailRow(row, key);
            continue;
        }
        m_orderKeyRows.Add(key.orderKey, row);
        const COrder *order = GetShownOrder(key.orderKey);
        if (!order || !document)
            continue;
        if (!order->customerKey.IsEmpty())
            add(m_customerRows[document->FindCustomerByKey(order->customerKey)], row);
        for (const COrderItem &item : order->items) {
            if (item.targetType == 0)
                add(m_subjectRows[document->FindItemByKey(item.targetKey)], row);
            else if (item.targetType == 4)
                add(m_familyRows[document->FindFamilyByKey(item.targetKey)], row);
        }
    }
    m_indexStale = false;
}

bool COrderRowsPage::SelectMatches(std::vector<int> rows)
{
    m_matches = std::move(rows);
    // Holds -1 exactly when there are no matches, which showMatch and the Can methods rely on.
    m_matchPosition = m_matches.empty() ? -1 : 0;
    showMatch();
    return !m_matches.empty();
}

void COrderRowsPage::ClearMatches()
{
    m_matches.clear();
    m_matchPosition = -1;
}

void COrderRowsPage::showMatch()
{
    if (!m_grid)
        return;
    // Comes before the test for a match, so an unsuccessful find also clears the old selection.
    m_grid->SetAllRowsSelected(false);
    if (m_matchPosition < 0)
        return;
    const int row = m_matches[size_t(m_matchPosition)];
    m_grid->SetRowSelected(row);
    m_grid->EnsureVisible(row, kOrderColumn);
}

bool COrderRowsPage::FindSubject(const CString &subjectId)
{
    UpdateFindIndex();
    // Uses find instead of the subscript operator, which would add an empty entry for an unknown
    // id.
    const auto it = m_subjectRows.find(subjectId);
    return SelectMatches(it != m_subjectRows.end() ? it->second : std::vector<int>());
}

bool COrderRowsPage::FindFamily(const CString &familyId)
{
    UpdateFindIndex();
    const auto it = m_familyRows.find(familyId);
    return SelectMatches(it != m_familyRows.end() ? it->second : std::vector<int>());
}

bool COrderRowsPage::FindCustomer(const CString &customerId)
{
    return SelectMatches(GetCustomerRows(customerId));
}

std::vector<int> COrderRowsPage::GetCustomerRows(const CString &customerId)
{
    UpdateFindIndex();
    const auto it = m_customerRows.find(customerId);
    return it != m_customerRows.end() ? it->second : std::vector<int>();
}

bool COrderRowsPage::FindOrder(const CString &text)
{
    UpdateFindIndex();
    return SelectMatches(m_orderKeyRows.FindPrefix(text));
}

bool COrderRowsPage::CanFindNext()
{
    // With three matches the last position is 2, and 2 + 1 is not below 3, so the walk ends
    // without wrapping round.
    return m_matchPosition >= 0 && m_matchPosition + 1 < int(m_matches.size());
}

bool COrderRowsPage::CanFindPrevious()
{
    return m_matchPosition > 0;
}

void COrderRowsPage::FindNext()
{
    if (!CanFindNext())
        return;
    ++m_matchPosition;
    showMatch();
}

void COrderRowsPage::FindPrevious()
{
    if (!CanFindPrevious())
        return;
    --m_matchPosition;
    showMatch();
}

int COrderRowsPage::OnEvent(EventSource *, Event &event)
{
    if (EventAs<FileNewEvent>(event) || EventAs<FileOpenEvent>(event)) {
        // Set before Refresh, which returns at once while no job is open.
        m_jobOpen = true;
        Refresh();
    } else if (EventAs<FileCloseEvent>(event)) {
        if (IsActive())
            EndPending();
        m_jobOpen = false;
        // Cleared along with the rows: an equal order left here would count as unchanged in the
        // next job and get no rows.
        m_shown.clear();
        if (m_grid)
            m_grid->DeleteNonFixedRows();
        ClearMatches();
        m_indexStale = true;
    } else if (EventAs<FileClosingEvent>(event) || EventAs<FileFreezeEvent>(event)) {
        EndPending();
    } else if (EventAs<OrdersFilterEvent>(event)) {
        // Tail rows have to be ended explicitly, because Refresh passes over them.
        EndPending();
        Refresh();
    } else if (EventAs<ProcessOrdersEndEvent>(event) || EventAs<UnprocessOrdersEndEvent>(event)) {
        Refresh();
    } else if (EventAs<OrdersSortEvent>(event)) {
        Sort();
    } else if (EventAs<MergeBeginEvent>(event)) {
        m_merging = true;
    } else if (EventAs<MergeEndEvent>(event)) {
        // Has to be reset before Refresh, which does nothing while a merge is marked as running.
        m_merging = false;
        Refresh();
    } else {
        // Only events not handled above reach the page's own handler.
        return OnPageEvent(event);
    }
    return 0;
}
