#pragma once
// COrdersView: the client of the Orders mode: the orders filter pane across its top and a tab
// control of four pages below ("View/change paper orders", "View all orders", "Retouch images",
// "Text"). Only the current tab's page shows, and only while the view is active is that page
// active. Commands go to the pages, the current one first, then to the view's own map and the
// document; the finds go to the first active page, except customer and order finds, which always
// go to the "View all orders" page. The pages come from a table that holds this folder's
// "View/change paper orders", "View all orders", "Retouch images" and "Text" pages and that the other pages' subsystems fill; a tab whose
// page nobody registered holds a bare page that handles nothing. The current tab is kept in the profile
// ("Orders Frame"/"View").
#include "app/active.h"
#include "foundation/events/eventsource.h"
#include "orders/ordersactions.h"
#include "platform/ui/window/view.h"

#include <QFont>
#include <functional>

class CTheDocument;
class COrdersFilterDlg;
class QTabBar;

class COrdersView : public ui::View, public COrdersActions, public CActive, public EventSink {
public:
    static constexpr int kPageCount = 4;
    static constexpr UINT IDC_TABS = 100;

    // The base of the view's pages. The constructor makes no window; Create makes it hidden.
    class CPage : public ui::Wnd, public CActive, public COrdersActions {
    public:
        explicit CPage(COrdersView *view) : m_view(view) {}
        // Creates the page as a hidden child of `parent` with control id `id`, with an empty
        // rectangle; a page with controls makes them and attaches its sink to the application's
        // and then the document's events. TRUE when it was created.
        virtual BOOL Create(QWidget *parent, UINT id);
        COrdersView *GetView() const { return m_view; }
        CTheDocument *GetDocument() const;

    private:
        COrdersView *m_view;
    };

    // Makes the page of a tab for `view` (without its window).
    using PageMaker = std::function<CPage *(COrdersView *view)>;
    // Registers the maker of tab `tab`'s page (0 to 3) and answers the one it replaces (empty:
    // the bare page).
    static PageMaker RegisterPage(int tab, PageMaker maker);

    explicit COrdersView(CTheDocument *document);
    ~COrdersView() override;

    CTheDocument *GetDocument() const { return m_document; }
    // Shows the page of tab `index` (see the class comment); an index outside 0 to 3 shows none.
    void SelectPage(int index);
    // The tab whose page shows; -1 before the first selection.
    int GetCurrentTab() const { return m_currentTab; }
    // The page of tab `index`; null outside 0 to 3 or before creation.
    CPage *GetPage(int index) const;
    COrdersFilterDlg *GetFilterPane() const { return m_filter; }
    QTabBar *GetTabControl() const { return m_tabs; }
    const QFont &GetViewFont() const { return m_font; }
    QSize GetFilterPaneSize() const { return m_filterSize; }

    // The filter pane, then the current page when activated; all pages off when deactivated.
    void OnActivate(bool active) override;

    // To the first active page in tab order; false (or nothing) without one.
    bool FindSubject(const CString &subjectId) override;
    bool FindFamily(const CString &familyId) override;
    bool FindFolder(const CString &folderId) override;
    bool CanFindNext() override;
    bool CanFindPrevious() override;
    void FindNext() override;
    void FindPrevious() override;
    // Always to the "View all orders" page; from the first tab the view switches to it first.
    bool FindCustomer(const CString &customerId) override;
    bool FindOrder(const CString &text) override;

    // The pages from the current one (see kRouteOrder), then the view's own route: its map, then
    // the document.
    bool OnCmdMsg(UINT id, ui::CmdCall &call) override;
    using ui::View::OnCmdMsg;

    // The file events are recognised and ignored: each page reloads for itself.
    int OnEvent(EventSource *source, Event &event) override;

protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;

private:
    CPage *firstActivePage() const;
    // Customer and order finds: the orders page, reached from the first tab by switching to it.
    CPage *ordersPage();

    CTheDocument *m_document;
    QFont m_font;
    QTabBar *m_tabs = nullptr;
    COrdersFilterDlg *m_filter = nullptr;
    QSize m_filterSize;
    CPage *m_pages[kPageCount] = {};
    int m_currentTab = -1;
};
