/*
 * Builds the tabbed orders screen and routes activation, finds and commands to its pages. OnCreate
 * makes the tab bar, the filter pane and then the pages from a table of makers, so replacement
 * makers must be registered before the view is created. SelectPage is the one place that changes
 * m_currentTab after construction; OnActivate, OnCmdMsg, the customer and order finds and the
 * stored profile value depend on it. Subject, family, folder and next/previous finds instead look
 * for a page whose active flag is set, so they do nothing while no page is active.
 */
#include "orders/ordersview.h"

#include "controls/appchannel.h"
#include "document/document.h"
#include "orders/layoutunits.h"
#include "orders/ordersfilterdlg.h"
#include "orders/orderspage.h"
#include "orders/ordertextpage.h"
#include "orders/preorders/preorderspage.h"
#include "orders/retouch/retouchpage.h"
#include "platform/graphics/dc.h"
#include "platform/settings/profile.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/window/paintdc.h"

#include <QTabBar>
#include <map>

namespace {

const char16_t *const kSection = u"Orders Frame";
const char16_t *const kEntry = u"View";
constexpr UINT kFirstPageId = 1;
constexpr int kPreOrdersTab = 0;
constexpr int kOrdersTab = 1;
constexpr int kRetouchTab = 2;
constexpr int kTextTab = 3;
// The view font: the base height times 6.5 points of the 8-point dialog font.
constexpr double kFontHeightFactor = 6.5 * 0.125;

const char *const kTabTexts[COrdersView::kPageCount] = {"View/change paper orders", "View all orders", "Retouch images",
                                                        "Text"};

// The order in which the pages see a command, by current tab.
constexpr int kRouteOrder[COrdersView::kPageCount][COrdersView::kPageCount] = {
    {0, 1, 2, 3},
    {1, 0, 2, 3},
    {2, 1, 0, 3},
    {3, 2, 1, 0},
};

// The table is a function-local static, built on first call, so another source file can register a
// page during its own static initialization, whatever the link order.
std::map<int, COrdersView::PageMaker> &pageMakers()
{
    // The pages of this folder; the others register theirs.
    static std::map<int, COrdersView::PageMaker> table = {
        {kPreOrdersTab, [](COrdersView *view) -> COrdersView::CPage * { return new CPreOrdersPage(view); }},
        {kOrdersTab, [](COrdersView *view) -> COrdersView::CPage * { return new COrdersPage(view); }},
        {kRetouchTab, [](COrdersView *view) -> COrdersView::CPage * { return new CRetouchPage(view); }},
        {kTextTab, [](COrdersView *view) -> COrdersView::CPage * { return new COrderTextPage(view); }},
    };
    return table;
}

bool validTab(int index)
{
    return index >= 0 && index < COrdersView::kPageCount;
}

// The height half of GetDialogBaseUnits.
int baseUnitY()
{
    // The height sits in the high word: a result of 0x00100008 gives 16.
    return int((ui::GetDialogBaseUnits() >> 16) & 0xFFFF);
}


} // namespace

BOOL COrdersView::CPage::Create(QWidget *parent, UINT id)
{
    if (!ui::Wnd::Create(parent, CRect(), id))
        return FALSE;
    hide();
    return TRUE;
}

CTheDocument *COrdersView::CPage::GetDocument() const
{
    return m_view ? m_view->GetDocument() : nullptr;
}

COrdersView::PageMaker COrdersView::RegisterPage(int tab, PageMaker maker)
{
    // Indexing inserts an empty maker for an unknown tab, so the answer is then empty rather than
    // an error.
    PageMaker old = pageMakers()[tab];
    pageMakers()[tab] = std::move(maker);
    return old;
}

COrdersView::COrdersView(CTheDocument *document) : ui::View(document), m_document(document)
{
    m_font = QFont(ResolveFontFace(ui::GetDialogFontName()));
    // The product is truncated to whole pixels: a base height of 16 gives 16 * 0.8125 = 13.
    m_font.setPixelSize(int(baseUnitY() * kFontHeightFactor));
    m_font.setWeight(QFont::Normal);
}

COrdersView::~COrdersView()
{
    // The children are deleted here, while the view's own members still exist, instead of being
    // left to the QWidget base destructor. Each page pointer is cleared once its page is gone, so
    // GetPage never returns a deleted one.
    delete m_tabs;
    delete m_filter;
    for (CPage *&page : m_pages) {
        delete page;
        page = nullptr;
    }
}

COrdersView::CPage *COrdersView::GetPage(int index) const
{
    return validTab(index) ? m_pages[index] : nullptr;
}

int COrdersView::OnCreate()
{
    m_tabs = new QTabBar(this);
    ui::SetDlgCtrlID(m_tabs, IDC_TABS);
    m_tabs->setFont(m_font);
    m_tabs->setDrawBase(true);
    for (const char *text : kTabTexts)
        m_tabs->addTab(QString::fromLatin1(text));
    // A tab the user picks (also the current one after a stored index that showed no page).
    QObject::connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) { SelectPage(index); });
    // A click can raise both signals; the second call then finds the index already current and
    // returns early. Changes made without a click, such as by keyboard, arrive only through this
    // one.
    QObject::connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { SelectPage(index); });

    const ui::DialogTemplate &pane = COrdersFilterDlg::Template();
    const ui::DialogUnits &units = ui::DialogUnits::For(pane.fontFace, pane.fontPoints);
    // The template's size is in dialog units, converted with the template's own font; OnSize later
    // uses only the height.
    m_filterSize = QSize(units.X(pane.cx), units.Y(pane.cy));
    m_filter = new COrdersFilterDlg(m_document);
    if (!m_filter->Create(this))
        return -1;
    m_filter->SetOwner(this);
    m_filter->show();

    for (int tab = 0; tab < kPageCount; ++tab) {
        auto it = pageMakers().find(tab);
        // The page is stored before its window is created, so the destructor still frees it if
        // Create fails. A missing or empty maker yields the bare page.
        m_pages[tab] = it != pageMakers().end() && it->second ? it->second(this) : new CPage(this);
        if (!m_pages[tab]->Create(this, kFirstPageId + tab))
            return -1;
    }

    // This must follow the creation of the filter and pages, which it shows and enables.
    // m_currentTab is still -1, so even index 0 runs the full switch.
    SelectPage(int(GetProfileInt(kSection, kEntry, 0)));

    AppChannel().Attach(this);
    if (m_document)
        m_document->Attach(this);
    return 0;
}

void COrdersView::OnDestroy()
{
    WriteProfileInt(kSection, kEntry, m_currentTab);
}

void COrdersView::SelectPage(int index)
{
    if (m_tabs && validTab(index)) {
        // Without the blocker, setCurrentIndex would emit currentChanged and re-enter SelectPage
        // before m_currentTab is updated.
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    if (index == m_currentTab)
        return;
    // The old page is deactivated while still visible, and the new one activated only after it is
    // shown and m_currentTab names it. In an inactive view no active flag changes; OnActivate sets
    // it later.
    if (IsActive())
        if (CPage *old = GetPage(m_currentTab))
            old->SetActive(false);
    for (int tab = 0; tab < kPageCount; ++tab)
        if (m_pages[tab])
            m_pages[tab]->setVisible(tab == index);
    m_currentTab = index;
    if (IsActive())
        if (CPage *page = GetPage(index))
            page->SetActive(true);
    if (m_filter) {
        m_filter->EnableWindow(index != 0);
        m_filter->GetDlgItem(COrdersFilterDlg::IDC_SHOW_COMPLETED)->setEnabled(index == kRetouchTab);
    }
}

void COrdersView::OnActivate(bool active)
{
    if (m_filter)
        m_filter->SetActive(active);
    if (active) {
        if (CPage *page = GetPage(m_currentTab))
            page->SetActive(true);
        for (int tab = 0; tab < kPageCount; ++tab)
            if (m_pages[tab])
                m_pages[tab]->setVisible(tab == m_currentTab);
    } else {
        // Pages are only switched off, not hidden, so the current one stays on screen in an
        // inactive view.
        for (CPage *page : m_pages)
            if (page)
                page->SetActive(false);
    }
}

COrdersView::CPage *COrdersView::firstActivePage() const
{
    for (CPage *page : m_pages)
        if (page && page->IsActive())
            return page;
    return nullptr;
}

bool COrdersView::FindSubject(const CString &subjectId)
{
    CPage *page = firstActivePage();
    return page && page->FindSubject(subjectId);
}

bool COrdersView::FindFamily(const CString &familyId)
{
    CPage *page = firstActivePage();
    return page && page->FindFamily(familyId);
}

bool COrdersView::FindFolder(const CString &folderId)
{
    CPage *page = firstActivePage();
    return page && page->FindFolder(folderId);
}

bool COrdersView::CanFindNext()
{
    CPage *page = firstActivePage();
    return page && page->CanFindNext();
}

bool COrdersView::CanFindPrevious()
{
    CPage *page = firstActivePage();
    return page && page->CanFindPrevious();
}

void COrdersView::FindNext()
{
    if (CPage *page = firstActivePage())
        page->FindNext();
}

void COrdersView::FindPrevious()
{
    if (CPage *page = firstActivePage())
        page->FindPrevious();
}

COrdersView::CPage *COrdersView::ordersPage()
{
    // Only the first tab causes a switch. From the retouch or text tab the find runs on the orders
    // page while it stays hidden.
    if (m_currentTab == 0)
        SelectPage(kOrdersTab);
    return m_pages[kOrdersTab];
}

bool COrdersView::FindCustomer(const CString &customerId)
{
    CPage *page = ordersPage();
    return page && page->FindCustomer(customerId);
}

bool COrdersView::FindOrder(const CString &text)
{
    CPage *page = ordersPage();
    return page && page->FindOrder(text);
}

bool COrdersView::OnCmdMsg(UINT id, ui::CmdCall &call)
{
    // Hidden pages get the command too, until one handles it: with tab 2 current the order is 2,
    // 1, 0, 3. An index outside the tabs skips the pages and would otherwise overrun kRouteOrder.
    if (validTab(m_currentTab))
        for (int tab : kRouteOrder[m_currentTab])
            if (m_pages[tab] && m_pages[tab]->OnCmdMsg(id, call))
                return true;
    return ui::View::OnCmdMsg(id, call);
}

int COrdersView::OnEvent(EventSource *, Event &)
{
    // File new, open and close reach the pages themselves.
    return 0;
}

void COrdersView::OnSize(UINT type, int cx, int cy)
{
    ui::View::OnSize(type, cx, cy);
    // A size message can arrive before OnCreate has finished, so layout waits until the tab bar
    // and the last page exist.
    if (!m_tabs)
        return;
    for (CPage *page : m_pages)
        if (!page)
            return;
    int top = 0;
    if (m_filter) {
        m_filter->setGeometry(0, 0, cx, m_filterSize.height());
        m_filter->update();
        top = m_filterSize.height();
    }
    // This QRect constructor takes an inclusive bottom-right corner, hence the -1. With cx 800 and
    // a margin of 6 pixels, left is 6, right 793 and the width 788, leaving 6 on both sides.
    const QRect tabs(QPoint(orders::Dux(4), top + orders::Duy(2)), QPoint(cx - orders::Dux(4) - 1, cy - orders::Duy(2) - 1));
    m_tabs->setGeometry(tabs.left(), tabs.top(), tabs.width(), m_tabs->sizeHint().height());
    // The display area: the rectangle below the tab row, shrunk by three dialog units each side.
    const QRect display(tabs.left(), tabs.top() + m_tabs->height(), tabs.width(), tabs.height() - m_tabs->height());
    // Hidden pages receive the same rectangle, so SelectPage can show one without a new layout.
    const QRect pageRect = display.adjusted(orders::Dux(3), orders::Duy(3), -orders::Dux(3), -orders::Duy(3));
    for (CPage *page : m_pages)
        page->setGeometry(pageRect);
}

void COrdersView::OnPaint()
{
    ui::PaintDC dc(*this);
    dc.FillSolidRect(GetClientRect(), GetSysColor(COLOR_BTNFACE));
}
