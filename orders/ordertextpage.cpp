/*
 * Fills the text page with one editable row per item text and writes edits back to the document.
 * Each row carries its order key, item position and text name as row data. The base page calls
 * ShowsOrder and AddDetailRows to build the rows, and storeEdit later reads the same row data to
 * find the text that was changed. A picked subject or family is shown through a temporary order
 * marked as tail rows, and storeEdit skips those.
 */
#include "orders/ordertextpage.h"

#include "document/document.h"
#include "foundation/events/events.h"
#include "orders/orderobjects.h"
#include "orders/orderrowkey.h"
#include "orders/ordertexts.h"

#include <algorithm>

namespace {
constexpr int kLabelColumn = 1;
constexpr int kValueColumn = 2;
constexpr LONG kPreOrderDestination = 1;
} // namespace

COrderTextPage::COrderTextPage(COrdersView *view) : COrderRowsPage(view, "Order/Package|Prompt", "Customer/Text")
{
    // The cast relies on the grid sending an NM_GRIDVIEW with this code. Only the cell's place is
    // taken from it; storeEdit reads the new value from the grid.
    OnNotifyCode(GVN_ENDLABELEDIT, IDC_GRID, [this](NMHDR &record, LRESULT &) {
        const auto &cell = reinterpret_cast<const NM_GRIDVIEW &>(record);
        storeEdit(cell.iRow, cell.iColumn);
    });
}

CString COrderTextPage::RowData(const CString &orderKey, int position, const CString &name) const
{
    return FormatRowData(orderKey, position, name);
}

bool COrderTextPage::ShowsOrder(const COrder &order) const
{
    // An order without items fails too, because any_of over an empty range is false.
    return std::any_of(order.items.begin(), order.items.end(),
                       [](const COrderItem &item) { return !item.texts.empty(); });
}

void COrderTextPage::AddDetailRows(const COrder &order, const OrderTexts &texts)
{
    // The position counts items, not rows, and an item without texts still uses one up. If item 0
    // has two texts, item 1 none and item 2 one, the rows carry 0, 0 and 2, which storeEdit uses
    // as indexes.
    for (int position = 0; position < order.items.size(); ++position) {
        const COrderItem &item = order.items[position];
        for (const auto &[name, value] : item.texts) {
            const int row = AppendDetailRow(RowData(order.key, position, name));
            GetGrid()->SetItemText(row, kLabelColumn, texts.GetTextLabel(item, name));
            GetGrid()->SetItemReadOnly(row, kLabelColumn);
            GetGrid()->SetItemText(row, kValueColumn, value);
        }
    }
}

int COrderTextPage::GetMarkerRow() const
{
    for (int row = GetGrid()->GetFixedRowCount(); row < GetGrid()->GetRowCount(false); ++row)
        if (IsTailRow(row))
            return row;
    return -1;
}

void COrderTextPage::EndPending()
{
    COrderRowsPage::EndPending();
    m_picked = CObjectID();
}

void COrderTextPage::pick(DWORD type, const CString &id)
{
    CTheDocument *document = GetDocument();
    if (!IsActive() || !document)
        return;
    // Must come before the assignment below, since it clears m_picked. It also takes away the
    // previous marker, so a second pick replaces the first.
    EndPending();
    m_picked = CObjectID(type, id);
    // A local order that is never given to the document. It gets no customer key, so the picked
    // object in its customer field is what there is to show.
    COrder marker;
    marker.SetKind(kPaperSource, kPreOrderDestination);
    marker.customer = m_picked;
    MarkTailRows(AddOrderRows(marker, OrderTexts(*document)));
}

int COrderTextPage::OnPageEvent(Event &event)
{
    if (auto *subject = EventAs<SelectOrderItemEvent>(event))
        pick(kSubjectType, subject->id);
    else if (auto *family = EventAs<SelectOrderFamilyEvent>(event))
        pick(kFamilyType, family->id);
    return 0;
}

void COrderTextPage::storeEdit(int row, int col)
{
    CTheDocument *document = GetDocument();
    if (!document || col != kValueColumn || row < GetGrid()->GetFixedRowCount() || IsTailRow(row))
        return;
    // The order is read again by key, so the position is checked against its present items before
    // it is used as an index.
    const OrderRowKey key = GetRowKey(row);
    const COrder order = document->GetOrder(key.orderKey);
    if (key.position < 0 || key.position >= order.items.size())
        return;
    document->SetOrderItemText(order.items[key.position].key, key.name, GetGrid()->GetItemText(row, col), order.key);
}
