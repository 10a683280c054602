// The walk of every mode's commands through the real main frame: each enabled menu item, key and
// toolbar button is run as the user runs it and must do something a user sees (a window or box
// opens, an event is raised, the job or a check mark or the focus changes, the mode switches); and
// every command the frame's route handles must be reachable from a menu, a key or a button.
#include "tests/app/program/programtest.h"

#include "platform/ui/window/cmdrouter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <map>
#include <set>
#include <sstream>

namespace {

// Commands the walk leaves alone: they end the session it walks in.
const std::set<UINT> kNotRun = {57665 /* Exit */};

// Commands the route handles that no menu, key or toolbar of a mode carries, with where the user
// reaches them instead.
const std::map<UINT, const char *> kReachedElsewhere = {};

// The range the walk asks the route about: the command ids of the menus and the framework's.
constexpr UINT kFirstCommand = 0x8000;
constexpr UINT kLastCommand = 0xEFFF;

// Counts the events of the channels it is attached to.
struct EventCounter : EventSink {
    int events = 0;
    int OnEvent(EventSource *, Event &) override
    {
        ++events;
        return 0;
    }
};

// Closes whatever modal window or popup a command opens, as soon as the command's loop runs.
class WindowCloser {
public:
    WindowCloser()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                ++closed;
                popup->close();
            }
            if (QWidget *modal = QApplication::activeModalWidget()) {
                ++closed;
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        m_timer.start();
    }
    int closed = 0;

private:
    QTimer m_timer;
};

void collectActions(QMenu *menu, std::vector<QAction *> &out)
{
    emit menu->aboutToShow();
    for (QAction *action : menu->actions()) {
        if (action->menu())
            collectActions(action->menu(), out);
        else if (!action->isSeparator())
            out.push_back(action);
    }
}

class MenuWalk : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        frame = &start();
        frame->resize(1280, 900);
        document = m_app->GetDocument();
        document->Attach(&counter);
        AppChannel().Attach(&counter);
    }
    void TearDown() override
    {
        AppChannel().Detach(&counter);
        if (document)
            document->Detach(&counter);
        ProgramTest::TearDown();
    }

    // What a user can see of the program at one moment.
    struct Look {
        int events, boxes, dialogs, closed, mode;
        std::set<QWidget *> visible;
        QWidget *focus;
        QString clipboard;
        std::map<UINT, std::pair<bool, bool>> items; // enabled, checked
        bool operator==(const Look &o) const
        {
            return events == o.events && boxes == o.boxes && dialogs == o.dialogs && closed == o.closed &&
                   mode == o.mode && visible == o.visible && focus == o.focus && clipboard == o.clipboard &&
                   items == o.items;
        }
    };
    Look look()
    {
        Look l{counter.events,
               int(m_prompter.boxes.size()),
               m_prompter.dialogs,
               closer.closed,
               frame->GetMode(),
               {},
               QApplication::focusWidget(),
               QApplication::clipboard()->text(),
               {}};
        for (QWidget *widget : QApplication::allWidgets())
            if (widget->isVisible())
                l.visible.insert(widget);
        for (QAction *action : menuActions())
            l.items[action->data().toUInt()] = {action->isEnabled(), action->isChecked()};
        return l;
    }
    std::vector<QAction *> menuActions()
    {
        std::vector<QAction *> actions;
        for (QAction *popup : frame->menuBar()->actions())
            collectActions(popup->menu(), actions);
        return actions;
    }
    // Every command a mode offers: its menu items, keys and toolbar buttons.
    std::set<UINT> offered(int mode)
    {
        frame->SwitchMode(mode);
        std::set<UINT> ids;
        for (QAction *action : menuActions())
            ids.insert(action->data().toUInt());
        for (const ui::Accelerator &key : frame->GetDefaultAccelerator()->Keys())
            ids.insert(key.id);
        for (QToolBar *bar : frame->GetModeFrame(mode)->findChildren<QToolBar *>())
            for (QAction *action : bar->actions())
                if (!action->isSeparator() && action->data().toUInt())
                    ids.insert(action->data().toUInt());
        ids.erase(0);
        return ids;
    }
    // Runs `id` as the user does: the menu item when the bar has one, else the key's or button's
    // route. False when it is grey.
    bool run(UINT id)
    {
        for (QAction *action : menuActions())
            if (action->data().toUInt() == id) {
                if (!action->isEnabled())
                    return false;
                action->trigger();
                return true;
            }
        ui::CmdUI state(id);
        ui::UpdateCommand(*frame, state, true);
        if (!state.enabled)
            return false;
        ui::ExecuteCommand(*frame, id);
        return true;
    }
    // A job is open again after a command that closed it.
    void reopen()
    {
        if (!document->IsOpen())
            ASSERT_TRUE(document->GetImplementation()->CreateJob(std::nullopt, 0, JobParameters(), true));
    }

    CMainFrame_Group *frame = nullptr;
    CTheDocument *document = nullptr;
    EventCounter counter;
    WindowCloser closer;
};

TEST_F(MenuWalk, EveryEnabledCommandOfEveryModeDoesSomethingVisible)
{
    std::ostringstream silent;
    int walked = 0;
    for (int mode = 1; mode <= CMainFrame_Group::kModeCount; ++mode) {
        for (UINT id : offered(mode)) {
            if (kNotRun.count(id))
                continue;
            reopen();
            frame->SwitchMode(mode);
            QCoreApplication::processEvents();
            const Look before = look();
            if (!run(id))
                continue;
            ++walked;
            QCoreApplication::processEvents();
            // Windows a command leaves open (modeless ones) are closed after it is judged.
            const Look after = look();
            if (after == before)
                silent << " mode " << mode << ": " << id << "\n";
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (widget != frame && widget->isVisible() && !before.visible.count(widget))
                    widget->close();
        }
    }
    EXPECT_GT(walked, 0);
    EXPECT_EQ(silent.str(), "") << "commands that did nothing visible:\n" << silent.str();
}

TEST_F(MenuWalk, EveryCommandTheRouteHandlesIsReachable)
{
    std::set<UINT> reachable;
    for (int mode = 1; mode <= CMainFrame_Group::kModeCount; ++mode) {
        const std::set<UINT> ids = offered(mode);
        reachable.insert(ids.begin(), ids.end());
    }
    std::ostringstream unreachable;
    for (int mode = 1; mode <= CMainFrame_Group::kModeCount; ++mode) {
        frame->SwitchMode(mode);
        for (UINT id = kFirstCommand; id <= kLastCommand; ++id) {
            ui::CmdCall query{ui::CN_COMMAND, nullptr, true};
            if (!frame->OnCmdMsg(id, query) || reachable.count(id) || kReachedElsewhere.count(id))
                continue;
            reachable.insert(id); // listed once
            unreachable << " " << id << " (mode " << mode << ")\n";
        }
    }
    EXPECT_EQ(unreachable.str(), "") << "handled but reached by nothing:\n" << unreachable.str();
}

} // namespace
