#pragma once
// The cells and tables of the order item identification dialog: an item's order, contact, supplied
// identification and identified object, and the found candidates with the merge that keeps a row a
// new search yields again.
#include "model/orders/orderidentification.h"
#include "orders/identify/ordersitemsidentifydlg.h"

class OrdersItemsIdentifyDlg::ItemsTableWidget : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
};

class OrdersItemsIdentifyDlg::FoundTableWidget : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    // Starts a new merge; the rows stay.
    void reset() override;
    // Merges the search's current candidate at the insertion cursor.
    void AddCandidate(const COrderItemIdentifyIterator &search);
    // Removes the rows the finished search did not yield again.
    void RemoveRest();

private:
    int m_sequence = 0;
    int m_cursor = 0;
};

class OrdersItemsIdentifyDlg::OrderTableWidgetItem : public QTableWidgetItem {
public:
    OrderTableWidgetItem(DATE date, const CString &orderKey, const CString &itemKey, int index, const QString &text);
    bool operator<(const QTableWidgetItem &other) const override;

    const DATE date;
    const CString orderKey;
    const CString itemKey;
    const int index;
};

class OrdersItemsIdentifyDlg::ContactTableWidgetItem : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
};

class OrdersItemsIdentifyDlg::ObjectTableWidgetItem : public QTableWidgetItem {
public:
    explicit ObjectTableWidgetItem(std::unique_ptr<COrderItemIdentifiyObject> supplied);
    const COrderItemIdentifiyObject &Supplied() const { return *m_supplied; }

private:
    std::unique_ptr<COrderItemIdentifiyObject> m_supplied;
};

class OrdersItemsIdentifyDlg::IdentifiedTableWidgetItem : public QTableWidgetItem {
public:
    explicit IdentifiedTableWidgetItem(CTheDocument *document) : m_document(document) {}
    // Shows the object's name (or nothing) and the icon of that name (or none).
    void Show(bool named, const char *icon);
    void ShowIcon(const char *icon);

    bool suggested = false;
    int status = 0;
    CObjectID object;

private:
    CTheDocument *m_document;
};

class OrdersItemsIdentifyDlg::FoundTableWidgetItem : public QTableWidgetItem {
public:
    FoundTableWidgetItem(const CObjectID &object, const QString &text, int sequence);
    bool operator<(const QTableWidgetItem &other) const override;

    const CObjectID object;
    const int sequence;
};
