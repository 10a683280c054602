// The retouch page's window offscreen in the orders view: its children as created, the line between
// grid and strip placed by the stored weights, dragged and double-clicked with the mouse, kept in
// proportion on a resize, applied to the children only while the page is active, and the four keys
// of "Orders Frame\Retouch" read back by Python; the layout's rules against the independent reference.
#include "tests/orders/retouchtest.h"

#include "platform/settings/profile.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "tests/foundation/python.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <limits>

namespace {

using namespace retouchtest;

// The backslash nests the section: in the saved store Retouch is a key below Orders Frame, which
// is how the Python check in the dragging test walks to it.
const char16_t *const kSection = u"Orders Frame\\Retouch";

// Windows' MulDiv for the non-negative values of these tests: rounded half up.
int mulDiv(int a, int b, int c)
{
    // Adding c before dividing by 2c rounds a half up: mulDiv(1, 5, 2) gives (10 + 2) / 4 = 3 for
    // 2.5. The product is taken in 64 bits so that large weights do not overflow; c must be
    // positive.
    return int((2LL * a * b + c) / (2LL * c));
}

// Drives the page with synthetic mouse events and compares its layout and its children's geometry
// with positions worked out in dialog units.
class RetouchLayoutTest : public RetouchPage {
protected:
    // A resolution at which a horizontal dialog unit is not half a vertical one, so that mixing
    // them up shows.
    void SetUp() override
    {
        // Set before the base class makes the page, because the children get their creation sizes
        // in dialog units; the value returned is the one TearDown puts back.
        m_dpi = ui::SetLogicalDpi(kUnevenDpi);
        RetouchPage::SetUp();
    }
    void TearDown() override
    {
        RetouchPage::TearDown();
        ui::SetLogicalDpi(m_dpi);
    }

    int height() const { return page->GetClientRect().bottom; }
    // In page coordinates: 0 stands for a hidden grid and height() for a hidden strip, as
    // expectPlacedAt checks.
    int line() const { return page->GetLayout().GetLine(); }
    // A reference into the page's layout, so it follows each drag; a test that needs the values
    // after the page is gone must copy them first.
    const RetouchPaneSettings &settings() const { return page->GetLayout().GetSettings(); }
    QWidget &grid() const { return *page->GetGrid(); }
    QWidget &strip() const { return *page->GetStrip(); }

    void mouse(QEvent::Type type, int y)
    {
        const QPoint at(page->width() / 2, y);
        // Qt's convention: a move names no button of its own but reports the left one as held,
        // while a release names the left button and reports none held.
        QMouseEvent event(type, at, page->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(page, &event);
    }
    // The user drags the line from where it is to `to`; the splitter's notification is delivered.
    void drag(int to)
    {
        // With the strip hidden the line equals the height, one row below the page's last. At a
        // height of 420 the press therefore goes to row 419.
        const int from = std::min(line(), height() - 1);
        mouse(QEvent::MouseButtonPress, from);
        mouse(QEvent::MouseMove, to);
        mouse(QEvent::MouseButtonRelease, to);
        // The checks that follow a drag read the line and the settings at once, so a notification
        // still in the queue would leave them looking at the old state.
        QCoreApplication::sendPostedEvents(page);
    }
    void doubleClick()
    {
        const int at = std::min(line(), height() - 1);
        // Qt delivers a double click as press, release, double click, release. The first pair does
        // not move, so it must not count as a drag.
        mouse(QEvent::MouseButtonPress, at);
        mouse(QEvent::MouseButtonRelease, at);
        mouse(QEvent::MouseButtonDblClick, at);
        mouse(QEvent::MouseButtonRelease, at);
        QCoreApplication::sendPostedEvents(page);
    }
    // The grid above the line, the strip from 4 pixels below it down to the bottom, both as wide
    // as the page.
    void expectPlacedAt(int at)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on with its next
        // statement.
        ASSERT_EQ(line(), at);
        EXPECT_TRUE(page->updatesEnabled()) << "drawing on again after the move";
        EXPECT_EQ(grid().isHidden(), at <= 0);
        EXPECT_EQ(strip().isHidden(), at >= height());
        // Seven rows stay free for the divider, from at - 3 to at + 3. With the line at 210 in a
        // height of 420 the grid ends at row 206 and the strip starts at row 214, 206 rows high.
        if (!grid().isHidden())
            EXPECT_EQ(grid().geometry(), QRect(0, 0, page->width(), at - 3));
        if (!strip().isHidden())
            EXPECT_EQ(strip().geometry(), QRect(0, at + 4, page->width(), height() - at - 4));
    }

private:
    int m_dpi = 0;
};

TEST_F(RetouchLayoutTest, TheChildrenStartAtTheirCreationSizesWithTheDividerHidden)
{
    // Widths are horizontal units and heights vertical ones; at the uneven resolution a swap gives
    // different pixels.
    const int w = dux(100), h = duy(100);
    // No activation here: the first one would lay the children out by the weights and replace
    // these sizes.
    ASSERT_FALSE(page->IsActive());
    EXPECT_EQ(grid().geometry(), QRect(0, 0, w, h));
    QWidget *divider = ui::GetDlgItem(page, 3624);
    ASSERT_NE(divider, nullptr);
    EXPECT_TRUE(divider->isHidden());
    EXPECT_EQ(divider->geometry(), QRect(0, h, w, 7));
    EXPECT_EQ(strip().geometry(), QRect(0, h + 7, w, h));
    EXPECT_EQ(page->GetGrid()->GetDlgCtrlID(), 100u);
    EXPECT_EQ(page->GetStrip()->GetDlgCtrlID(), 101u);
    EXPECT_EQ(page->GetStrip()->GetPageSize(), 5);
    EXPECT_EQ(page->GetStrip()->GetRows(), 1);

    const CGridCtrl &g = *page->GetGrid();
    EXPECT_EQ(g.GetFixedRowCount(), 1);
    EXPECT_EQ(g.GetFixedColumnCount(), 1);
    EXPECT_EQ(g.GetRowHeight(0), duy(9));
    EXPECT_EQ(g.GetColumnWidth(0), dux(7.5));
    EXPECT_EQ(g.GetColumnWidth(1), dux(128));
    EXPECT_EQ(g.GetItemText(0, 1), CString("Order/Retouching"));
    EXPECT_EQ(g.GetItemText(0, 2), CString("Customer/Target"));
    EXPECT_FALSE(g.m_bFixedRowClicks) << "no sorting by the header";
    // 8 points at the screen's logical resolution, rounded as MulDiv rounds.
    EXPECT_EQ(-g.GetItemFont(0, 1).lfHeight, ui::MulDiv(8, ui::LogicalDpi(), 72));
}

TEST_F(RetouchLayoutTest, EqualWeightsPutTheLineAtHalfTheHeightWhateverTheHeight)
{
    activate();
    // The list is built before the first resize, so its first entry is the height the page was
    // created with.
    for (int h : {height(), 401, 250, 900}) {
        SCOPED_TRACE(h);
        page->resize(page->width(), h);
        // The extents are weights, not pixel heights, so a resize must leave them as they are.
        EXPECT_EQ(settings().extent1, dux(50));
        EXPECT_EQ(settings().extent2, dux(50));
        // Equal weights come to half the height with a half rounded up: 401 gives 201, 250 gives
        // 125.
        expectPlacedAt(mulDiv(dux(50), h, 2 * dux(50)));
    }
}

TEST_F(RetouchLayoutTest, DraggingNearAnEdgeHidesThatPaneAndTheFlagsAreSaved)
{
    activate();
    page->resize(page->width(), 420);
    const int h = height();
    // Below this height a drag neither hides nor shows a pane, and the rest of the test would mean
    // nothing.
    ASSERT_GE(h, dux(100));
    // Leaves the strip one pixel less than its minimum of 50 units, the first position that hides
    // it.
    drag(h - dux(50) + 1);
    EXPECT_FALSE(settings().visible2);
    expectPlacedAt(h);
    // A double click applies the stored flags again: the strip stays hidden.
    doubleClick();
    expectPlacedAt(h);
    // Up by 50 units shows it again.
    drag(h - dux(50));
    EXPECT_TRUE(settings().visible2);
    // A pixel of tolerance, because the line is worked out from rounded weights.
    EXPECT_NEAR(line(), h - dux(50), 1);
    expectPlacedAt(line());

    drag(dux(50) - 1);
    EXPECT_FALSE(settings().visible1);
    expectPlacedAt(0);
    drag(dux(50));
    EXPECT_TRUE(settings().visible1);
    // Hides the strip again while the grid stays shown, so that the two saved flags differ and a
    // mix-up of the keys would be noticed.
    drag(h - 2);
    ASSERT_FALSE(settings().visible2);
    // A copy, because settings() refers into the page that the next line takes down.
    const RetouchPaneSettings kept = settings();
    view->DestroyWindow();
    checkProfile(QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
keys = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
values = keys['Orders Frame']['keys']['Retouch']['values']
got = {name: (v['type'], v['data']) for name, v in values.items()}
assert got == {'Pane1Visible': ('REG_DWORD', 1), 'Pane1Height': ('REG_DWORD', %1),
               'Pane2Visible': ('REG_DWORD', 0), 'Pane2Height': ('REG_DWORD', %2)}, got
)")
                     .arg(kept.extent1)
                     .arg(kept.extent2));
    // Read back when the page is made again.
    view = makeView();
    activate();
    EXPECT_FALSE(settings().visible2);
    expectPlacedAt(height());
}

TEST_F(RetouchLayoutTest, ALowClientNeverHidesOrShowsAPane)
{
    activate();
    // One pixel short of the two minimums together, the greatest height at which the flags are
    // frozen.
    page->resize(page->width(), dux(100) - 1);
    const int h = height();
    drag(h - 2);
    EXPECT_TRUE(settings().visible2);
    EXPECT_TRUE(settings().visible1);
    drag(1);
    EXPECT_TRUE(settings().visible1);
    // The strip can only be hidden in a higher client, so the page grows for that drag and then
    // shrinks again with the flag already cleared.
    page->resize(page->width(), 420);
    drag(height() - 2);
    ASSERT_FALSE(settings().visible2);
    page->resize(page->width(), dux(100) - 1);
    drag(dux(10));
    EXPECT_FALSE(settings().visible2) << "not shown again either";
    expectPlacedAt(height());
}

TEST_F(RetouchLayoutTest, AResizeKeepsTheProportionAndTheStripReachesTheBottom)
{
    activate();
    page->resize(page->width(), 360);
    drag(120);
    const int dragged = line();
    ASSERT_NEAR(dragged, 120, 1);
    for (int h : {720, 540, 361}) {
        SCOPED_TRACE(h);
        page->resize(page->width() + 10, h);
        // Measured from the dragged line at 360, not from the previous step, so that rounding
        // errors adding up would show. A line at 120 is expected at 240, 180 and 120.
        EXPECT_NEAR(line(), mulDiv(dragged, h, 360), 1);
        expectPlacedAt(line());
    }
}

TEST_F(RetouchLayoutTest, AResizeWhileAnotherPageIsActiveMovesNothingUntilActivation)
{
    activate();
    // Another tab shown (the page hidden), or the view itself put out of use (the page still shown).
    const struct Case {
        const char *what;
        std::function<void()> away, back;
    } cases[] = {{"another tab", [this] { view->SelectPage(1); }, [this] { view->SelectPage(2); }},
                 {"the view inactive", [this] { view->SetActive(false); }, [this] { view->SetActive(true); }}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, since coming back in the case before has moved the children.
        const QRect gridBefore = grid().geometry(), stripBefore = strip().geometry();
        c.away();
        ASSERT_FALSE(page->IsActive());
        view->resize(view->width() + 60, view->height() + 70);
        // Delivers pending events first, so that a move merely put off would be caught here.
        QCoreApplication::processEvents();
        EXPECT_EQ(grid().geometry(), gridBefore);
        EXPECT_EQ(strip().geometry(), stripBefore);
        c.back();
        ASSERT_TRUE(page->IsActive());
        expectPlacedAt(mulDiv(dux(50), height(), 2 * dux(50)));
        // Shows that the resize did change the layout; without it the checks for unmoved children
        // could pass on a resize without effect.
        EXPECT_NE(strip().geometry(), stripBefore);
    }
}

TEST_F(RetouchLayoutTest, DamagedWeightsStillPlaceTheLineInsideTheClient)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    // Weights of 0 and 0, -1 and 1, or 5 and -5 sum to zero, which cannot serve as a divisor, and
    // two of kMax exceed an int when added.
    const struct {
        int visible1, visible2, e1, e2;
    } cases[] = {{1, 1, 0, 0}, {1, 1, -40, -40}, {1, 0, -1, 1}, {1, 1, kMax, kMax}, {0, 1, kMax, 7}, {0, 0, 5, -5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.visible1 << c.visible2 << " " << c.e1 << " " << c.e2);
        view->DestroyWindow(); // writes the settings it holds
        // Written after the old window is destroyed, which would otherwise store its own values
        // over these, and before the new view reads them.
        WriteProfileInt(kSection, u"Pane1Visible", c.visible1);
        WriteProfileInt(kSection, u"Pane2Visible", c.visible2);
        WriteProfileInt(kSection, u"Pane1Height", c.e1);
        WriteProfileInt(kSection, u"Pane2Height", c.e2);
        view = makeView();
        activate();
        EXPECT_GE(line(), 0);
        EXPECT_LE(line(), height());
        drag(height() / 2);
        EXPECT_GE(line(), 0);
        EXPECT_LE(line(), height());
        expectPlacedAt(line());
    }
}

TEST_F(RetouchLayoutTest, ThePagesRulesAgreeWithTheReference)
{
    // The page's layout as created: reference height, divider centre, minimum and both minimums.
    const int h = duy(100);
    // The reference height is grid, divider and strip as created, h + 7 + h; the centre h + 3 is
    // the middle row of the seven that start at h.
    const QJsonObject geometry{{"reference", 2 * h + 7}, {"centre", h + 3}, {"min", dux(50)}, {"both", dux(100)}};
    RetouchLayout &layout = page->GetLayout();
    QJsonArray cases;
    std::vector<QJsonObject> ours;
    const std::pair<int, int> weights[] = {{dux(50), dux(50)}, {40, 400}, {2 * h + 7, 0}, {0, 0}};
    for (const auto &[e1, e2] : weights)
        for (int flags = 0; flags < 4; ++flags)
            for (int client : {dux(100) - 1, dux(100), 3 * h, 700}) {
                page->resize(page->width(), client);
                RetouchPaneSettings start;
                start.visible1 = flags & 1;
                start.visible2 = flags & 2;
                start.extent1 = e1;
                start.extent2 = e2;
                const QJsonObject s{{"v1", start.visible1}, {"v2", start.visible2}, {"e1", e1}, {"e2", e2}};
                const QJsonObject base{{"settings", s}, {"geometry", geometry}, {"lo", 0}, {"hi", client}};
                int position = 0;
                const bool used = layout.GetTopPaneHeight(start, position);
                QJsonObject split = base;
                split["kind"] = "split";
                cases.append(split);
                // Records the settings as they were passed in, beside the position and the answer;
                // the reference has to return the same three.
                ours.push_back({{"settings", s}, {"position", position}, {"answer", used}});
            }
    QFile script(QStringLiteral(TEST_SOURCE_DIR "/panesplit_reference.py"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QJsonArray expected = RunPythonJson(QString::fromUtf8(script.readAll()), QJsonDocument(cases)).array();
    // Checked before the loop, which pairs the answers with the cases by index.
    ASSERT_EQ(expected.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ours[i], expected[i].toObject())
            << QJsonDocument(cases[i].toObject()).toJson(QJsonDocument::Compact).toStdString();

    // Drags clamped through the page, one after another, against the same reference.
    page->resize(page->width(), 3 * h);
    QJsonArray clamps;
    std::vector<QJsonObject> clamped;
    auto toJson = [](const RetouchPaneSettings &x) {
        return QJsonObject{{"v1", x.visible1}, {"v2", x.visible2}, {"e1", x.extent1}, {"e2", x.extent2}};
    };
    // The order matters: each clamp starts from the settings the one before left. The values step
    // over both limits by one pixel, go beyond both ends of the client and finish back inside it.
    for (int drag : {-5, dux(50) - 1, dux(50), 150, 3 * h - dux(50), 3 * h - dux(50) + 1, 3 * h + 9, 100}) {
        // The settings are noted before the call and again after it, because ClampTopPane may
        // change them along with the position.
        clamps.append(QJsonObject{{"settings", toJson(settings())},
                                  {"geometry", geometry},
                                  {"lo", 0},
                                  {"hi", 3 * h},
                                  {"kind", "clamp"},
                                  {"position", drag}});
        int position = drag;
        const bool moved = layout.ClampTopPane(position);
        clamped.push_back({{"settings", toJson(settings())}, {"position", position}, {"answer", moved}});
    }
    // The first run read the script to its end; without going back, this readAll would return
    // nothing.
    script.seek(0);
    const QJsonArray want = RunPythonJson(QString::fromUtf8(script.readAll()), QJsonDocument(clamps)).array();
    ASSERT_EQ(want.size(), clamps.size());
    for (qsizetype i = 0; i < clamps.size(); ++i)
        EXPECT_EQ(clamped[size_t(i)], want[i].toObject()) << i;
}

} // namespace
