// The orders filter bar over a job file: options read from the profile, the filter buttons marked
// from "OrdersFilter", the order-set list refilled (only while active) as sets come, change and go,
// the events the bar raises, the reset of the pre-order filters for a job without pre-orders, the
// enabling rule, and keys that leave the bar in place.
#include "orders/ordersfilterdlg.h"

#include "controls/widgets/menulist.h"
#include "platform/ui/window/keys.h"
#include "tests/orders/ordersmodetest.h"

#include <QAbstractButton>
#include <QTest>

namespace {

using namespace ordersmodetest;
using D = COrdersFilterDlg;

// Counts the filter and sort events of a document.
class FilterEvents : public EventSink {
public:
    // The two event types are told apart by dynamic_cast, so a class derived from either counts as
    // well, and an event of another kind changes neither counter.
    int OnEvent(EventSource *, Event &event) override
    {
        if (dynamic_cast<OrdersFilterEvent *>(&event))
            ++filters;
        else if (dynamic_cast<OrdersSortEvent *>(&event))
            ++sorts;
        return 0;
    }
    int filters = 0;
    int sorts = 0;
};

class OrdersFilter : public OrdersModeTest {
protected:
    // The job is created before the sink is attached, so events raised by the creation itself stay
    // out of the counts. A test that counts still resets the counter just before the step it
    // measures, since making or filling a bar may raise events too.
    void SetUp() override
    {
        ASSERT_TRUE(document->CreateJob(path("filter.gqv"), 0, {}, false));
        document->Attach(&events);
    }

    // A bar over `doc` (the fixture's document when null) in a shown window, active unless asked.
    D &makePane(bool active = true, CTheDocument *doc = nullptr)
    {
        // A second call replaces the window, which takes the bar parented to it along, so a
        // reference returned by an earlier call must not be used afterwards. The test for jobs
        // without pre-orders makes a new bar in each pass this way.
        m_window = std::make_unique<QWidget>();
        m_pane = new D(doc ? doc : document.get());
        EXPECT_TRUE(m_pane->Create(m_window.get()));
        m_pane->resize(800, m_pane->height());
        m_window->show();
        // Activation comes last, once the controls exist: it fills the order-set list, while a bar
        // left inactive stays stale until SetActive(true).
        m_pane->SetActive(active);
        return *m_pane;
    }
    static bool checked(D &pane, UINT id) { return qobject_cast<QAbstractButton *>(pane.GetDlgItem(id))->isChecked(); }
    static void click(D &pane, UINT id)
    {
        QWidget *button = pane.GetDlgItem(id);
        // Without a point QTest clicks the center of the widget. Qt check boxes and radio buttons
        // react over their indicator and text, so on a wide button the center can miss; 4 pixels
        // from the left edge at half height aims at the indicator.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
    }
    static QStringList entries(D &pane)
    {
        // The number of entries comes from the set ids and the texts from the list, so this relies
        // on position i meaning the same set in both.
        QStringList texts;
        for (std::size_t i = 0; i < pane.GetSetIds().size(); ++i)
            texts << pane.GetSetList()->GetItemText(MenuListInt(int(i))).qstring();
        return texts;
    }
    static int selectedEntry(D &pane)
    {
        // The list is asked for its value only when something is selected; -1 cannot be mistaken
        // for an entry, as those count from 0.
        return pane.GetSetList()->HasSelection() ? pane.GetSetList()->GetSelectedInt() : -1;
    }
    // The user picks entry `value` of the order-set list (as its menu does).
    static void choose(D &pane, int value)
    {
        // The value is selected before the notification goes out, so that the handler of
        // MLN_SELCHANGE reads the new entry and not the previous one.
        pane.GetSetList()->SelectValue(MenuListInt(value));
        pane.GetSetList()->NotifyParent(MLN_SELCHANGE);
    }
    // The filter button marked now; -1 none, -2 several.
    static int marked(D &pane)
    {
        // The index into kFilterButtons is the value stored in OrdersFilter, 0 to 4. With buttons
        // 1 and 3 checked, found goes from -1 to 1 and then to -2; a third checked button leaves
        // it at -2, because only -1 is replaced by an index.
        int found = -1;
        for (int filter = 0; filter < 5; ++filter)
            if (checked(pane, D::kFilterButtons[filter]))
                found = found == -1 ? filter : -2;
        return found;
    }

    FilterEvents events;

private:
    std::unique_ptr<QWidget> m_window;
    D *m_pane = nullptr;
};

TEST_F(OrdersFilter, StoredValuesOutOfRangeReadAsAllAndDate)
{
    ASSERT_TRUE(WriteProfileInt(u"Settings", u"OrdersFilter", 7));
    ASSERT_TRUE(WriteProfileInt(u"Settings", u"OrdersSort", 5));
    // The profile is read into a separate COptions and just the two values under test are copied
    // over, so the other options keep what the fixture gave them. The range check happens in Load:
    // 7 and 5 must both arrive as 0.
    COptions loaded;
    loaded.Load();
    GetOptions().OrdersFilter = loaded.OrdersFilter;
    GetOptions().OrdersSort = loaded.OrdersSort;
    D &pane = makePane();
    EXPECT_EQ(marked(pane), 0);
    EXPECT_TRUE(checked(pane, D::IDC_DATE));
    EXPECT_FALSE(checked(pane, D::IDC_KEY));
}

TEST_F(OrdersFilter, ButtonsSetTheOptionsAndRaiseTheirEvents)
{
    GetOptions().OrdersFilter = 3;
    GetOptions().OrdersSort = 1;
    GetOptions().OrdersSortDescending = true;
    GetOptions().OrdersShowCompleted = false;
    // The options are set before the bar is made, because a new bar takes its marks from them; no
    // click or event is needed for the first checks.
    D &pane = makePane();
    EXPECT_EQ(marked(pane), 3);
    EXPECT_TRUE(checked(pane, D::IDC_KEY));
    EXPECT_TRUE(checked(pane, D::IDC_DESCENDING));
    struct Case {
        const char *what;
        UINT button;
        int filter, sort;
        bool descending, completed;
        int filterEvents, sortEvents;
    };
    // The rows build on each other and must stay in this order. Each gives the complete state
    // after its click: "customer" changes the sort from 1 to 2 and keeps filter 0 from "all", and
    // "descending off" works as a toggle on the true set above. Showing completed orders counts as
    // a filter event, changing the direction as a sort event.
    const Case cases[] = {
        {"paper orders", D::IDC_PAPER, 1, 1, true, false, 1, 0},
        {"from Trunvel", D::IDC_TRUNVEL, 4, 1, true, false, 1, 0},
        {"all", D::IDC_ALL, 0, 1, true, false, 1, 0},
        {"customer", D::IDC_CUSTOMER, 0, 2, true, false, 0, 1},
        {"descending off", D::IDC_DESCENDING, 0, 2, false, false, 0, 1},
        {"date", D::IDC_DATE, 0, 0, false, false, 0, 1},
        {"show completed", D::IDC_SHOW_COMPLETED, 0, 0, false, true, 1, 0},
        {"online orders", D::IDC_ONLINE, 3, 0, false, true, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        events.filters = events.sorts = 0;
        click(pane, c.button);
        EXPECT_EQ(GetOptions().OrdersFilter, c.filter);
        EXPECT_EQ(GetOptions().OrdersSort, c.sort);
        EXPECT_EQ(GetOptions().OrdersSortDescending, c.descending);
        EXPECT_EQ(GetOptions().OrdersShowCompleted, c.completed);
        EXPECT_EQ(events.filters, c.filterEvents);
        EXPECT_EQ(events.sorts, c.sortEvents);
        EXPECT_EQ(marked(pane), c.filter);
    }
}

TEST_F(OrdersFilter, ChoosingASetSwitchesToFromOrderSet)
{
    const CString spring = document->AddPreOrderSet(CString("Spring"));
    const CString autumn = document->AddPreOrderSet(CString("Autumn"));
    GetOptions().OrdersFilter = 3;
    D &pane = makePane();
    // The job was created in SetUp, before this bar existed, so the open event is raised by hand
    // to let the bar react to it.
    document->RaiseEvent(FileOpenEvent());
    EXPECT_EQ(entries(pane), QStringList({"[default]", "Spring", "Autumn"}));
    EXPECT_EQ(pane.GetSetIds(), (std::vector<CString>{CString(), spring, autumn}));
    EXPECT_EQ(marked(pane), 3);
    events.filters = 0;
    // The argument is a list position: entry 0 is the default set with an empty id, 1 is Spring
    // and 2 is Autumn. That the filter also becomes 2 is a coincidence of numbers, since filter 2
    // means "from order set" whichever entry is picked.
    choose(pane, 2);
    EXPECT_EQ(GetOptions().OrdersFilter, 2);
    EXPECT_EQ(GetOptions().OrdersFilterSet, autumn);
    EXPECT_EQ(events.filters, 1);
    EXPECT_EQ(marked(pane), 2) << "marked when the filter event came back";
    // The "From order set" button keeps the chosen set.
    click(pane, D::IDC_ONLINE);
    click(pane, D::IDC_FROM_SET);
    EXPECT_EQ(GetOptions().OrdersFilterSet, autumn);
}

TEST_F(OrdersFilter, SetsChangedElsewhereRefillTheList)
{
    const CString spring = document->AddPreOrderSet(CString("Spring"));
    const CString autumn = document->AddPreOrderSet(CString("Autumn"));
    GetOptions().OrdersFilter = 2;
    GetOptions().OrdersFilterSet = autumn;
    D &pane = makePane();
    document->RaiseEvent(FileOpenEvent());
    EXPECT_EQ(selectedEntry(pane), 2);

    // A rename keeps the same set selected, applying it once more (filter 2).
    events.filters = 0;
    document->RenamePreOrderSet(autumn, CString("Fall"));
    EXPECT_EQ(entries(pane), QStringList({"[default]", "Spring", "Fall"}));
    EXPECT_EQ(selectedEntry(pane), 2);
    EXPECT_EQ(GetOptions().OrdersFilterSet, autumn);
    EXPECT_EQ(events.filters, 1);

    // Deleting the selected set: the default set stands in, announced once.
    events.filters = 0;
    document->DeletePreOrderSet(autumn);
    EXPECT_EQ(entries(pane), QStringList({"[default]", "Spring"}));
    EXPECT_EQ(selectedEntry(pane), 0);
    EXPECT_EQ(GetOptions().OrdersFilterSet, CString());
    // Losing the set does not switch the filter off: filter 2 stays, now with the empty id of the
    // default set.
    EXPECT_EQ(GetOptions().OrdersFilter, 2);
    EXPECT_EQ(events.filters, 1);
    (void)spring;
}

TEST_F(OrdersFilter, AnInactiveBarRefillsWhenActivated)
{
    D &pane = makePane(false);
    EXPECT_TRUE(pane.IsStale()) << "never filled";
    // One activation fills the list, and going inactive again does not make it stale by itself;
    // that takes a change of the sets.
    pane.SetActive(true);
    pane.SetActive(false);
    EXPECT_FALSE(pane.IsStale());
    document->AddPreOrderSet(CString("Spring"));
    EXPECT_TRUE(pane.IsStale());
    // While inactive the bar just notes that it is out of date. The list keeps its old content,
    // without Spring, until the next activation.
    EXPECT_EQ(entries(pane), QStringList({"[default]"}));
    pane.SetActive(true);
    EXPECT_FALSE(pane.IsStale());
    EXPECT_EQ(entries(pane), QStringList({"[default]", "Spring"}));
}

TEST_F(OrdersFilter, AJobWithoutSetsListsOnlyTheDefault)
{
    GetOptions().OrdersFilter = 0;
    GetOptions().OrdersFilterSet = CString("gone");
    D &pane = makePane();
    document->RaiseEvent(FileNewEvent());
    EXPECT_EQ(entries(pane), QStringList({"[default]"}));
    EXPECT_EQ(GetOptions().OrdersFilterSet, CString()) << "a set of another job is forgotten";
    // Picking the default entry counts as a choice too: the filter moves from 0 to 2 although the
    // set id stays empty.
    choose(pane, 0);
    EXPECT_EQ(GetOptions().OrdersFilter, 2);
    EXPECT_EQ(GetOptions().OrdersFilterSet, CString());
}

// A job file store whose jobs have no pre-orders.
class NoPreOrdersStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    bool SupportsPreOrders() override { return false; }
};

TEST_F(OrdersFilter, AJobWithoutPreOrdersDropsThePreOrderFilters)
{
    // Registering returns the entry it replaces. It is put back as soon as `other` exists, so an
    // assertion failing further down cannot leave the store without pre-orders registered for
    // later tests.
    const CTheDocument::StoreKind old = CTheDocument::RegisterStoreKind(
        2, {[](CTheDocument *owner) { return std::make_unique<NoPreOrdersStore>(owner); }, {}});
    CTheDocument other(2);
    CTheDocument::RegisterStoreKind(2, old);
    FilterEvents otherEvents;
    other.Attach(&otherEvents);
    for (int filter : {1, 2, 3}) {
        SCOPED_TRACE(filter);
        GetOptions().OrdersFilter = filter;
        // The bar is made before the job, so that it sees the events of CreateJob and does the
        // reset in answer to them. Clearing the counter in between leaves just those reactions in
        // the count.
        D &pane = makePane(true, &other);
        otherEvents.filters = 0;
        ASSERT_TRUE(other.CreateJob(path(filter == 3   ? "three.gqv"
                                         : filter == 1 ? "one.gqv"
                                                       : "two.gqv"),
                                    0, {}, false));
        // Filters 1 and 2 need pre-orders and fall back to 0; online orders do not, so filter 3
        // survives.
        EXPECT_EQ(GetOptions().OrdersFilter, filter == 3 ? 3 : 0);
        // Filter 2 is applied by the refill of the set list first, then dropped.
        const int raised[] = {0, 1, 2, 0};
        // The array is indexed by the filter the pass began with: 1 raises one event for the drop,
        // 2 raises two, and 3 raises none. Element 0 is a filler, as no pass starts with filter 0.
        EXPECT_EQ(otherEvents.filters, raised[filter]);
        EXPECT_EQ(marked(pane), GetOptions().OrdersFilter);
        for (UINT id : {D::IDC_PAPER, D::IDC_FROM_SET, D::IDC_SETS})
            EXPECT_FALSE(pane.GetDlgItem(id)->isEnabled()) << id;
        EXPECT_TRUE(pane.GetDlgItem(D::IDC_ONLINE)->isEnabled());
        // The document is used again in the next pass, which creates a job under another file
        // name.
        other.CloseJob();
    }
}

TEST_F(OrdersFilter, EnablingFollowsTheBarAndPreOrderSupport)
{
    D &pane = makePane();
    pane.EnableWindow(false);
    for (UINT id : {D::IDC_ALL, D::IDC_PAPER, D::IDC_SETS, D::IDC_DATE, D::IDC_SHOW_COMPLETED})
        EXPECT_FALSE(pane.GetDlgItem(id)->isEnabled()) << id;
    // The fixture's job supports pre-orders, so enabling the bar brings the pre-order controls
    // back as well; for a job without them they would stay grey.
    pane.EnableWindow(true);
    for (UINT id : {D::IDC_ALL, D::IDC_PAPER, D::IDC_FROM_SET, D::IDC_SETS, D::IDC_ONLINE, D::IDC_DATE})
        EXPECT_TRUE(pane.GetDlgItem(id)->isEnabled()) << id;
}

TEST_F(OrdersFilter, EnterAndEscapeLeaveTheBarShown)
{
    D &pane = makePane();
    // These are the keys that usually dismiss a dialog. The bar is part of a frame and has to stay
    // visible, even with the focus on one of its buttons.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(key);
        pane.GetDlgItem(D::IDC_ALL)->setFocus();
        QTest::keyClick(pane.GetDlgItem(D::IDC_ALL), key);
        EXPECT_TRUE(pane.isVisible());
    }
}

// A frame that takes F2 before the windows inside it see it.
class KeyFrame : public ui::Wnd {
public:
    bool PreTranslateMessage(const ui::Msg &msg) override
    {
        // VK_F1 + 1 is F2, as the function keys have consecutive codes. Returning true ends the
        // handling of the key; other messages return false and go on to the bar.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_F1 + 1) {
            ++taken;
            return true;
        }
        return false;
    }
    int taken = 0;
};

TEST_F(OrdersFilter, KeysGoToTheFramesAroundTheBarFirst)
{
    KeyFrame frame;
    // The bar is allocated with new and parented to the frame, which deletes it; the frame
    // therefore has to outlive each use of `pane` in this test.
    auto *pane = new D(document.get());
    ASSERT_TRUE(pane->Create(&frame));
    frame.show();
    events.filters = 0;
    QTest::keyClick(pane->GetDlgItem(D::IDC_ALL), Qt::Key_F2);
    EXPECT_EQ(frame.taken, 1);
    // Escape is not claimed by the frame, so the count stays at 1 and the key reaches the bar,
    // which must not close on it.
    QTest::keyClick(pane->GetDlgItem(D::IDC_ALL), Qt::Key_Escape);
    EXPECT_EQ(frame.taken, 1);
    EXPECT_TRUE(pane->isVisible());
}

TEST_F(OrdersFilter, TheLineSpansTheBar)
{
    D &pane = makePane();
    QWidget *line = pane.GetDlgItem(D::IDC_LINE);
    // Position and height are noted at the first width of 800. After the resize to 640 the line
    // must start at x = 0 and be 640 wide, with both noted values unchanged.
    const int top = line->y(), height = line->height();
    pane.resize(640, pane.height());
    EXPECT_EQ(line->geometry(), QRect(0, top, 640, height));
}

} // namespace
