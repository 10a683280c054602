/*
 * Builds a resizable form whose search box, tabs and customer group all act on one list of pages.
 * The constructor registers the command handlers; OnInitialUpdate then puts the real controls in
 * place, records their rectangles, makes the pages and attaches to the event sources, an order
 * later steps rely on. Selections and search text fan out to the whole page list, while activation
 * and visibility concern just the page of the selected tab. Scans, buttons and menu commands meet
 * in chooseCustomer, which keeps the chosen identifier and passes it to the pages and the customer
 * control. Buttons are refreshed separately through EnableCustomerButtons once the choice or the
 * job has changed.
 */
#include "details/data/detailsdataview.h"

#include "controls/appchannel.h"
#include "controls/widgets/flatbutton.h"
#include "controls/options/options.h"
#include "details/data/detailscustomerctl.h"
#include "details/data/detailsdatapage.h"
#include "details/detailsstrings.h"
#include "document/document.h"
#include "document/jobopen.h"
#include "foundation/events/events.h"
#include "model/keycode.h"
#include "orders/customerdlg.h"
#include "model/orders/customertarget.h"
#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/prompter.h"

#include <QLineEdit>
#include <QPainter>
#include <QTabBar>

namespace {

using K = ui::ControlKind;
constexpr UINT kTab = WS_TABSTOP;
constexpr UINT IDS_SUBJECTS = 1030;
constexpr UINT IDS_FAMILIES = 1036;
constexpr UINT IDS_FOLDERS = 1032;
constexpr UINT IDS_ENLARGE = 1280;
// An identifier for a label the code never looks up; placed() has no case for it, so the label
// stays where the form put it.
constexpr UINT kSearchLabel = 0xFFFF;
// The minimum-size message's font height: seven eighths of the dialog base height.
constexpr int kMessageHeightNumerator = 7;
constexpr int kMessageHeightDenominator = 8;
// The window class names in the template mark places for controls that OnInitialUpdate supplies: a
// QTabBar for this one, a CCustomerCtl for the next.
const char16_t *const kTabClass = u"SysTabControl32";
const char16_t *const kCustomerClass = u"CustomerCtl";
// The target type of a customer chosen by its customer order number.
constexpr int kOrderTarget = 9;

using V = CDetailsDataView;

const ui::DialogTemplate &FormTemplate()
{
    // Static, so the pointer the constructor hands to FormView stays valid for the life of the
    // program. IDC_PAGE_PLACE lies inside the tab control (right edge 8+241=249 against 3+252=255,
    // bottom 40+132=172 against 22+155=177). It is a hidden marker whose rectangle the pages take
    // over, and its disabled style is what makes layOut leave it hidden.
    static const ui::DialogTemplate tpl{
        V::IDD,
        CString(),
        259,
        213,
        CString("MS Shell Dlg"),
        8,
        true,
        false,
        {
            {kSearchLabel, K::Static, CString("Search:"), 4, 6, 26, 8, 0},
            {V::IDC_SEARCH, K::Edit, CString(), 32, 4, 115, 13, kTab | WS_BORDER | ES_AUTOHSCROLL},
            {V::IDC_SEARCH_CLEAR, K::PushButton, CString(), 149, 4, 13, 12, kTab},
            {V::IDC_PAGE_PLACE, K::Static, CString(), 8, 40, 241, 132, ui::TS_HIDDEN | WS_DISABLED},
            {V::IDC_TABS, K::Custom, CString(), 3, 22, 252, 155, kTab, CString(kTabClass)},
            {V::IDC_CUSTOMER_GROUP, K::GroupBox, CString("Customer (for subsequent orders)"), 3, 179, 250, 29, 0},
            {V::IDC_CUSTOMER_NEW, K::PushButton, CString("New"), 8, 190, 50, 14, kTab | WS_DISABLED},
            {V::IDC_CUSTOMER, K::Custom, CString(), 61, 190, 82, 15, 0, CString(kCustomerClass)},
            {V::IDC_CUSTOMER_EDIT, K::PushButton, CString("Edit"), 147, 190, 50, 14, kTab | WS_DISABLED},
            {V::IDC_CUSTOMER_CLEAR, K::PushButton, CString("Clear"), 199, 190, 50, 14, kTab | WS_DISABLED},
        }};
    return tpl;
}

// One maker shared by all views. It starts out empty, which OnInitialUpdate takes as the request
// for the real pages.
V::PageMaker &pageMaker()
{
    static V::PageMaker maker;
    return maker;
}

// How a control follows the view's growth (dx, dy) from its recorded rectangle.
QRect placed(UINT id, const QRect &r, int dx, int dy)
{
    // With dx=40 and dy=20 the tabs grow by 40 and 20, the customer group and its control move
    // down 20 and widen by 40, and Edit and Clear move right 40 and down 20, so their gap to the
    // customer control stays the same. The search row falls to the default and does not move. dy
    // can be negative, since layOut accepts heights somewhat below the form's; dx cannot.
    switch (id) {
    case V::IDC_TABS:
    case V::IDC_PAGE_PLACE:
        return r.adjusted(0, 0, dx, dy);
    case V::IDC_CUSTOMER_GROUP:
    case V::IDC_CUSTOMER:
        return r.translated(0, dy).adjusted(0, 0, dx, 0);
    case V::IDC_CUSTOMER_EDIT:
    case V::IDC_CUSTOMER_CLEAR:
        return r.translated(dx, dy);
    case V::IDC_CUSTOMER_NEW:
        return r.translated(0, dy);
    default:
        return r;
    }
}

CString tabLabel(UINT id)
{
    return CString(" ") + DetailsString(id) + CString(" ");
}

bool isCustomerNumber(const CString &number)
{
    // The comparison is against plain ASCII ranges, so "AB12CD34" passes while "ab12cd34",
    // accented capitals and non-Latin digits are refused.
    const QString &text = number.qstring();
    if (text.size() != V::kCustomerNumberLength)
        return false;
    for (QChar ch : text)
        if (!(ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) && !(ch >= QLatin1Char('0') && ch <= QLatin1Char('9')))
            return false;
    return true;
}

// Whether the customer dialog left nothing that names or places the customer. The e-mail, phone,
// password and identifier do not count.
bool isEmptyCustomer(const CCustomer &c)
{
    // CustomerKey and Username count as content here, so NewCustomer has to run this test before
    // it fills in those two itself.
    for (const CString *text : {&c.CustomerKey, &c.Username, &c.Lastname, &c.Firstname, &c.Address, &c.City, &c.State,
                                &c.Postal, &c.Country, &c.CountryCode, &c.Notes})
        if (!text->IsEmpty())
            return false;
    return true;
}

} // namespace

// ---- The page base ----

bool V::CPage::Create(CDetailsDataView *view, UINT id)
{
    if (!ui::WndCore::Create(view, CRect(), id))
        return false;
    // The page covers its place whole: what the view draws below it (the tab bar spans the pages)
    // need not be drawn again whenever a control of the page shows or hides.
    setAutoFillBackground(true);
    show();
    return true;
}

// The source is set before Reload because an override of Reload finds out from these fields what
// to load. m_familyId keeps its former value here, so it has a meaning only while m_source is
// SourceFamily.
void V::CPage::ShowAll()
{
    m_source = SourceAll;
    m_folderId = CString();
    Reload();
}

void V::CPage::ShowNothing()
{
    m_source = SourceNothing;
    m_folderId = CString();
    Reload();
}

void V::CPage::ShowUnallocated()
{
    m_source = SourceUnallocated;
    m_folderId = CString();
    Reload();
}

void V::CPage::ShowFolder(const CString &folderId)
{
    m_source = SourceFolder;
    m_folderId = folderId;
    Reload();
}

void V::CPage::ShowFamily(const CString &familyId)
{
    m_source = SourceFamily;
    m_familyId = familyId;
    Reload();
}

void V::CPage::SelectObject(const CString &) {}

// Unlike the Show methods this does not call Reload; a page that filters its rows has to refresh
// them in its own override.
void V::CPage::SetSearchText(const CString &text)
{
    m_searchText = text;
}

void V::CPage::SetCustomer(const CString &customerId)
{
    m_customerKey = customerId;
}

// ---- The view ----

V::PageMaker V::RegisterPageMaker(PageMaker maker)
{
    // The old maker is moved out before the new one takes its place, so a caller can install one
    // for a while and then put the returned one back. Views that are already built keep their
    // pages.
    PageMaker previous = std::move(pageMaker());
    pageMaker() = std::move(maker);
    return previous;
}

// The cast gives null for a document of another class, which is why m_document is tested before
// the view attaches to it. The search handlers use m_search, which is still null here and is set
// in OnInitialUpdate.
CDetailsDataView::CDetailsDataView(ui::CmdTarget *document, QWidget *parent)
    : ui::FormView(&FormTemplate(), document, parent), m_document(dynamic_cast<CTheDocument *>(document))
{
    OnEnChange(IDC_SEARCH, [this] { setSearchText(CString(m_search->text())); });
    OnBnClicked(IDC_SEARCH_CLEAR, [this] { clearSearch(); });
    registerCustomerCommands();
    EnsureBuilt();
}

CDetailsDataView::~CDetailsDataView() = default;

void CDetailsDataView::OnInitialUpdate()
{
    ui::FormView::OnInitialUpdate();
    m_search = qobject_cast<QLineEdit *>(GetDlgItem(IDC_SEARCH));
    m_clear = new FlatButton;
    ui::Subclass(this, IDC_SEARCH_CLEAR, m_clear);
    m_clear->SetBitmaps(IDB_SEARCH_CLEAR);
    m_tabs = new QTabBar;
    m_tabs->setDrawBase(true);
    m_tabs->setExpanding(false);
    ui::Subclass(this, IDC_TABS, m_tabs);
    // The order of the labels has to match the tab numbers given to the page maker, since a tab's
    // index is also the index of its page in m_pages.
    for (UINT label : {IDS_SUBJECTS, IDS_FAMILIES, IDS_FOLDERS})
        m_tabs->addTab(tabLabel(label).qstring());
    m_customerCtl = new CCustomerCtl(this);
    m_customerCtl->SubclassOwnerCtl(IDC_CUSTOMER, this);

    // The places of the controls as the form lays them out; later sizes move them from these.
    m_formSize = GetTemplateSize();
    // Taken after the real controls have replaced the template's and before the pages exist, so
    // the map holds the final widgets and no page. A page in it would be shown by layOut whether
    // or not its tab is selected. isWindow() leaves out children that are top-level windows.
    for (QObject *child : children())
        if (auto *control = qobject_cast<QWidget *>(child); control && !control->isWindow())
            m_recorded[control] = control->geometry();

    for (int tab = 0; tab < kPageCount; ++tab) {
        CPage *page = pageMaker() ? pageMaker()(tab) : CDetailsDataPage::Make(tab, m_document);
        // A maker may answer null for a tab. A plain CPage, which lists nothing, then fills the
        // slot so that later pages keep the index of their tab.
        if (!page)
            page = new CPage;
        page->Create(this, UINT(tab + 1));
        // Create shows the page, so it is hidden again until showPages decides which one is
        // visible.
        page->hide();
        m_pages.push_back(page);
    }
    // Attached once the pages and the customer control exist, because OnEvent can reach both
    // through OnClearCustomer.
    AppChannel().Attach(this);
    if (m_document)
        m_document->Attach(this);
    // Connected after the tabs were added, since QTabBar already signals a change when its first
    // tab becomes current. Index 0 is therefore normally current by now and setCurrentIndex stays
    // silent, so switchPage is called directly to activate and show the first page.
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { switchPage(); });
    m_tabs->setCurrentIndex(0);
    switchPage();
    EnableCustomerButtons();
}

QRect CDetailsDataView::GetRecordedRect(UINT id) const
{
    for (const auto &[control, rect] : m_recorded)
        if (ui::GetDlgCtrlID(control) == id)
            return rect;
    return QRect();
}

V::CPage *CDetailsDataView::GetPage(int tab) const
{
    // QTabBar reports index -1 when it has no current tab; the range check turns that into null,
    // which the callers test for.
    return tab >= 0 && tab < int(m_pages.size()) ? m_pages[size_t(tab)] : nullptr;
}

V::CPage *CDetailsDataView::GetCurrentPage() const
{
    return m_tabs ? GetPage(m_tabs->currentIndex()) : nullptr;
}

void CDetailsDataView::SelectTab(int tab)
{
    // setCurrentIndex signals nothing when the index stays the same, so the switch is run by hand
    // in that case.
    if (m_tabs->currentIndex() == tab)
        switchPage();
    else
        m_tabs->setCurrentIndex(tab);
}

void CDetailsDataView::switchPage()
{
    // The old page is deactivated before the new one is activated, so two pages are not active at
    // once during a switch.
    for (CPage *page : m_pages)
        if (page->IsActive())
            page->SetActive(false);
    if (CPage *current = GetCurrentPage())
        current->SetActive(true);
    showPages();
}

void CDetailsDataView::showPages()
{
    // Below the minimum size the current page is hidden too; it fills its background and would
    // cover the message OnPaint draws.
    CPage *current = GetCurrentPage();
    for (CPage *page : m_pages)
        page->setVisible(page == current && !m_belowMinimum);
}

void CDetailsDataView::OnActivate(bool active)
{
    if (active) {
        if (CPage *current = GetCurrentPage())
            current->SetActive(true);
        return;
    }
    for (CPage *page : m_pages)
        if (page->IsActive())
            page->SetActive(false);
}

bool CDetailsDataView::OnCmdMsg(UINT id, ui::CmdCall &call)
{
    // The first page to return true ends the search, so a hidden page can still carry out a
    // command the visible one declines. The customer commands registered on the view come last,
    // and a page that handles the same identifier takes precedence over them.
    CPage *current = GetCurrentPage();
    if (current && current->OnCmdMsg(id, call))
        return true;
    for (CPage *page : m_pages)
        if (page != current && page->OnCmdMsg(id, call))
            return true;
    return ui::FormView::OnCmdMsg(id, call);
}

void CDetailsDataView::ShowAll()
{
    forEachPage([](CPage &page) { page.ShowAll(); });
}

void CDetailsDataView::ShowNothing()
{
    forEachPage([](CPage &page) { page.ShowNothing(); });
}

void CDetailsDataView::ShowUnallocated()
{
    forEachPage([](CPage &page) { page.ShowUnallocated(); });
}

void CDetailsDataView::ShowFolder(const CString &folderId)
{
    forEachPage([&](CPage &page) { page.ShowFolder(folderId); });
}

void CDetailsDataView::ShowFamily(const CString &familyId)
{
    forEachPage([&](CPage &page) { page.ShowFamily(familyId); });
}

void CDetailsDataView::SelectObject(const CString &objectId)
{
    forEachPage([&](CPage &page) { page.SelectObject(objectId); });
}

void CDetailsDataView::setSearchText(const CString &text)
{
    forEachPage([&](CPage &page) { page.SetSearchText(text); });
}

void CDetailsDataView::clearSearch()
{
    // The pages are told explicitly as well, because a field that was already empty reports no
    // change when it is set to empty.
    m_search->setText(QString());
    setSearchText(CString());
}

void CDetailsDataView::OnSize(UINT type, int cx, int cy)
{
    ui::FormView::OnSize(type, cx, cy);
    // Sizes that arrive before OnInitialUpdate has recorded the controls are skipped, as there is
    // no form size or rectangle to work from yet.
    if (!m_recorded.empty())
        layOut(cx, cy);
}

void CDetailsDataView::layOut(int cx, int cy)
{
    // For a form of 400 by 300 pixels, 400 by 225 is still laid out (0.75 * 300 = 225), while a
    // height of 224 or a width of 399 is below the minimum.
    m_belowMinimum = cx < m_formSize.width() || cy < kMinimumHeightShare * m_formSize.height();
    // Disabled controls (the page place, buttons disabled now) keep their visibility.
    for (const auto &[control, rect] : m_recorded)
        if (!control->testAttribute(Qt::WA_ForceDisabled))
            control->setVisible(!m_belowMinimum);
    showPages();
    if (!m_belowMinimum) {
        // Each layout starts from the recorded rectangles, not the current ones, so repeated
        // resizing adds up no error. With a form height of 300 and cy=240, dy is -60: the tabs
        // lose 60 pixels and the customer group moves up by 60.
        const int dx = cx - m_formSize.width();
        const int dy = cy - m_formSize.height();
        for (const auto &[control, rect] : m_recorded)
            control->setGeometry(placed(ui::GetDlgCtrlID(control), rect, dx, dy));
    }
    // The pages are not in m_recorded, so they copy the rectangle of the page place, which has to
    // be positioned first.
    if (QWidget *place = GetDlgItem(IDC_PAGE_PLACE))
        for (CPage *page : m_pages)
            page->setGeometry(place->geometry());
    update();
}

void CDetailsDataView::OnPaint()
{
    if (!m_belowMinimum)
        return;
    QPainter painter(this);
    QFont font(ResolveFontFace(ui::GetDialogFontName()));
    font.setWeight(QFont::Normal);
    // The product is formed before the integer division: a base of 13 gives 91 / 8 = 11, whereas 7
    // / 8 on its own would be 0.
    font.setPixelSize(ui::DialogUnits::Standard().BaseY() * kMessageHeightNumerator / kMessageHeightDenominator);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, DetailsString(IDS_ENLARGE).qstring());
}

// ---- The customer for subsequent orders ----

void CDetailsDataView::registerCustomerCommands()
{
    // The menu commands and the group's buttons run the same operations.
    using Operation = void (CDetailsDataView::*)();
    const struct {
        UINT command, button;
        Operation run;
    } operations[] = {
        {ID_NEW_CUSTOMER, IDC_CUSTOMER_NEW, &CDetailsDataView::OnNewCustomer},
        {ID_EDIT_CUSTOMER, IDC_CUSTOMER_EDIT, &CDetailsDataView::OnEditCustomer},
        {ID_CLEAR_CUSTOMER, IDC_CUSTOMER_CLEAR, &CDetailsDataView::OnClearCustomer},
    };
    // The handler captures a copy of the member pointer, since the table is a local array that is
    // gone by the time a command arrives.
    for (const auto &operation : operations)
        for (UINT id : {operation.command, operation.button})
            OnCommand(id, [this, run = operation.run] { (this->*run)(); });
    // These updates cover the menu commands alone; the buttons get the same conditions from
    // EnableCustomerButtons, so a change to one has to be made in both.
    OnUpdate(ID_NEW_CUSTOMER, [this](ui::CmdUI &cmd) { cmd.Enable(IsJobOpen(m_document)); });
    for (UINT id : {ID_EDIT_CUSTOMER, ID_CLEAR_CUSTOMER})
        OnUpdate(id, [this](ui::CmdUI &cmd) { cmd.Enable(IsJobOpen(m_document) && !m_customerId.IsEmpty()); });
    OnCommand(ID_CUSTOMER_WINDOW, [this] { OnToggleCustomerWindow(); });
    OnUpdate(ID_CUSTOMER_WINDOW,
             [](ui::CmdUI &cmd) { cmd.SetCheck(GetOptions().OrdersOrdersOpenCustomerEdit ? 1 : 0); });
}

void CDetailsDataView::EnableCustomerButtons()
{
    const bool open = IsJobOpen(m_document);
    const bool chosen = open && !m_customerId.IsEmpty();
    for (const auto &[id, enable] :
         {std::pair{UINT(IDC_CUSTOMER_NEW), open}, std::pair{UINT(IDC_CUSTOMER_EDIT), chosen},
          std::pair{UINT(IDC_CUSTOMER_CLEAR), chosen}})
        if (QWidget *button = GetDlgItem(id))
            button->setEnabled(enable);
}

// Does not refresh the buttons, so whoever changes the choice calls EnableCustomerButtons
// afterwards; NewCustomer leaves that to its own callers.
void CDetailsDataView::chooseCustomer(const CString &id, const CString &number, const CCustomer &customer)
{
    m_customerId = id;
    forEachPage([&](CPage &page) { page.SetCustomer(id); });
    if (m_customerCtl)
        m_customerCtl->SetCustomer(number, customer);
}

bool CDetailsDataView::editInDialog(CCustomer &customer)
{
    CCustomerDlg dialog(customer, this);
    if (ui::GetPrompter().RunDialog(dialog) != QDialog::Accepted)
        return false;
    customer = dialog.GetCustomer();
    return true;
}

void CDetailsDataView::EnterCustomerNumber(const CString &number)
{
    if (!IsActive() || !IsJobOpen(m_document))
        return;
    if (number.IsEmpty()) {
        clearSearch();
        return;
    }
    if (!isCustomerNumber(number)) {
        ui::AfxMessageBox(CString("Invalid customer order number: ") + number +
                              CString("\n\nIt must be 8 characters long, capital letters or numbers only."),
                          MB_OK);
        return;
    }
    const IdList found = m_document->FindCustomerByUsername(MakeCustomerUsername(number));
    if (found.size() > 1) {
        ui::AfxMessageBox(CString("Customer order number ") + number + CString(" exists for multiple customers!"),
                          MB_OK);
        return;
    }
    if (found.size() == 1) {
        const CString id = found.front();
        const CCustomer customer = m_document->GetCustomer(id);
        CString shown;
        // For this target type the text after the first '#' is shown: "Order#AB12CD34" gives
        // "AB12CD34". Without a '#', indexOf answers -1 and mid(0) yields the whole name. For
        // other types the number stays empty, though the customer is still chosen.
        if (GetTargetObjectType(customer, true) == kOrderTarget) {
            const QString &name = customer.Username.qstring();
            shown = CString(name.mid(name.indexOf(QLatin1Char('#')) + 1));
        }
        chooseCustomer(id, shown, customer);
    } else {
        NewCustomer(number);
    }
    EnableCustomerButtons();
}

bool CDetailsDataView::NewCustomer(const CString &number)
{
    if (!IsJobOpen(m_document))
        return false;
    CCustomer customer;
    // With the setting off no dialog runs and the emptiness test is skipped, so a customer with
    // nothing but key and user name is added. Returning false leaves any earlier choice in place.
    if (GetOptions().OrdersOrdersOpenCustomerEdit && (!editInDialog(customer) || isEmptyCustomer(customer)))
        return false;
    // Set after the dialog, so these values replace whatever it left in the two fields.
    customer.CustomerKey = MakeRandomKeyCode();
    customer.Username = MakeCustomerUsername(number);
    const CString id = m_document->AddCustomer(customer, true);
    chooseCustomer(id, number, customer);
    return true;
}

void CDetailsDataView::OnNewCustomer()
{
    NewCustomer(MakeRandomKeyCode());
    EnableCustomerButtons();
}

void CDetailsDataView::OnEditCustomer()
{
    if (m_customerId.IsEmpty() || !IsJobOpen(m_document))
        return;
    CCustomer customer = m_document->GetCustomer(m_customerId);
    if (!editInDialog(customer))
        return;
    m_document->UpdateCustomer(m_customerId, customer);
    // The identifier has not changed, so the pages need no notice; the control gets the edited
    // record and keeps the number it already shows.
    m_customerCtl->SetCustomer(m_customerCtl->GetNumber(), customer);
    EnableCustomerButtons();
}

void CDetailsDataView::OnClearCustomer()
{
    // Drops the choice and leaves the customer's record in the document alone. There is no test
    // for an open job, so it also works while a file is closing.
    chooseCustomer(CString(), CString(), CCustomer());
    EnableCustomerButtons();
}

void CDetailsDataView::OnToggleCustomerWindow()
{
    GetOptions().OrdersOrdersOpenCustomerEdit = !GetOptions().OrdersOrdersOpenCustomerEdit;
    EnableCustomerButtons();
}

int CDetailsDataView::OnEvent(EventSource *, Event &event)
{
    // EventAs gives null when the event is of another type, so the chain falls through to the next
    // test. Whether the view is active and a job is open is checked in EnterCustomerNumber, which
    // ignores the scan otherwise.
    if (auto *scan = EventAs<BCCustomerEvent>(event)) {
        EnterCustomerNumber(scan->code);
    } else if (EventAs<FileClosingEvent>(event)) {
        OnClearCustomer();
    } else if (EventAs<FileNewEvent>(event) || EventAs<FileOpenEvent>(event) || EventAs<FileCloseEvent>(event)) {
        // After a close no job is open: New goes off too.
        EnableCustomerButtons();
    }
    return 0;
}
