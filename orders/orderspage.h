#pragma once
// COrdersPage: the "View all orders" page of the orders view: every order that passes the orders
// filter as a bold header row (date and key, customer) followed by a row per item (package and
// copies, whom the item is for with its image's poses and background). Read-only. Besides the shared
// events it finds orders by a scanned key or a selected order, rewrites an item's row when the item
// is identified and an order's header when its customer changes.
#include "orders/orderrowspage.h"

class COrdersPage : public COrderRowsPage {
public:
    explicit COrdersPage(COrdersView *view);

    BOOL Create(QWidget *parent, UINT id) override;

protected:
    CString RowData(const CString &orderKey, int position, const CString &name) const override;
    bool ShowsOrder(const COrder &order) const override;
    void AddDetailRows(const COrder &order, const OrderTexts &texts) override;
    void ClearDetailIndex() override;
    void IndexDetailRow(int row, const OrderRowKey &key) override;
    int OnPageEvent(Event &event) override;

private:
    void onItemIdentified(const CString &orderKey, const CString &itemKey);
    void onCustomerChanged(const CString &customerId);

    // Item rows by item key, ordered without regard to case; keys that differ only in case kept apart.
    std::multimap<CString, int, NoCaseLess> m_itemRows;
};
