#pragma once
// COrdersFilterDlg (child dialog 818): the one-line bar above the orders lists that chooses which
// orders show (all, paper orders, the paper orders of one order set, online orders, orders from
// Trunvel), their sort (date, key or customer, descending) and whether completed orders show. The
// choice lives in the options ("OrdersFilter", "OrdersSort", "OrdersSortDescending",
// "OrdersShowCompleted", and the run-only order set of filter 2); every change is announced on the
// document's channel with OrdersFilterEvent or OrdersSortEvent. The order-set list is refilled only
// while the bar is active; otherwise it is marked stale (as it is before its first filling) and
// refilled when the bar becomes active.
#include "app/active.h"
#include "foundation/events/eventsource.h"
#include "platform/ui/dialogs/dialog.h"

#include <vector>

class CMenuList;
class CTheDocument;

class COrdersFilterDlg : public ui::Dialog, public CActive, public EventSink {
public:
    static constexpr UINT IDD = 818;
    static constexpr UINT IDC_LINE = 4082;
    static constexpr UINT IDC_ALL = 4083;      // filter 0
    static constexpr UINT IDC_PAPER = 4084;    // filter 1
    static constexpr UINT IDC_FROM_SET = 4085; // filter 2
    static constexpr UINT IDC_SETS = 4086;     // the order set of filter 2
    static constexpr UINT IDC_ONLINE = 4087;   // filter 3
    static constexpr UINT IDC_TRUNVEL = 4088;  // filter 4
    static constexpr UINT IDC_DATE = 4164;     // sort 0
    static constexpr UINT IDC_KEY = 4165;      // sort 1
    static constexpr UINT IDC_CUSTOMER = 4166; // sort 2
    static constexpr UINT IDC_DESCENDING = 4167;
    static constexpr UINT IDC_SHOW_COMPLETED = 4315;
    // The filter buttons by filter value.
    static constexpr UINT kFilterButtons[5] = {IDC_ALL, IDC_PAPER, IDC_FROM_SET, IDC_ONLINE, IDC_TRUNVEL};

    // Takes the sort, descending and show-completed values from the options.
    explicit COrdersFilterDlg(CTheDocument *document);

    // Builds the bar as a child of `parent`, attaches to the document's events and marks the filter
    // button of "OrdersFilter". False when it could not be made.
    bool Create(QWidget *parent) override;

    // Refills a stale order-set list on becoming active.
    void OnActivate(bool active) override;
    int OnEvent(EventSource *source, Event &event) override;

    CMenuList *GetSetList() const { return m_sets; }
    // The ids behind the order-set entries, by entry value ("" for "[default]").
    const std::vector<CString> &GetSetIds() const { return m_ids; }
    bool IsStale() const { return m_stale; }

    static const ui::DialogTemplate &Template();

protected:
    void DoDataExchange(ui::DataExchange &dx) override;
    // Enter and Escape leave the bar as it is (a child bar never ends).
    void OnOK() override {}
    void OnCancel() override {}
    // Every control takes the bar's state; the pre-order filters need a job that has pre-orders.
    void OnEnable(bool enabled) override;
    // The line under the bar spans its width.
    void OnSize(UINT type, int cx, int cy) override;

private:
    void setFilter(int filter);
    // The order-set list chose an entry: filter 2 with the id behind it.
    void applySetSelection();
    void readSort();
    // Refills now when active, else marks the list stale.
    void refill();
    void fillSets();
    void markFilterButtons();
    bool supportsPreOrders() const;
    void raise(Event &&event);

    CTheDocument *m_document;
    CMenuList *m_sets = nullptr;
    std::vector<CString> m_ids;
    int m_sort = 0;
    int m_descending = 0;
    int m_showCompleted = 0;
    bool m_stale = true; // never filled yet
};
