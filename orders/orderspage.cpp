#include "orders/orderspage.h"

#include "document/document.h"
#include "foundation/events.h"
#include "orders/orderrowkey.h"
#include "orders/ordertexts.h"

namespace {
constexpr int kItemColumn = 1;
constexpr int kTargetColumn = 2;
} // namespace

COrdersPage::COrdersPage(COrdersView *view) : COrderRowsPage(view, "Order/Package", "Customer/Products") {}

BOOL COrdersPage::Create(QWidget *parent, UINT id)
{
    if (!COrderRowsPage::Create(parent, id))
        return FALSE;
    GetGrid()->m_bEditable = false;
    return TRUE;
}

CString COrdersPage::RowData(const CString &orderKey, int position, const CString &name) const
{
    (void)name;
    return FormatRowData(orderKey, position);
}

bool COrdersPage::ShowsOrder(const COrder &) const
{
    return true;
}

void COrdersPage::AddDetailRows(const COrder &order, const OrderTexts &texts)
{
    for (int position = 0; position < order.items.size(); ++position) {
        const COrderItem &item = order.items[position];
        const int row = AppendDetailRow(RowData(order.key, position, CString()));
        GetGrid()->SetItemText(row, kItemColumn, texts.GetItemText(item));
        GetGrid()->SetItemText(row, kTargetColumn, texts.GetItemTargetText(order, item));
    }
}

void COrdersPage::ClearDetailIndex()
{
    m_itemRows.clear();
}

void COrdersPage::IndexDetailRow(int row, const OrderRowKey &key)
{
    const COrder *order = GetShownOrder(key.orderKey);
    if (order && key.position >= 0 && key.position < order->items.size())
        m_itemRows.emplace(order->items[key.position].key, row);
}

int COrdersPage::OnPageEvent(Event &event)
{
    if (auto *scanned = dynamic_cast<BCKeyEvent *>(&event)) {
        FindOrder(scanned->code);
        if (IsActive())
            scanned->handled = true;
    } else if (auto *selected = dynamic_cast<OrderSelectEvent *>(&event)) {
        FindOrder(selected->id);
    } else if (auto *identified = dynamic_cast<OrderItemIdentifiedEvent *>(&event)) {
        onItemIdentified(identified->orderKey, identified->itemKey);
    } else if (auto *customer = dynamic_cast<CustomerChangeEvent *>(&event)) {
        onCustomerChanged(customer->customerId);
    }
    return 0;
}

void COrdersPage::onItemIdentified(const CString &orderKey, const CString &itemKey)
{
    CTheDocument *document = GetDocument();
    UpdateFindIndex();
    const auto rows = m_itemRows.equal_range(itemKey);
    if (!document || rows.first == rows.second)
        return;
    const COrder order = document->GetOrder(orderKey);
    const OrderTexts texts(*document);
    for (const COrderItem &item : order.items) {
        if (item.key != itemKey)
            continue;
        for (auto it = rows.first; it != rows.second; ++it)
            if (it->first == itemKey)
                GetGrid()->SetItemText(it->second, kTargetColumn, texts.GetItemTargetText(order, item));
    }
}

void COrdersPage::onCustomerChanged(const CString &customerId)
{
    CTheDocument *document = GetDocument();
    if (!document)
        return;
    const OrderTexts texts(*document);
    for (int row : GetCustomerRows(customerId))
        SetOrderRowTexts(row, document->GetOrder(GetRowKey(row).orderKey), texts);
}
