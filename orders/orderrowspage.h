#pragma once
// COrderRowsPage: what the "View all orders" and "Text" pages of the orders view share: a grid of the
// orders that pass the orders filter, each as a bold header row followed by its own rows (items, or
// item texts); the rows kept in step with the job by order equality, so that only the rows of
// changed, added or removed orders are written; the sort by the filter's setting; and the finds over
// the rows with their matches. Rows a page adds below the orders while the user works (a marker, an
// entry) are tail rows: they carry a number of their own as row data, take no part in the compare
// and always sort last.
#include "controls/grid/gridctrl.h"
#include "model/orders/order.h"
#include "orders/orderkeyindex.h"
#include "orders/ordersview.h"

#include <QFont>
#include <map>
#include <vector>

class OrderTexts;
struct OrderRowKey;

class COrderRowsPage : public COrdersView::CPage, public EventSink {
public:
    static constexpr UINT IDC_GRID = 3407;

    ~COrderRowsPage() override;

    // The hidden page, its grid and the sinks on the application's and the document's events.
    BOOL Create(QWidget *parent, UINT id) override;
    CGridCtrl *GetGrid() const { return m_grid; }

    // Finds over the order rows: the orders of a subject, a family or a customer (by the ids the
    // document answers for their keys), or whose key begins with a text.
    bool FindSubject(const CString &subjectId) override;
    bool FindFamily(const CString &familyId) override;
    bool FindCustomer(const CString &customerId) override;
    bool FindOrder(const CString &text) override;
    bool CanFindNext() override;
    bool CanFindPrevious() override;
    void FindNext() override;
    void FindPrevious() override;

    // The job's file, filter, processing, sort and merge events; others go to OnPageEvent.
    int OnEvent(EventSource *source, Event &event) override;

    // Reads the orders that pass the filter and rewrites the rows of those that changed; then, when
    // any did, sorts, forgets the matches and marks the find index stale. Only while a job is open and
    // no merge runs.
    void Refresh();
    // Sorts the rows by the filter's sort setting; tail rows stay last.
    void Sort();
    // A job is open (between its file new or open event and its close).
    bool IsJobOpen() const { return m_jobOpen; }

protected:
    COrderRowsPage(COrdersView *view, const char *orderHeader, const char *detailHeader);

    // The grid the page fills (a test may count what is written to it).
    virtual CGridCtrl *MakeGrid() { return new CGridCtrl; }
    // The row data of a row of the order: the header row's position is -1, its name empty.
    virtual CString RowData(const CString &orderKey, int position, const CString &name) const = 0;
    // Whether the page shows the order at all.
    virtual bool ShowsOrder(const COrder &order) const = 0;
    // Appends the rows under the order's header row.
    virtual void AddDetailRows(const COrder &order, const OrderTexts &texts) = 0;
    // The find index of the rows under the headers: emptied, then told of each such row.
    virtual void ClearDetailIndex() {}
    virtual void IndexDetailRow(int row, const OrderRowKey &key) { (void)row, (void)key; }
    // Events of one page; the page's answer to OnEvent.
    virtual int OnPageEvent(Event &event) { return (void)event, 0; }
    // Ends the work whose rows are the tail rows (a marker, an entry); the base removes them.
    virtual void EndPending();
    void OnActivate(bool active) override;
    // The grid fills the page.
    void OnSize(UINT type, int cx, int cy) override;

    // Appends the order's header row and its own rows; the header row's number.
    int AddOrderRows(const COrder &order, const OrderTexts &texts);
    // Appends a row of the detail height with the row data.
    int AppendDetailRow(const CString &rowData);
    // Writes the header row's two texts.
    void SetOrderRowTexts(int row, const COrder &order, const OrderTexts &texts);
    // Makes the rows from `firstRow` to the last tail rows.
    void MarkTailRows(int firstRow);
    void RemoveTailRows();
    bool IsTailRow(int row) const;
    // The order key, item position and name of a row that is not a tail row.
    OrderRowKey GetRowKey(int row) const;
    // The copy of a shown order; null when it is not shown.
    const COrder *GetShownOrder(const CString &orderKey) const;
    // Rebuilds the find index when it is stale.
    void UpdateFindIndex();
    // Makes the rows the matches (ascending), selects the first and answers whether there is one.
    bool SelectMatches(std::vector<int> rows);
    void ClearMatches();
    // The header rows of the customer's orders (the find index brought up to date).
    std::vector<int> GetCustomerRows(const CString &customerId);

private:
    struct SortContext;
    static int compareRows(int rowA, int rowB, LPARAM context);
    void showMatch();
    void layOut();

    const char *m_headers[2];
    QFont m_font;
    GridImageList m_images;
    CGridCtrl *m_grid = nullptr;
    int m_orderRowHeight, m_detailRowHeight;
    std::map<CString, COrder> m_shown;
    bool m_jobOpen = false;
    bool m_merging = false;
    // Find index: header rows by subject, family and customer id, and by order key.
    std::map<CString, std::vector<int>> m_subjectRows, m_familyRows, m_customerRows;
    OrderKeyIndex m_orderKeyRows;
    bool m_indexStale = true;
    std::vector<int> m_matches;
    int m_matchPosition = -1;
};
