#pragma once
// COrdersPage: the "View all orders" page of the orders view: every order that passes the orders
// filter as a bold header row (date and key, customer) followed by a row per item (package and
// copies, whom the item is for with its image's poses and background). Read-only. Besides the shared
// events it finds orders by a scanned key or a selected order, rewrites an item's row when the item
// is identified and an order's header when its customer changes.
// While the page is active, a subject or family picked in the tools bar (or scanned) opens the entry
// of a new paper order for it below the orders: codes typed in the "Add order" dialog or scanned are
// added one text at a time, and when the entry ends they are stored as the object's pre-orders in
// the current order set. The page's commands delete orders, select all, manage order sets, identify
// order items and edit an order's customer.
#include "model/objectid.h"
#include "model/orders/preorderitems.h"
#include "orders/orderrowspage.h"

class COrdersPage : public COrderRowsPage {
public:
    explicit COrdersPage(COrdersView *view);

    BOOL Create(QWidget *parent, UINT id) override;

    // Adds order-code text to the open entry: parsed (database-job codes when the job is a database
    // job or "JobSentToSQL" is set) into the entered codes, with an item row ("..") for each new
    // code. False, nothing changed, when the text does not parse or no entry is open.
    bool AddOrderCodes(const CString &text);
    // The object of the open entry; type 0 when none is open.
    const CObjectID &GetEntryObject() const { return m_entryObject; }
    const PreOrderItemList &GetEntryCodes() const { return m_entryCodes; }

protected:
    CString RowData(const CString &orderKey, int position, const CString &name) const override;
    bool ShowsOrder(const COrder &order) const override;
    void AddDetailRows(const COrder &order, const OrderTexts &texts) override;
    void ClearDetailIndex() override;
    void IndexDetailRow(int row, const OrderRowKey &key) override;
    int OnPageEvent(Event &event) override;
    // Ends the entry: its rows removed, its codes stored as pre-orders of the current order set.
    void EndPending() override;

private:
    void startEntry(DWORD type, const CString &id);
    // Removes the entry's rows and forgets it without storing its codes.
    void dropEntry();
    bool entryOpen() const { return m_entryObject.type != 0; }
    void onScannedCodes(const CString &code);
    void onScannedSubject(const CString &code);
    void addOrder();
    void deleteOrders();
    bool canDelete();
    void orderSets();
    // The order of the one selected header row when it names its customer; false otherwise.
    bool selectedNamedOrder(COrder &order);
    void editCustomer();
    void onItemIdentified(const CString &orderKey, const CString &itemKey);
    void onCustomerChanged(const CString &customerId);

    // Item rows by item key, ordered without regard to case; keys that differ only in case kept apart.
    std::multimap<CString, int, NoCaseLess> m_itemRows;
    // The paper order being entered: its object, the order shown for it and the codes so far.
    CObjectID m_entryObject;
    COrder m_entryOrder;
    PreOrderItemList m_entryCodes;
};
