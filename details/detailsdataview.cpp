/*
 * Builds the data pane of the details mode: a search box, a tab bar, a customer group and pages
 * that share one rectangle, of which at most the current tab's is visible. OnInitialUpdate() has
 * to come first, since it makes the tabs, records where the form put its controls and creates the
 * pages; sizes that arrive earlier are not laid out. Requests to show a source, select an object
 * or search go through forEachPage(), and each page keeps its own source and search text. Tab
 * changes pass through switchPage(), which moves the active state and then the visibility.
 */
#include "details/detailsdataview.h"

#include "app/controls/flatbutton.h"
#include "details/detailsdatapage.h"
#include "details/detailsstrings.h"
#include "document/document.h"
#include "platform/dc.h"
#include "platform/ui/dialogunits.h"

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
constexpr UINT kSearchLabel = 0xFFFF;
// The minimum-size message's font height: seven eighths of the dialog base height.
constexpr int kMessageHeightNumerator = 7;
constexpr int kMessageHeightDenominator = 8;
const char16_t *const kTabClass = u"SysTabControl32";
const char16_t *const kCustomerClass = u"CustomerCtl";

using V = CDetailsDataView;

const ui::DialogTemplate &FormTemplate()
{
    // Static because the view's constructor passes its address to the form. The hidden page place
    // only marks an area inside the tab control, which layOut() stretches and then gives to the
    // pages.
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
            {V::IDC_CUSTOMER, K::Custom, CString(), 61, 190, 82, 15, WS_DISABLED, CString(kCustomerClass)},
            {V::IDC_CUSTOMER_EDIT, K::PushButton, CString("Edit"), 147, 190, 50, 14, kTab | WS_DISABLED},
            {V::IDC_CUSTOMER_CLEAR, K::PushButton, CString("Clear"), 199, 190, 50, 14, kTab | WS_DISABLED},
        }};
    return tpl;
}

V::PageMaker &pageMaker()
{
    static V::PageMaker maker;
    return maker;
}

// How a control follows the view's growth (dx, dy) from its recorded rectangle.
QRect placed(UINT id, const QRect &r, int dx, int dy)
{
    // r is the rectangle recorded at form size, not the present one, so repeated sizing does not
    // add up. With dx 40 and dy 30 the customer box moves down 30 and grows 40 wider, while Edit
    // and Clear move by both.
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

} // namespace

// ---- The page base ----

bool V::CPage::Create(CDetailsDataView *view, UINT id)
{
    if (!ui::WndCore::Create(view, CRect(), id))
        return false;
    show();
    return true;
}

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
    // m_source decides which id counts: m_folderId keeps its old value here, as m_familyId does in
    // the other Show methods.
    m_source = SourceFamily;
    m_familyId = familyId;
    Reload();
}

void V::CPage::SelectObject(const CString &) {}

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
    // Hands back the former maker so that the caller can reinstate it. Views already past
    // OnInitialUpdate() keep their pages.
    PageMaker previous = std::move(pageMaker());
    pageMaker() = std::move(maker);
    return previous;
}

CDetailsDataView::CDetailsDataView(ui::CmdTarget *document, QWidget *parent)
    : ui::FormView(&FormTemplate(), document, parent)
{
    OnEnChange(IDC_SEARCH, [this] { setSearchText(CString(m_search->text())); });
    OnBnClicked(IDC_SEARCH_CLEAR, [this] {
        m_search->setText(QString());
        setSearchText(CString());
    });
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
    for (UINT label : {IDS_SUBJECTS, IDS_FAMILIES, IDS_FOLDERS})
        m_tabs->addTab(tabLabel(label).qstring());

    // The places of the controls as the form lays them out; later sizes move them from these.
    m_formSize = GetTemplateSize();
    // Only the form's own controls get into the map: the new button and tab bar are in place, and
    // the pages do not exist yet, as their geometry comes from the page place instead.
    for (QObject *child : children())
        if (auto *control = qobject_cast<QWidget *>(child); control && !control->isWindow())
            m_recorded[control] = control->geometry();

    for (int tab = 0; tab < kPageCount; ++tab) {
        CPage *page = pageMaker() ? pageMaker()(tab)
                                  : CDetailsDataPage::Make(tab, dynamic_cast<CTheDocument *>(GetDocumentTarget()));
        // A plain page stands in when none was made, so that m_pages has an entry for each tab and
        // the index stays the tab number.
        if (!page)
            page = new CPage;
        page->Create(this, UINT(tab + 1));
        page->hide();
        m_pages.push_back(page);
    }
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { switchPage(); });
    m_tabs->setCurrentIndex(0);
    // The first addTab() already made tab 0 current, so the line above changes nothing and sends
    // no signal; the first page has to be switched in directly.
    switchPage();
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
    return tab >= 0 && tab < int(m_pages.size()) ? m_pages[size_t(tab)] : nullptr;
}

V::CPage *CDetailsDataView::GetCurrentPage() const
{
    return m_tabs ? GetPage(m_tabs->currentIndex()) : nullptr;
}

void CDetailsDataView::SelectTab(int tab)
{
    // currentChanged comes only with a real change of tab, so the page of the tab already shown is
    // activated again by hand.
    if (m_tabs->currentIndex() == tab)
        switchPage();
    else
        m_tabs->setCurrentIndex(tab);
}

void CDetailsDataView::switchPage()
{
    // The old page is made inactive before the new one becomes active, so that two pages are not
    // active at once.
    for (CPage *page : m_pages)
        if (page->IsActive())
            page->SetActive(false);
    if (CPage *current = GetCurrentPage())
        current->SetActive(true);
    showPages();
}

void CDetailsDataView::showPages()
{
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
    CPage *current = GetCurrentPage();
    // The current page has first claim on a command; the hidden ones may still answer what it
    // leaves, and the form comes last.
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

void CDetailsDataView::OnSize(UINT type, int cx, int cy)
{
    ui::FormView::OnSize(type, cx, cy);
    if (!m_recorded.empty())
        layOut(cx, cy);
}

void CDetailsDataView::layOut(int cx, int cy)
{
    // The width may not fall below the form's, but the height may shrink to a share of it, and dy
    // is then negative. Where the share allows 380 for a form 400 high, dy is -20: the tab area
    // loses 20 and the customer group moves up 20.
    m_belowMinimum = cx < m_formSize.width() || cy < kMinimumHeightShare * m_formSize.height();
    // Disabled controls (the page place, buttons disabled now) keep their visibility.
    for (const auto &[control, rect] : m_recorded)
        if (!control->testAttribute(Qt::WA_ForceDisabled))
            control->setVisible(!m_belowMinimum);
    showPages();
    if (!m_belowMinimum) {
        const int dx = cx - m_formSize.width();
        const int dy = cy - m_formSize.height();
        for (const auto &[control, rect] : m_recorded)
            control->setGeometry(placed(ui::GetDlgCtrlID(control), rect, dx, dy));
    }
    // Comes after the loop that moves the place. Below the minimum the place has not moved, and
    // the pages take its last rectangle.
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
    // Multiplying before dividing keeps the fraction until the end: a base height of 16 gives 14
    // pixels, 13 gives 11.
    font.setPixelSize(ui::DialogUnits::Standard().BaseY() * kMessageHeightNumerator / kMessageHeightDenominator);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, DetailsString(IDS_ENLARGE).qstring());
}
