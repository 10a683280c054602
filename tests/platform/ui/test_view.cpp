/*
 * Checks the route a command takes through ui::View: the view's own handlers first, then those of
 * the document given to its constructor. Both test classes write to the document's log, so the log
 * shows who handled a command. Update requests are sent along the same route, and a view without a
 * document is checked as well.
 */
#include "platform/ui/window/view.h"

#include "tests/platform/ui/uitest.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

class Document : public ui::CmdTarget {
public:
    Document()
    {
        OnCommand(1, [this] { log.push_back("document 1"); });
        OnCommand(2, [this] { log.push_back("document 2"); });
        OnUpdate(2, [](ui::CmdUI &cmd) { cmd.Enable(false); });
    }
    std::vector<std::string> log;
};

class TestView : public ui::View {
public:
    TestView(ui::CmdTarget *document, std::vector<std::string> &log) : ui::View(document)
    {
        OnCommand(1, [&log] { log.push_back("view 1"); });
        OnUpdate(3, [](ui::CmdUI &cmd) { cmd.ContinueRouting(); });
    }
};

TEST(View, RoutesToItsOwnMapThenTheDocument)
{
    uitest::App();
    Document document;
    TestView view(&document, document.log);
    struct Case {
        const char *what;
        UINT id;
        bool handled;
        std::vector<std::string> log;
    };
    // Command 1 has a handler in both classes, so a log with only "view 1" shows that the document
    // is not called once the view has handled it.
    const Case cases[] = {
        {"the view's own handler wins", 1, true, {"view 1"}},
        {"the document takes what the view lacks", 2, true, {"document 2"}},
        {"nobody", 9, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        document.log.clear();
        EXPECT_EQ(view.OnCmdMsg(c.id), c.handled);
        EXPECT_EQ(document.log, c.log);
    }
    // The view has no rule for 2, so the document's rule runs and disables the command. The call
    // still returns true, because a rule was found.
    ui::CmdUI update(2);
    ui::CmdCall call{ui::CN_UPDATE_COMMAND_UI, &update};
    EXPECT_TRUE(view.OnCmdMsg(2, call));
    EXPECT_FALSE(update.enabled) << "the document's update rule reaches the view's route";

    TestView alone(nullptr, document.log);
    EXPECT_FALSE(alone.OnCmdMsg(2)) << "without a document the route ends at the view";
}

} // namespace
