// The dialog bar: the form in a dock (left only, floating only) or a band, its controls at their
// template places, commands through its own map then the owner's route (which may come back to
// the bar without looping), and the idle update that disables unhandled push buttons only.
#include "platform/ui/dialogs/dialogbar.h"

#include "platform/ui/window/cmdrouter.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "tests/platform/ui/uitest.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using namespace uitest;
using K = ui::ControlKind;

constexpr UINT kOwnButton = 501;   // the bar's own map takes it
constexpr UINT kFrameButton = 502; // the frame's map takes it
constexpr UINT kNobodyButton = 503;
constexpr UINT kCheck = 504;
constexpr UINT kEdit = 505;
constexpr UINT kPlainCheck = 506;

const ui::DialogTemplate &BarTemplate()
{
    static const ui::DialogTemplate tpl{
        700,
        CString(),
        120,
        90,
        CString("MS Shell Dlg 2"),
        8,
        true,
        false,
        {
            {kOwnButton, K::PushButton, CString("Own"), 4, 4, 50, 14, WS_TABSTOP},
            {kFrameButton, K::PushButton, CString("Frame"), 60, 4, 50, 14, WS_TABSTOP},
            {kNobodyButton, K::PushButton, CString("Nobody"), 4, 22, 50, 14, WS_TABSTOP},
            {kCheck, K::CheckBox, CString("Checked"), 4, 40, 80, 10, WS_TABSTOP},
            {kPlainCheck, K::CheckBox, CString("Plain"), 4, 54, 80, 10, WS_TABSTOP},
            {kEdit, K::Edit, CString(), 4, 68, 80, 12, WS_TABSTOP | WS_BORDER},
        }};
    return tpl;
}

class Bar : public ui::DialogBar {
public:
    explicit Bar(std::vector<UINT> &log) : ui::DialogBar(BarTemplate())
    {
        OnCommand(kOwnButton, [&log] { log.push_back(kOwnButton); });
        OnUpdate(kCheck, [](ui::CmdUI &cmd) { cmd.SetCheck(1); });
    }
    bool initResult = true;

protected:
    bool OnInitDialog() override { return initResult; }
};

// A frame whose route asks the bar first, as the frames with tools bars do.
class Frame : public ui::FrameWnd {
public:
    Frame()
    {
        OnCommand(kFrameButton, [this] { log.push_back(kFrameButton); });
        OnUpdate(kEdit, [](ui::CmdUI &cmd) { cmd.Enable(false); });
    }
    bool OnCmdMsg(UINT id, ui::CmdCall &call) override
    {
        ++routes;
        if (bar && bar->OnCmdMsg(id, call))
            return true;
        return ui::FrameWnd::OnCmdMsg(id, call);
    }
    using ui::CmdTarget::OnCmdMsg;
    std::vector<UINT> log;
    Bar *bar = nullptr;
    int routes = 0;
};

class DialogBarTest : public ::testing::Test {
protected:
    AppReady ready;
    std::unique_ptr<Frame> frame = std::make_unique<Frame>();

    Bar *docked(Qt::DockWidgetAreas allowed)
    {
        auto *bar = new Bar(frame->log);
        EXPECT_TRUE(bar->CreateDocked(frame.get(), 817, CString("Tools"), allowed));
        frame->bar = bar;
        return bar;
    }
};

TEST_F(DialogBarTest, DockedLeftOnlyHoldsTheTemplateForm)
{
    Bar *bar = docked(Qt::LeftDockWidgetArea);
    QDockWidget *dock = bar->GetDock();
    ASSERT_TRUE(dock);
    EXPECT_EQ(bar->GetBand(), nullptr);
    EXPECT_EQ(dock->objectName(), "817");
    EXPECT_EQ(dock->windowTitle(), "Tools");
    EXPECT_EQ(dock->widget(), bar);
    EXPECT_EQ(dock->allowedAreas(), Qt::LeftDockWidgetArea);
    EXPECT_EQ(frame->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(dock->isFloating());
    EXPECT_FALSE(dock->features() & QDockWidget::DockWidgetClosable);
    EXPECT_EQ(bar->GetDlgCtrlID(), 817u);
    const ui::DialogUnits &units = ui::DialogUnits::Standard();
    EXPECT_EQ(bar->size(), QSize(units.X(120), units.Y(90)));
    EXPECT_EQ(bar->GetDlgItem(kFrameButton)->geometry(), units.Map(60, 4, 50, 14).toQRect());
}

TEST_F(DialogBarTest, NoAllowedAreaFloats)
{
    Bar *bar = docked(Qt::NoDockWidgetArea);
    ASSERT_TRUE(bar->GetDock());
    EXPECT_TRUE(bar->GetDock()->isFloating());
    EXPECT_EQ(bar->GetDock()->allowedAreas(), Qt::NoDockWidgetArea);
}

TEST_F(DialogBarTest, BandSitsInTheTopArea)
{
    auto *bar = new Bar(frame->log);
    ASSERT_TRUE(bar->CreateBand(frame.get(), 101, CString("Band")));
    QToolBar *band = bar->GetBand();
    ASSERT_TRUE(band);
    EXPECT_EQ(bar->GetDock(), nullptr);
    EXPECT_EQ(frame->toolBarArea(band), Qt::TopToolBarArea);
    EXPECT_EQ(band->objectName(), "101");
    EXPECT_EQ(bar->parentWidget(), band);
}

TEST_F(DialogBarTest, FailedInitDialogFailsCreation)
{
    auto *bar = new Bar(frame->log);
    bar->initResult = false;
    EXPECT_FALSE(bar->CreateDocked(frame.get(), 817, CString("Tools"), Qt::LeftDockWidgetArea));
    EXPECT_EQ(bar->GetDock(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame->findChildren<QDockWidget *>().isEmpty());
}

TEST_F(DialogBarTest, ClicksGoToTheBarThenTheOwnerWithoutLooping)
{
    Bar *bar = docked(Qt::LeftDockWidgetArea);
    frame->show();
    struct Case {
        const char *what;
        UINT button;
        std::vector<UINT> log;
        int routes; // passes through the frame's route
    };
    const Case cases[] = {
        {"the bar's own", kOwnButton, {kOwnButton}, 0},
        {"the frame's", kFrameButton, {kFrameButton}, 1},
        // The frame's route asks the bar again, which answers from its own map only.
        {"nobody's", kNobodyButton, {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        frame->log.clear();
        frame->routes = 0;
        QTest::mouseClick(bar->GetDlgItem(c.button), Qt::LeftButton);
        EXPECT_EQ(frame->log, c.log);
        EXPECT_EQ(frame->routes, c.routes);
    }
}

TEST_F(DialogBarTest, RequestsAlongTheFrameRouteStayInTheBar)
{
    Bar *bar = docked(Qt::LeftDockWidgetArea);
    // An update of a bar control nobody handles passes the frame's route once, not twice.
    ui::CmdUI state(kNobodyButton);
    ui::CmdCall update{ui::CN_UPDATE_COMMAND_UI, &state};
    EXPECT_FALSE(frame->OnCmdMsg(kNobodyButton, update));
    EXPECT_EQ(frame->routes, 1);
    // A command that is none of the bar's controls is not sent to the owner.
    frame->routes = 0;
    EXPECT_FALSE(bar->OnCmdMsg(kFrameButton + 100));
    EXPECT_EQ(frame->routes, 0);
    // Nor is a query.
    EXPECT_FALSE(ui::HasCommandHandler(*bar, kFrameButton));
    EXPECT_TRUE(ui::HasCommandHandler(*frame, kFrameButton));
}

TEST_F(DialogBarTest, OwnerReplacesTheFrameRoute)
{
    Bar *bar = docked(Qt::LeftDockWidgetArea);
    Frame other;
    bar->SetOwner(&other);
    frame->show();
    QTest::mouseClick(bar->GetDlgItem(kFrameButton), Qt::LeftButton);
    EXPECT_TRUE(frame->log.empty());
    EXPECT_EQ(other.log, std::vector<UINT>{kFrameButton});
}

TEST_F(DialogBarTest, IdleUpdateDisablesOnlyUnhandledPushButtons)
{
    Bar *bar = docked(Qt::LeftDockWidgetArea);
    bar->UpdateDialogControls(*frame);
    struct Case {
        UINT id;
        bool enabled;
    };
    const Case cases[] = {
        {kOwnButton, true},                     // the bar has a handler
        {kFrameButton, true},                   // the frame has one
        {kNobodyButton, false},                 // auto-disabled
        {kCheck, true},                         // check boxes are never auto-disabled
        {kPlainCheck, true},    {kEdit, false}, // the frame's update handler disables it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(bar->GetDlgItem(c.id)->isEnabled(), c.enabled);
    }
    EXPECT_TRUE(static_cast<QCheckBox *>(bar->GetDlgItem(kCheck))->isChecked());
    EXPECT_FALSE(static_cast<QCheckBox *>(bar->GetDlgItem(kPlainCheck))->isChecked());
}

} // namespace
