/*
 * Checks how a command target picks a handler for a command, a control notification or an update
 * request, and what it then answers. Target registers its handlers in its constructor, and several
 * of them write to one log, so a case can compare the answer of OnCmdMsg with what really ran.
 * Update requests go through OnCmdMsg too, with a CmdUI attached to the call.
 */
#include "platform/ui/window/cmdtarget.h"

#include "tests/platform/ui/uitest.h"

#include <QAction>
#include <gtest/gtest.h>
#include <vector>

namespace {

class Target : public ui::CmdTarget {
public:
    Target()
    {
        OnCommand(100, [this] { log.push_back(100); });
        OnCommandRange(200, 209, [this](UINT id) { log.push_back(int(id)); });
        // The handler's own answer decides: while takes300 is false, OnCmdMsg(300) answers false
        // although a handler is registered.
        OnCommandEx(300, [this](UINT) { return takes300; });
        OnUpdate(100, [](ui::CmdUI &cmd) { cmd.Enable(false); });
        OnUpdate(101, [](ui::CmdUI &cmd) { cmd.ContinueRouting(); });
        OnUpdateRange(200, 209, [](ui::CmdUI &cmd) { cmd.SetCheck(cmd.m_nID == 203 ? 1 : 0); });
        // Logged negated, so an edit change of control 12 can't pass for a command with id 12.
        OnEnChange(12, [this] { log.push_back(-12); });
    }
    std::vector<int> log;
    bool takes300 = false;
};

TEST(CmdTarget, CommandsRangesAndNotifications)
{
    Target target;
    struct Case {
        const char *what;
        UINT id;
        int code;
        bool handled;
        std::vector<int> log;
    };
    const Case cases[] = {
        {"command", 100, ui::CN_COMMAND, true, {100}},
        {"range", 205, ui::CN_COMMAND, true, {205}},
        {"extended, not mine", 300, ui::CN_COMMAND, false, {}},
        {"no handler", 400, ui::CN_COMMAND, false, {}},
        {"edit change", 12, ui::EN_CHANGE, true, {-12}},
        {"another code of that control", 12, ui::BN_CLICKED, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        target.log.clear();
        EXPECT_EQ(target.OnCmdMsg(c.id, c.code), c.handled);
        EXPECT_EQ(target.log, c.log);
    }
    target.takes300 = true;
    EXPECT_TRUE(target.OnCmdMsg(300));
    EXPECT_TRUE(target.HasCommandHandler(205));
    EXPECT_FALSE(target.HasCommandHandler(101)) << "an update handler is no command handler";
}

TEST(CmdTarget, UpdatesReachTheActionAndMayContinueRouting)
{
    uitest::App();
    Target target;
    QAction action("Item");
    ui::CmdUI disable(100, &action);
    ui::CmdCall call{ui::CN_UPDATE_COMMAND_UI, &disable};
    EXPECT_TRUE(target.OnCmdMsg(100, call));
    EXPECT_TRUE(disable.handled);
    EXPECT_FALSE(action.isEnabled());

    ui::CmdUI pass(101);
    // The call object is reused, so ui must point at the new CmdUI before the next OnCmdMsg.
    call.ui = &pass;
    EXPECT_FALSE(target.OnCmdMsg(101, call)) << "ContinueRouting passes the request on";

    ui::CmdUI check(203, &action);
    call.ui = &check;
    EXPECT_TRUE(target.OnCmdMsg(203, call));
    EXPECT_TRUE(action.isChecked());
    EXPECT_EQ(check.check, 1);
}

} // namespace
