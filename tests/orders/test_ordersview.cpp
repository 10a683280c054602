// The orders view with four recording pages: the routing order for each current tab, an inactive
// page's update passed on, activation, the finds, the filter pane's enabling per tab, the layout in
// dialog units, and the current tab kept in the profile across a restart (read back with python).
#include "orders/ordersview.h"

#include "orders/ordersfilterdlg.h"
#include "platform/ui/window/cmdrouter.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "tests/orders/ordersmodetest.h"

#include <QTabBar>
#include <QTest>

namespace {

using namespace ordersmodetest;
using Log = std::vector<std::string>;

class OrdersView : public OrdersModeTest {
protected:
    // A fatal failure here makes googletest skip the test body, so no test below runs without a
    // job.
    void SetUp() override { ASSERT_TRUE(document->CreateJob(path("view.gqv"), 0, {}, false)); }

    // The pages that saw kProbe, in order.
    Log probe(COrdersView &view)
    {
        log.clear();
        ui::CmdCall call;
        // No page takes kProbe, so OnCmdMsg answers false and the command travels through the
        // whole chain; a page that took it would cut the recorded order short.
        EXPECT_FALSE(view.OnCmdMsg(kProbe, call));
        return log;
    }
    static std::vector<bool> shown(COrdersView &view)
    {
        std::vector<bool> visible;
        // isHidden() tells whether the page itself is hidden, whatever its parents' state.
        // isVisible() would be false for every page while the window is not on screen.
        for (int tab = 0; tab < COrdersView::kPageCount; ++tab)
            visible.push_back(!view.GetPage(tab)->isHidden());
        return visible;
    }
};

TEST_F(OrdersView, TabsFontAndFilterPaneComeFromTheDialogUnits)
{
    COrdersView *view = makeView();
    QTabBar *tabs = view->GetTabControl();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(ui::GetDlgCtrlID(tabs), COrdersView::IDC_TABS);
    const QStringList texts{"View/change paper orders", "View all orders", "Retouch images", "Text"};
    ASSERT_EQ(tabs->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tabs->tabText(i), texts[i]);
    // The high word of the base units is the height that equals 8 vertical dialog units, the low
    // word the width that equals 4 horizontal ones.
    const int baseY = int((ui::GetDialogBaseUnits() >> 16) & 0xFFFF);
    // The font is 6.5 vertical dialog units high, cut to whole pixels: a base height of 16 gives
    // 16 * 6.5 / 8 = 13.
    EXPECT_EQ(view->GetViewFont().pixelSize(), int(baseY * 6.5 * 0.125));
    EXPECT_EQ(tabs->font().pixelSize(), view->GetViewFont().pixelSize());

    // The pane is measured in units of its own dialog font, the margins further down in the system
    // base units; the two scales can differ, so the test keeps them apart.
    const ui::DialogUnits &units = ui::DialogUnits::For(CString("MS Shell Dlg 2"), 8);
    EXPECT_EQ(view->GetFilterPaneSize(), QSize(units.X(672), units.Y(17)));
    for (int tab = 0; tab < 4; ++tab)
        EXPECT_EQ(view->GetPage(tab)->GetDlgCtrlID(), UINT(tab + 1));

    // The layout: the pane across the top, the tabs 4 by 2 dialog units in (truncated), the pages
    // 3 dialog units inside the tabs' display area.
    const int bx = int(ui::GetDialogBaseUnits() & 0xFFFF);
    // Each product is formed before the division, which truncates. With base units of 8 by 16 this
    // gives 8, 6, 4 and 6 pixels.
    const int dux4 = bx * 4 / 4, dux3 = bx * 3 / 4, duy2 = baseY * 2 / 8, duy3 = baseY * 3 / 8;
    const int paneHeight = units.Y(17);
    EXPECT_EQ(view->GetFilterPane()->geometry(), QRect(0, 0, 800, paneHeight));
    EXPECT_EQ(tabs->geometry().topLeft(), QPoint(dux4, paneHeight + duy2));
    EXPECT_EQ(tabs->width(), 800 - 2 * dux4);
    const QRect page = view->GetPage(0)->geometry();
    EXPECT_EQ(page.left(), dux4 + dux3);
    // QRect::right() and bottom() name the last pixel inside, so one is added to get the edge: 800
    // - 8 - 6 = 786 for a base width of 8.
    EXPECT_EQ(page.right() + 1, 800 - dux4 - dux3);
    EXPECT_EQ(page.top(), tabs->geometry().bottom() + 1 + duy3);
    EXPECT_EQ(page.bottom() + 1, 600 - duy2 - duy3);
    // The line under the pane spans it.
    EXPECT_EQ(view->GetFilterPane()->GetDlgItem(COrdersFilterDlg::IDC_LINE)->width(), 800);
}

TEST_F(OrdersView, CommandsReachThePagesFromTheCurrentTab)
{
    COrdersView *view = makeView();
    view->SetActive(true);
    struct Case {
        int tab;
        Log order;
    };
    // The current page comes first, then the pages before it going back to 0, then the pages after
    // it going up. For tab 2 that is 2, 1, 0, 3.
    const Case cases[] = {
        {0, {"0:probe", "1:probe", "2:probe", "3:probe"}},
        {1, {"1:probe", "0:probe", "2:probe", "3:probe"}},
        {2, {"2:probe", "1:probe", "0:probe", "3:probe"}},
        {3, {"3:probe", "2:probe", "1:probe", "0:probe"}},
        {7, {}}, // no current page: no page sees commands
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab);
        view->SelectPage(c.tab);
        EXPECT_EQ(probe(*view), c.order);
    }
}

TEST_F(OrdersView, AnInactivePagePassesTheUpdateOn)
{
    COrdersView *view = makeView();
    // Tab 2 makes the route 2, 1, 0, 3, so page 3 is asked last and its update shows that the
    // inactive pages before it let the command through.
    view->SelectPage(2);
    // Another mode shows: no page is active, until one is made so out of turn.
    pages[3]->SetActive(true);
    log.clear();
    ui::CmdUI state(kShared);
    ui::UpdateCommand(*view, state);
    EXPECT_EQ(log, Log{"3:update"});
    EXPECT_TRUE(state.enabled);
    // The current page answers first once it is active.
    pages[3]->SetActive(false);
    view->SetActive(true);
    log.clear();
    ui::CmdUI again(kShared);
    ui::UpdateCommand(*view, again);
    EXPECT_EQ(log, Log{"2:update"});
    log.clear();
    // Executing a command asks for its state first, hence an update entry before the command's
    // own.
    EXPECT_TRUE(ui::ExecuteCommand(*view, kShared));
    EXPECT_EQ(log, (Log{"2:update", "2:shared"}));
}

TEST_F(OrdersView, ActivationFollowsTheViewAndTheCurrentTab)
{
    COrdersView *view = makeView();
    EXPECT_EQ(view->GetCurrentTab(), 0);
    EXPECT_TRUE(log.empty()) << "no page is active before the view is";

    struct Step {
        const char *what;
        std::function<void()> act;
        Log log;
        int current;
        std::vector<bool> shown;
    };
    // The steps build on one another: each starts from the tab and active state the step before
    // left, so their order matters. Selecting a tab in an inactive view swaps the shown page
    // without any on or off entry; the page is switched on when the view is.
    const Step steps[] = {
        {"select while inactive", [&] { view->SelectPage(2); }, {}, 2, {false, false, true, false}},
        {"activate the view", [&] { view->SetActive(true); }, {"2:on"}, 2, {false, false, true, false}},
        {"activate again", [&] { view->SetActive(true); }, {}, 2, {false, false, true, false}},
        {"click the current tab",
         [&] {
             QTabBar *tabs = view->GetTabControl();
             QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
         },
         {},
         2,
         {false, false, true, false}},
        {"click another tab",
         [&] {
             // The old page is switched off before the new one is switched on, so the two are not
             // active at once.
             QTabBar *tabs = view->GetTabControl();
             QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
         },
         {"2:off", "3:on"},
         3,
         {false, false, false, true}},
        {"deactivate", [&] { view->SetActive(false); }, {"3:off"}, 3, {false, false, false, true}},
        {"select while inactive again", [&] { view->SelectPage(1); }, {}, 1, {false, true, false, false}},
        {"activate", [&] { view->SetActive(true); }, {"1:on"}, 1, {false, true, false, false}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        log.clear();
        s.act();
        EXPECT_EQ(log, s.log);
        EXPECT_EQ(view->GetCurrentTab(), s.current);
        EXPECT_EQ(view->GetTabControl()->currentIndex(), s.current);
        EXPECT_EQ(shown(*view), s.shown);
        EXPECT_EQ(view->GetFilterPane()->IsActive(), view->IsActive());
    }
}

TEST_F(OrdersView, FindsGoToTheActivePageOrTheOrdersPage)
{
    COrdersView *view = makeView();
    // Without an active page the finds answer false.
    EXPECT_FALSE(view->FindSubject(CString("S1")));
    EXPECT_FALSE(view->CanFindNext());
    EXPECT_TRUE(log.empty());

    view->SetActive(true);
    log.clear();
    EXPECT_TRUE(view->FindSubject(CString("S1")));
    EXPECT_TRUE(view->FindFamily(CString("F1")));
    EXPECT_FALSE(view->FindFolder(CString("D1"))) << "the page's default answers";
    EXPECT_EQ(log, (Log{"0:subject S1", "0:family F1"}));

    struct Case {
        const char *what;
        int tab;
        std::function<bool()> find;
        int current;
        Log log;
    };
    // Customers and orders are searched on page 1. From tab 0 the view switches there first; from
    // tabs 2 and 3 it stays where it is and asks page 1 while hidden, which the log marks with
    // "hidden".
    const Case cases[] = {
        {"customer from the paper orders tab switches",
         0,
         [&] { return view->FindCustomer(CString("C1")); },
         1,
         {"0:off", "1:on", "1:customer C1"}},
        {"order from the paper orders tab switches",
         0,
         [&] { return view->FindOrder(CString("12")); },
         1,
         {"0:off", "1:on", "1:order 12"}},
        {"customer from the retouch tab searches the hidden orders page",
         2,
         [&] { return view->FindCustomer(CString("C2")); },
         2,
         {"1:customer C2 hidden"}},
        {"order from the text tab", 3, [&] { return view->FindOrder(CString("7")); }, 3, {"1:order 7 hidden"}},
        {"customer from the orders tab", 1, [&] { return view->FindCustomer(CString("C3")); }, 1, {"1:customer C3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        view->SelectPage(c.tab);
        // Cleared after the selection, so that the log holds just the find and a switch it causes.
        log.clear();
        EXPECT_TRUE(c.find());
        EXPECT_EQ(view->GetCurrentTab(), c.current);
        EXPECT_EQ(log, c.log);
    }
    // The page's answer passes through.
    pages[1]->answer = false;
    EXPECT_FALSE(view->FindCustomer(CString("C4")));
}

TEST_F(OrdersView, FilterPaneEnablingFollowsTheTab)
{
    COrdersView *view = makeView();
    COrdersFilterDlg *pane = view->GetFilterPane();
    QWidget *completed = pane->GetDlgItem(COrdersFilterDlg::IDC_SHOW_COMPLETED);
    struct Case {
        int tab;
        bool pane;
        bool completed;
    };
    // The list comes back to tabs by another way, so a state left over from the tab before would
    // show: from 0 to 1 the pane is enabled again while its completed check stays off.
    const Case cases[] = {{2, true, true}, {0, false, false}, {1, true, false}, {3, true, false},
                          {2, true, true}, {1, true, false},  {0, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab);
        view->SelectPage(c.tab);
        EXPECT_EQ(pane->IsWindowEnabled(), c.pane);
        EXPECT_EQ(completed->isEnabled(), c.completed);
        EXPECT_EQ(pane->GetDlgItem(COrdersFilterDlg::IDC_DATE)->isEnabled(), c.pane);
    }
}

TEST_F(OrdersView, TheChosenTabComesBackAfterARestart)
{
    COrdersView *view = makeView();
    view->SelectPage(2);
    view->DestroyWindow();
    // DestroyWindow may leave the deletion as a posted event. Without a running event loop it has
    // to be sent by hand, or the old view could still live beside the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    checkProfile(QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
value = app['Orders Frame']['values']['View']
assert value['type'] == 'REG_DWORD' and value['data'] == 2, value
)"));
    COrdersView *again = makeView();
    EXPECT_EQ(again->GetCurrentTab(), 2);
    again->SetActive(true);
    EXPECT_TRUE(pages[2]->IsActive());
}

TEST_F(OrdersView, AStoredIndexOutsideTheTabsShowsNoPage)
{
    ASSERT_TRUE(WriteProfileInt(u"Orders Frame", u"View", 7));
    COrdersView *view = makeView();
    // The stored index is kept as it is, not brought into range.
    EXPECT_EQ(view->GetCurrentTab(), 7);
    view->SetActive(true);
    EXPECT_EQ(shown(*view), (std::vector<bool>{false, false, false, false}));
    for (RecordingPage *page : pages)
        EXPECT_FALSE(page->IsActive());
    EXPECT_TRUE(probe(*view).empty());
    // Picking a tab, even the one the bar shows as selected, brings its page.
    QTabBar *tabs = view->GetTabControl();
    // QTabBar emits no currentChanged for a click on the tab it already has as current, so the
    // view needs another way to notice this one.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tabs->currentIndex()).center());
    EXPECT_EQ(view->GetCurrentTab(), tabs->currentIndex());
    EXPECT_TRUE(pages[tabs->currentIndex()]->IsActive());
}

} // namespace
