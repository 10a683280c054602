#pragma once
// COrderTextPage: the "Text" page of the orders view: every order that passes the orders filter and
// has an item with texts, as a bold header row followed by a row per text of each item ("package |
// name xN" and the value). The value cells are edited in place and stored as the item's text. While
// the page is active, a subject or family picked in the orders tools bar shows as a marker row below
// the orders until the page is left or the job's file or filter events end it.
#include "model/objectid.h"
#include "orders/orderrowspage.h"

class COrderTextPage : public COrderRowsPage {
public:
    explicit COrderTextPage(COrdersView *view);

    // The row of the marker; -1 when there is none.
    int GetMarkerRow() const;

protected:
    CString RowData(const CString &orderKey, int position, const CString &name) const override;
    bool ShowsOrder(const COrder &order) const override;
    void AddDetailRows(const COrder &order, const OrderTexts &texts) override;
    int OnPageEvent(Event &event) override;
    // Removes the marker row and forgets the picked object.
    void EndPending() override;

private:
    void pick(DWORD type, const CString &id);
    // Stores the edited value of a text row.
    void storeEdit(int row, int col);

    CObjectID m_picked;
};
