// The walk of every mode's commands through the real main frame: each enabled menu item, key and
// toolbar button is run as the user runs it and must do something a user sees (a window or box
// opens, an event is raised, the job or a check mark or the focus changes, the mode switches); and
// every command the frame's route handles must be reachable from a menu, a key or a button.
#include "tests/app/program/programtest.h"

#include "app/appmenus.h"
#include "groups/images/groupimagesframe.h"
#include "groups/images/groupimagesview.h"
#include "model/images/imageadjustments.h"
#include "platform/ui/window/cmdrouter.h"
#include "tests/filestore/noisepicture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <map>
#include <set>
#include <sstream>

namespace {

// Commands the walk leaves alone: they end the session it walks in.
const std::set<UINT> kNotRun = {57665 /* Exit */};
// Commands that are enabled but do nothing a user sees in the walk's job (one image, selected in
// the images mode), with why; each is for the lead to look at.
const std::map<std::pair<int, UINT>, const char *> kSilentHere = {
    {{1, 57642}, "selects every row of the data page: a new job's has none"},
    {{2, 57642}, "selects every order row: a new job has none"},
    {{3, 57637}, "pastes chroma-key parameters only when the clipboard holds some"},
    // Zoom and pan move the chroma-key preview, which its thread may not have made yet; what
    // they change shows only in the cell's painting.
    {{3, 35355}, "zooms a preview that may not be made yet"},
    {{3, 35356}, "zooms a preview that may not be made yet"},
    {{3, 35357}, "zooms a preview that may not be made yet"},
    {{3, 35358}, "pans a preview that may not be made yet"},
    {{3, 35359}, "pans a preview that may not be made yet"},
    {{3, 35360}, "pans a preview that may not be made yet"},
    {{3, 35361}, "pans a preview that may not be made yet"},
};
// Group images (the images mode's kind).
constexpr int kGroupImages = -1;

// Commands the route handles that no menu, key or toolbar of a mode carries, with where the user
// reaches them instead.
const char *const kJobTypes = "left out of the File menu for job files (\"JobTypes\" 1), as SQL ones";
const char *const kGridKey = "the images grid's keys and the correction keys; no menu item";
const char *const kBarMenu = "the image correction bar's menu buttons";
const char *const kDetailsPage = "the details data pages' own tools and context menus";
const char *const kNoEntry = "no entry anywhere: the handler is kept for a later caller";
const std::map<UINT, const char *> kReachedElsewhere = {
    {32828, kJobTypes},
    {32837, kJobTypes},
    {32838, kJobTypes},
    {32844, kJobTypes},
    {32880, kNoEntry},
    {32881, kNoEntry},
    {32951, kNoEntry},
    {33006, kNoEntry},
    {33007, kNoEntry},
    {33008, kGridKey},
    {33009, kGridKey},
    {33010, kGridKey},
    {33016, kNoEntry},
    {33019, kNoEntry},
    {33022, kGridKey},
    {33023, kGridKey},
    {33024, kNoEntry},
    {33026, kNoEntry},
    {33028, kBarMenu},
    {33029, kBarMenu},
    {33030, kBarMenu},
    {33031, kNoEntry},
    {33100, kNoEntry},
    {33731, kNoEntry},
    {34007, kDetailsPage},
    {34009, kDetailsPage},
    {34407, kNoEntry},
    {34408, kNoEntry},
    {34702, "the Help menu, when the quick-start file is beside the program"},
    {34802, kNoEntry},
    {35249, kDetailsPage},
    {35272, kBarMenu},
    {35273, kBarMenu},
    {35274, kBarMenu},
    {35276, kBarMenu},
    {35277, kBarMenu},
    {35278, kBarMenu},
    {35286, kDetailsPage},
    {35310, kNoEntry},
    {35402, kDetailsPage},
    {35406, kNoEntry},
    {35426, kBarMenu},
    {35427, kBarMenu},
    {35428, kBarMenu},
    {35434, kDetailsPage},
    {35436, kDetailsPage},
    {35437, kDetailsPage},
    {35441, kBarMenu},
    {35442, kBarMenu},
    {57617, "the File menu's recent jobs, once there are more than one"},
    {57618, "the File menu's recent jobs, once there are more than one"},
    {57619, "the File menu's recent jobs, once there are more than one"},
};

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

// Closes whatever a command opens, as soon as an event loop runs (the command's own or the walk's):
// popups, modal windows, and top-level windows that were not up when the closer started.
class WindowCloser {
public:
    WindowCloser()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                m_standing.insert(widget);
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { closeOpened(); });
        m_timer.start();
    }
    void closeOpened()
    {
        if (QPointer<QWidget> popup = QApplication::activePopupWidget()) {
            ++closed;
            QTest::keyClick(popup, Qt::Key_Escape);
            if (popup && popup->isVisible())
                popup->close();
        }
        if (QWidget *modal = QApplication::activeModalWidget()) {
            ++closed;
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
        std::vector<QPointer<QWidget>> opened;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && !m_standing.count(widget) && !widget->isModal())
                opened.emplace_back(widget);
        for (const QPointer<QWidget> &widget : opened) {
            ++closed;
            // Escape, as the user ends About or a modeless box; what stays is closed.
            QTest::keyClick(widget, Qt::Key_Escape);
            if (widget && widget->isVisible())
                widget->close();
        }
    }
    int closed = 0;

private:
    QTimer m_timer;
    std::set<QWidget *> m_standing;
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
        closer = std::make_unique<WindowCloser>(); // its timer needs the application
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
        closer.reset();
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
               closer->closed,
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
        frame->UpdateToolBars();
        for (QToolBar *bar : frame->GetModeFrame(frame->GetMode())->findChildren<QToolBar *>())
            for (QAction *action : bar->actions())
                if (!action->isSeparator() && action->data().toUInt())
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
    // The buttons of the frame's bars and panes: a control's number is its command.
    std::set<UINT> buttons()
    {
        std::set<UINT> ids;
        for (QAbstractButton *button : frame->findChildren<QAbstractButton *>()) {
            bool number = false;
            const UINT id = button->objectName().toUInt(&number);
            if (number)
                ids.insert(id);
        }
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
    // A job is open again after a command that closed it, with one group image, which the images
    // mode shows among all images and selects: what the commands of a picture work on.
    void prepare(int mode)
    {
        if (!document->IsOpen())
            ASSERT_TRUE(document->GetImplementation()->CreateJob(std::nullopt, 0, JobParameters(), true));
        if (document->GetImages(kGroupImages).isEmpty())
            document->AddImageFromPicture(0, gqvtest::MakeNoisePicture(64, 48).get(), CString(), 0u,
                                          ImageAdjustments());
        frame->SwitchMode(mode);
        // The main window is the active one again after a window the command opened went away.
        QApplication::setActiveWindow(frame);
        if (mode != 3)
            return;
        auto *images = static_cast<CGroupImagesFrame *>(frame->GetModeFrame(mode));
        images->OnAllImages();
        for (QWidget *child : images->findChildren<QWidget *>())
            if (auto *view = dynamic_cast<CGroupImagesView *>(child))
                view->SelectImages(document->GetImages(kGroupImages));
    }

    CMainFrame_Group *frame = nullptr;
    CTheDocument *document = nullptr;
    EventCounter counter;
    std::unique_ptr<WindowCloser> closer;
};

TEST_F(MenuWalk, EveryEnabledCommandOfEveryModeDoesSomethingVisible)
{
    std::ostringstream silent;
    int walked = 0;
    for (int mode = 1; mode <= CMainFrame_Group::kModeCount; ++mode) {
        for (UINT id : offered(mode)) {
            if (kNotRun.count(id))
                continue;
            prepare(mode);
            QCoreApplication::processEvents();
            const Look before = look();
            // Choosing again the mode, tool or view that is current changes nothing, rightly.
            const auto item = before.items.find(id);
            if (id == kModeCommands[mode - 1] || (item != before.items.end() && item->second.second))
                continue;
            if (!run(id))
                continue;
            ++walked;
            QCoreApplication::processEvents();
            // Windows a command leaves open (modeless ones) count, then close.
            closer->closeOpened();
            const Look after = look();
            if (after == before && !kSilentHere.count({mode, id}))
                silent << " mode " << mode << ": " << id << "\n";
            // An in-place editor a command opened (a new folder's name) is left as the user leaves it.
            if (auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget()))
                QTest::keyClick(editor, Qt::Key_Escape);
        }
    }
    EXPECT_GT(walked, 0);
    EXPECT_TRUE(silent.str().empty()) << "commands that did nothing visible:\n" << silent.str();
}

TEST_F(MenuWalk, EveryCommandTheRouteHandlesIsReachable)
{
    std::set<UINT> reachable = buttons();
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
    EXPECT_TRUE(unreachable.str().empty()) << "handled but reached by nothing:\n" << unreachable.str();
}

} // namespace
