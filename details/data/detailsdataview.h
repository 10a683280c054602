#pragma once
// CDetailsDataView: the right-hand pane of details mode, a form (template 516) with a search box,
// a tab control over three data pages (subjects, families, folders) and the customer group for
// subsequent orders. It keeps exactly one page visible, hands every tree selection, subject
// selection and search text to all pages, routes commands to the visible page first, and lays its
// controls out as it is resized; below the form's width or 75 % of its height it shows only
// "Enlarge to view contents.".
//
// The customer for subsequent orders is chosen by an eight-character customer order number, scanned
// from a card (BCCustomerEvent, while the view is active) or made up by New; such customers carry
// the user name "Order#" and the number. The chosen customer goes to every page (SetCustomer). The
// choice is not stored: closing the job forgets it.
//
// The page contract: CDetailsDataView::CPage is the base of every page. Its operations keep what
// the page shows (source kind, folder, family, search text, customer); a page class overrides them
// to load and filter its rows. Pages come from a maker that can be replaced (RegisterPageMaker);
// without one the view makes the subjects, families and folders pages.
#include "app/active.h"
#include "controls/widgets/ownerctl.h"
#include "foundation/events/eventsource.h"
#include "platform/ui/window/formview.h"

#include <QRect>
#include <functional>
#include <map>
#include <vector>

class CTheDocument;
class FlatButton;
struct CCustomer;
class QLineEdit;
class QTabBar;

class CDetailsDataView : public ui::FormView, public COwnerCtlOwner, public CActive, public EventSink {
public:
    enum : UINT {
        IDD = 516,
        IDC_SEARCH = 4201,
        IDC_SEARCH_CLEAR = 4202,
        IDC_TABS = 3018,
        IDC_PAGE_PLACE = 3020,
        IDC_CUSTOMER_GROUP = 4310,
        IDC_CUSTOMER = 4311,
        IDC_CUSTOMER_EDIT = 4312,
        IDC_CUSTOMER_CLEAR = 4313,
        IDC_CUSTOMER_NEW = 4314,
        IDB_SEARCH_CLEAR = 616,
        ID_NEW_CUSTOMER = 35434,
        ID_EDIT_CUSTOMER = 35435,
        ID_CLEAR_CUSTOMER = 35436,
        ID_CUSTOMER_WINDOW = 35437,
    };
    // A customer order number: this many capital letters and digits.
    static constexpr int kCustomerNumberLength = 8;
    static constexpr int kPageCount = 3;
    // The height share of the form below which the view is too small (the width must be whole).
    static constexpr double kMinimumHeightShare = 0.75;

    // The base of the data pages: a child window of the view that is active while it is the
    // visible, working page.
    class CPage : public ui::Wnd, public CActive {
    public:
        // What a page lists.
        enum Source { SourceNothing = 0, SourceAll = 1, SourceUnallocated = 2, SourceFolder = 3, SourceFamily = 4 };

        CPage() = default;

        // Makes the page window a visible child of `view` with an empty rectangle and id `id`.
        virtual bool Create(CDetailsDataView *view, UINT id);
        // Each sets the source (and the folder or family) and reloads the rows (Reload).
        virtual void ShowAll();
        virtual void ShowNothing();
        virtual void ShowUnallocated();
        virtual void ShowFolder(const CString &folderId);
        virtual void ShowFamily(const CString &familyId);
        // Makes the object's row the only selected one when the page lists it; nothing otherwise.
        virtual void SelectObject(const CString &objectId);
        // Keeps the text the rows are filtered by (empty: every row shows).
        virtual void SetSearchText(const CString &text);
        // Keeps the customer the page's order commands book orders to (empty for none).
        virtual void SetCustomer(const CString &customerId);

        Source GetSource() const { return m_source; }
        const CString &GetFolderId() const { return m_folderId; }
        const CString &GetFamilyId() const { return m_familyId; }
        const CString &GetSearchText() const { return m_searchText; }
        const CString &GetCustomerKey() const { return m_customerKey; }

    protected:
        // Loads the rows of the source. Default: nothing (a page that lists nothing).
        virtual void Reload() {}

        Source m_source = SourceNothing;
        CString m_folderId;
        CString m_familyId;
        CString m_searchText;
        CString m_customerKey;
    };

    // The customer control (in place of IDC_CUSTOMER), detailscustomerctl.h.
    class CCustomerCtl;

    // Makes the page of tab `tab` (0 subjects, 1 families, 2 folders); the view owns it.
    using PageMaker = std::function<CPage *(int tab)>;
    // Installs the page maker (empty: the real pages); answers the one it replaces.
    static PageMaker RegisterPageMaker(PageMaker maker);

    explicit CDetailsDataView(ui::CmdTarget *document, QWidget *parent = nullptr);
    ~CDetailsDataView() override;

    // Each calls the page operation of the same name on every page in list order.
    void ShowAll();
    void ShowNothing();
    void ShowUnallocated();
    void ShowFolder(const CString &folderId);
    void ShowFamily(const CString &familyId);
    void SelectObject(const CString &objectId);

    // The page of the selected tab; null when none.
    CPage *GetCurrentPage() const;
    CPage *GetPage(int tab) const;
    // Selects tab `tab` and switches the pages as a click on it does.
    void SelectTab(int tab);
    QTabBar &Tabs() const { return *m_tabs; }
    QLineEdit &SearchEdit() const { return *m_search; }
    FlatButton &SearchClear() const { return *m_clear; }

    // The current page, the other pages in list order, then the view's own route.
    bool OnCmdMsg(UINT id, ui::CmdCall &call) override;
    using ui::FormView::OnCmdMsg;
    void OnActivate(bool active) override;

    // ---- The customer for subsequent orders ----
    // A scanned or typed customer order number, while the view is active and a job is open. Empty:
    // the search is cleared as by the clear button. Not 8 capital letters and digits: refused with
    // a message. Held by two or more customers: a message, nothing chosen. Held by one: that one is
    // chosen; by none: NewCustomer(number).
    void EnterCustomerNumber(const CString &number);
    // Makes a customer with user name "Order#" + `number` and a new random key and chooses it.
    // With the open-customer-window setting the customer dialog comes first: Cancel, or a record
    // with no name, address or notes (an e-mail or phone alone counts as empty), makes none and
    // answers false.
    bool NewCustomer(const CString &number);
    // New (35434, button 4314): NewCustomer with a random number.
    void OnNewCustomer();
    // Edit (35435, button 4312): the chosen customer in the customer dialog, stored on OK.
    void OnEditCustomer();
    // Clear (35436, button 4313): no customer chosen, also for the pages.
    void OnClearCustomer();
    // 35437: switches the open-customer-window setting (shown checked while on).
    void OnToggleCustomerWindow();
    // New while a job is open, Edit and Clear while a customer is chosen too.
    void EnableCustomerButtons();
    // The chosen customer's identifier; empty when none.
    const CString &GetChosenCustomer() const { return m_customerId; }
    CCustomerCtl &CustomerCtl() const { return *m_customerCtl; }

    // File new and open enable the customer buttons, file closing forgets the customer, a scanned
    // customer code is entered.
    int OnEvent(EventSource *source, Event &event) override;

    bool IsBelowMinimumSize() const { return m_belowMinimum; }
    // Form 516 in pixels (its own font's dialog units).
    QSize GetFormSize() const { return m_formSize; }
    // The rectangle a control was recorded with (form coordinates); empty for unknown ids.
    QRect GetRecordedRect(UINT id) const;

protected:
    void OnInitialUpdate() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;

private:
    void switchPage();
    void showPages();
    void layOut(int cx, int cy);
    void setSearchText(const CString &text);
    void clearSearch();
    // The chosen customer becomes `id`, shown with `number` and `customer`; every page is told.
    void chooseCustomer(const CString &id, const CString &number, const CCustomer &customer);
    // Runs the customer dialog on `customer`; true, with the edited record in it, on OK.
    bool editInDialog(CCustomer &customer);
    void registerCustomerCommands();
    template <class F> void forEachPage(F &&f)
    {
        for (CPage *page : m_pages)
            f(*page);
    }

    QLineEdit *m_search = nullptr;
    FlatButton *m_clear = nullptr;
    QTabBar *m_tabs = nullptr;
    CTheDocument *m_document = nullptr;
    CCustomerCtl *m_customerCtl = nullptr;
    CString m_customerId;
    std::vector<CPage *> m_pages;
    // Every direct child control (the pages aside) with its rectangle as the form was built.
    std::map<QWidget *, QRect> m_recorded;
    QSize m_formSize;
    bool m_belowMinimum = true;
};
