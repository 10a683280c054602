/*
 * Tests the way a command travels from a menu item or a shortcut key to the handler that runs it.
 * Route objects play the part of the objects a command passes through and note the ids they ran,
 * so a test can compare that list with what the router or menu answered. The router is driven
 * directly first, then the plain item tables are edited without widgets, and at the end
 * accelerators and real menus run on the same kind of route. Tests that make widgets call
 * uitest::App() before the first one.
 */
#include "platform/ui/strings.h"
#include "platform/ui/window/cmdrouter.h"
#include "platform/ui/window/menus.h"

#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QAction>
#include <QHelpEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

class Route : public ui::CmdTarget {
public:
    // The next route is borrowed, not owned, so it must outlive this one. Null ends the chain.
    explicit Route(Route *next = nullptr) : m_next(next)
    {
        OnCommand(1, [this] { runs.push_back(1); });
        OnCommand(2, [this] { runs.push_back(2); });
        // The flag is read each time the update runs, so a test can enable command 2 later without
        // a new route.
        OnUpdate(2, [this](ui::CmdUI &ui) { ui.Enable(twoEnabled); });
        OnUpdate(3, [](ui::CmdUI &ui) { ui.Enable(true); }); // enabled, yet nobody runs it
    }
    bool OnCmdMsg(UINT id, ui::CmdCall &call) override
    {
        // Its own handlers come first and the next route is asked only if they refuse. With head
        // before tail, id 1 stops in head although tail handles it as well, while id 4 falls
        // through to tail.
        return ui::CmdTarget::OnCmdMsg(id, call) || (m_next && m_next->OnCmdMsg(id, call));
    }
    std::vector<int> runs;
    bool twoEnabled = false;

private:
    Route *m_next;
};

class Tail : public Route {
public:
    Tail()
    {
        OnCommand(4, [this] { runs.push_back(4); });
        // The exception must not leave ExecuteCommand: the test expects it to end as one box with
        // this text.
        OnCommand(5, [] { throw std::runtime_error("broken handler"); });
    }
};

TEST(CommandRouter, UpdateFirstThenRunAlongTheRoute)
{
    uitest::App();
    uitest::ScriptedPrompter prompter;
    // The tail is declared first because head keeps a pointer to it, and locals are destroyed in
    // reverse order.
    Tail tail;
    Route head(&tail);
    struct Case {
        const char *what;
        UINT id;
        bool enabled;
        bool ran;
    };
    // All cases share the same two routes, so the lists of runs checked after the loop are the sum
    // of every case.
    const Case cases[] = {
        {"own handler, no update: enabled by its handler", 1, true, true},
        {"update disables: not run", 2, false, false},
        {"later on the route", 4, true, true},
        {"nobody handles: auto-disabled", 9, false, false},
        {"update enables but nobody runs it", 3, true, false},
        {"a throwing handler is reported and counts as run", 5, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ui::CmdUI state(c.id);
        ui::UpdateCommand(head, state);
        EXPECT_EQ(state.enabled, c.enabled);
        EXPECT_EQ(ui::ExecuteCommand(head, c.id), c.ran);
    }
    // Id 1 ran once, in head alone. Id 2 is missing since its update disabled it, which shows that
    // ExecuteCommand asks for the update before it runs anything.
    EXPECT_EQ(head.runs, std::vector<int>({1}));
    EXPECT_EQ(tail.runs, std::vector<int>({4}));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text.qstring(), QStringLiteral("broken handler"));
    // Only head's flag changes. Tail's stays false, yet the command runs, because head answers the
    // update first.
    head.twoEnabled = true;
    EXPECT_TRUE(ui::ExecuteCommand(head, 2));
    EXPECT_TRUE(ui::HasCommandHandler(head, 4));
    // An update handler alone does not count as a handler, although it enabled command 3 above.
    EXPECT_FALSE(ui::HasCommandHandler(head, 3));
}

TEST(MenuTables, RemoveAndTidy)
{
    using namespace ui;
    struct Case {
        const char *what;
        MenuItems items;
        std::vector<UINT> removed;
        QStringList shape; // "-" separator, "[title]" popup (its own shape follows), else the id
    };
    // Flattens a table into a list that can be compared in one step. A popup P holding item 5
    // becomes "[P]", "5", "[/]", so nesting shows as well as order.
    auto shape = [](const MenuItems &items) {
        QStringList out;
        // A std::function is needed here because the lambda calls itself through its own name.
        std::function<void(const MenuItems &)> walk = [&](const MenuItems &list) {
            for (const MenuItem &item : list) {
                if (item.isPopup) {
                    out << QStringLiteral("[") + item.text.qstring() + QStringLiteral("]");
                    walk(item.popup);
                    out << QStringLiteral("[/]");
                } else {
                    out << (item.IsSeparator() ? QStringLiteral("-") : QString::number(item.id));
                }
            }
        };
        walk(items);
        return out;
    };
    const Case cases[] = {
        {"two separators keep one",
         {Item(1, "a"), Separator(), Item(2, "b"), Separator(), Item(3, "c")},
         {2},
         {"1", "-", "3"}},
        {"an emptied popup goes, with the double separator it leaves",
         {Item(1, "a"), Separator(), Popup("P", {Item(2, "b")}), Separator(), Item(3, "c")},
         {2},
         {"1", "-", "3"}},
        {"nested popups empty from the inside out",
         {Popup("Outer", {Popup("Inner", {Item(7, "x")})}), Item(8, "y")},
         {7},
         {"8"}},
        {"a command in a popup, any depth",
         {Popup("P", {Item(5, "e"), Popup("Q", {Item(6, "f"), Item(5, "e")})})},
         {5},
         {"[P]", "[Q]", "6", "[/]", "[/]"}},
        {"nothing to remove changes nothing",
         {Item(1, "a"), Separator(), Separator(), Item(2, "b")},
         {},
         {"1", "-", "-", "2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MenuItems items = c.items;
        bool any = false;
        // The |= keeps calling RemoveCommand for later ids even when an earlier one was found.
        for (UINT id : c.removed)
            any |= RemoveCommand(items, id);
        EXPECT_EQ(any, !c.removed.empty());
        // Tidying runs only after a removal. That is why the last case keeps its two neighbouring
        // separators.
        if (any)
            TidyMenu(items);
        EXPECT_EQ(shape(items), c.shape);
    }
}

TEST(Accelerators, FirstEntryOfAKeyWinsAndDisabledCommandsDoNothing)
{
    uitest::App();
    Route route;
    QMainWindow window;
    window.show();
    // Qt matches shortcuts against the active window, so the key clicks would find no accelerator
    // without this.
    QApplication::setActiveWindow(&window);
    ui::AcceleratorSet set(
        {{QKeySequence(Qt::Key_F2), 1}, {QKeySequence(Qt::Key_F2), 4}, {QKeySequence(Qt::Key_F3), 2}}, &window,
        [&](UINT id) { ui::ExecuteCommand(route, id); });
    // Three entries leave two keys: the second F2 entry, for command 4, is dropped in favour of
    // command 1.
    ASSERT_EQ(set.Keys().size(), 2u);
    QTest::keyClick(&window, Qt::Key_F2);
    QTest::keyClick(&window, Qt::Key_F3); // command 2 is disabled
    EXPECT_EQ(route.runs, std::vector<int>({1}));
    set.SetEnabled(false);
    QTest::keyClick(&window, Qt::Key_F2);
    EXPECT_EQ(route.runs, std::vector<int>({1}));
}

TEST(Menus, BuiltPopupUpdatesItsItemsAndRunsThem)
{
    uitest::App();
    Route route;
    QMenuBar bar;
    QMenu *menu = ui::AppendPopup(
        bar, "&Edit", {ui::Item(1, "&One\tCtrl+1"), ui::Separator(), ui::Item(2, "&Two"), ui::Item(9, "&Nine")},
        ui::RouteOf(route));
    // Emitted by hand so that the items get their update without the menu being opened.
    emit menu->aboutToShow();
    const QList<QAction *> actions = menu->actions();
    // The separator is an action too, so "Two" has index 2 and "Nine" index 3.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[0]->shortcut().isEmpty()); // the key is only the shortcut column's text
    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_FALSE(actions[3]->isEnabled());
    actions[0]->trigger();
    EXPECT_EQ(route.runs, std::vector<int>({1}));
}

// A grey item, which the menu does not highlight, says what it is for in a tooltip: its prompt. An
// enabled item shows its prompt in the status bar and has no tip.
TEST(Menus, AGreyItemShowsItsPromptAsItsTip)
{
    uitest::App();
    // Static storage keeps the rows valid after the test, which registers them but does not take
    // them back. The tip is expected to be only the part before the line break.
    static const ui::StringRow prompts[] = {{1, u"Run one\nOne"}, {2, u"Run two once one is chosen\nTwo"}};
    ui::RegisterStringTable(prompts, std::size(prompts));
    Route route;
    QMenuBar bar;
    QMenu *menu = ui::AppendPopup(bar, "&Edit", {ui::Item(1, "&One"), ui::Item(2, "&Two")}, ui::RouteOf(route));
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(uitest::WaitExposed(menu));
    // Sends the tooltip event straight to the menu, aimed at the middle of the item, instead of
    // waiting for the mouse to rest there. An empty string means that no tip is showing.
    const auto tipOf = [menu](QAction *action) {
        const QPoint at = menu->actionGeometry(action).center();
        QHelpEvent help(QEvent::ToolTip, at, menu->mapToGlobal(at));
        QApplication::sendEvent(menu, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    ASSERT_FALSE(actions[1]->isEnabled());
    // The enabled item is asked first, while no tip has been shown yet, so one left by the grey
    // item cannot be mistaken for its own.
    EXPECT_EQ(tipOf(actions[0]), QString());
    EXPECT_EQ(tipOf(actions[1]), "Run two once one is chosen");
    menu->hide();
}

TEST(Menus, TrackPopupMenuReturnsOrRunsTheChoice)
{
    uitest::App();
    Route route;
    const ui::MenuItems items = {ui::Item(1, "&One"), ui::Item(2, "&Two")};
    // Must be called before TrackPopupMenu, which does not return until the menu closes. The zero
    // timer then fires inside the menu's own event loop, finds the open popup and picks an item
    // with Return.
    auto choose = [](int index) {
        QTimer::singleShot(0, [index] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            menu->setActiveAction(menu->actions().at(index));
            QTest::keyClick(menu, Qt::Key_Return);
        });
    };
    choose(1);
    // With TPM_RETURNCMD the chosen id is the answer and the route runs nothing. Without it,
    // below, the answer is 0 and the command runs through the route.
    EXPECT_EQ(ui::TrackPopupMenu(items, route, ui::TPM_RETURNCMD, QPoint(10, 10), nullptr, false), 2u);
    EXPECT_TRUE(route.runs.empty());
    choose(0);
    EXPECT_EQ(ui::TrackPopupMenu(items, route, 0, QPoint(10, 10), nullptr, true), 0u);
    EXPECT_EQ(route.runs, std::vector<int>({1}));
}

} // namespace
