/*
 * Drives the main frame as a user would, by keys, menu items and commands, and checks the modes,
 * menus, command routing, prompts, timers and dialogs that result. Tests get a running application
 * and its frame from start(), and those that need several runs end each with finish(). A command
 * that opens a modal window blocks until it closes, so a timer set beforehand inspects and closes
 * the window from inside its event loop. Hooks, menus and mode frame makers are registered outside
 * the frame, so a test that replaces one puts the former state back.
 */
#include "tests/app/apptest.h"

#include "app/appmenus.h"
#include "app/appstrings.h"
#include "app/childframe.h"
#include "controls/options/propertiesdlg.h"
#include "app/splashwnd.h"
#include "document/commands/documentcommands.h"
#include "app/aspectratiosdlg.h"
#include "platform/ui/window/cmdrouter.h"
#include "platform/ui/dialogs/dialogbar.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/resources.h"
#include "platform/ui/strings.h"
#include "templates/designs.h"
#include "templates/designsreportdlg.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QAbstractButton>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QFileInfo>
#include <QTimer>
#include <set>
#include <thread>

namespace {

using MainFrame = AppTest;

// Matches the whole title, the "&" of the shortcut included, and gives null when there is no such
// popup. Callers look a popup up again after a mode switch instead of keeping the old pointer.
QMenu *popupOf(QMenuBar *bar, const QString &title)
{
    for (QAction *action : bar->actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

QStringList titles(QMenuBar *bar)
{
    QStringList out;
    for (QAction *action : bar->actions())
        out << action->text();
    return out;
}

// Every command id in `menu` and its popups; fails on an empty popup or two separators in a row.
void collect(QMenu *menu, std::set<UINT> &ids)
{
    const QList<QAction *> actions = menu->actions();
    // A fatal check leaves only the current call, so after a failure in a nested popup the outer
    // call goes on with its remaining items.
    ASSERT_FALSE(actions.isEmpty()) << "empty popup " << menu->title().toStdString();
    for (int i = 0; i < actions.size(); ++i) {
        if (actions[i]->isSeparator()) {
            ASSERT_FALSE(i + 1 < actions.size() && actions[i + 1]->isSeparator())
                << "two separators in " << menu->title().toStdString();
            continue;
        }
        // An item that opens a popup adds no id of its own, only those found inside it. The set
        // merges a command that appears in several places.
        if (actions[i]->menu())
            collect(actions[i]->menu(), ids);
        else
            ids.insert(actions[i]->data().toUInt());
    }
}

void showPopup(QMenu *menu)
{
    // Emitting the signal runs the updates tied to showing the menu without putting a popup on the
    // screen, where it would wait for input.
    emit menu->aboutToShow();
}

bool enabledIn(QMenu *menu, UINT id)
{
    for (QAction *action : menu->actions())
        if (action->data().toUInt() == id)
            return action->isEnabled();
    // A missing item is a failure in its own right. Without this, the false returned below would
    // satisfy a caller that expects the item to be grey.
    ADD_FAILURE() << "no item " << id;
    return false;
}

TEST_F(MainFrame, ModeKeysAndModeMenuSwitchModes)
{
    CMainFrame_Group &frame = start();
    EXPECT_EQ(frame.GetMode(), 3); // no saved mode: Images
    struct Case {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int mode;
    };
    const Case cases[] = {
        {"F4 Details", Qt::Key_F4, Qt::NoModifier, 1},    {"Shift+F4 Orders", Qt::Key_F4, Qt::ShiftModifier, 2},
        {"F5 Images", Qt::Key_F5, Qt::NoModifier, 3},     {"F6 Names", Qt::Key_F6, Qt::NoModifier, 4},
        {"F7 Form pages", Qt::Key_F7, Qt::NoModifier, 5}, {"F10 Template designer", Qt::Key_F10, Qt::NoModifier, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTest::keyClick(&frame, c.key, c.modifiers);
        EXPECT_EQ(frame.GetMode(), c.mode);
        EXPECT_TRUE(frame.GetModeFrame(c.mode)->isVisible());
        // Checks the five other frames too, so a switch that shows the new frame without hiding
        // the old one fails.
        for (int other = 1; other <= 6; ++other)
            if (other != c.mode) {
                EXPECT_FALSE(frame.GetModeFrame(other)->isVisible()) << other;
            }
    }
    for (int mode = 1; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        QMenu *modeMenu = popupOf(frame.menuBar(), QStringLiteral("&Mode"));
        ASSERT_TRUE(modeMenu);
        showPopup(modeMenu);
        // Modes count from 1 and menu items from 0, so mode 4 is item 3. This relies on the six
        // mode items standing first in the menu, with no separator between them.
        QAction *item = modeMenu->actions().at(mode - 1);
        item->trigger();
        EXPECT_EQ(frame.GetMode(), mode);
        // The switch may have changed the menu bar, so the popup is fetched anew before its check
        // marks are read. After mode 2, for example, only item 1 may be checked.
        QMenu *rebuilt = popupOf(frame.menuBar(), QStringLiteral("&Mode"));
        showPopup(rebuilt);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(rebuilt->actions().at(i)->isChecked(), i == mode - 1);
    }
}

TEST_F(MainFrame, CurrentModeKeyChangesNothing)
{
    CMainFrame_Group &frame = start();
    ASSERT_TRUE(frame.SwitchMode(5));
    // The bar and the focus widget are noted after the switch to mode 5. Comparing the pointers
    // later shows that F7 neither rebuilt the menu bar nor moved the focus.
    QMenuBar *bar = frame.menuBar();
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(&frame, Qt::Key_F7);
    EXPECT_EQ(frame.GetMode(), 5);
    EXPECT_EQ(frame.menuBar(), bar);
    EXPECT_EQ(QApplication::focusWidget(), focus);
    // Asking for the current mode succeeds without doing anything, while 0 and 7, just outside the
    // range 1 to 6, are refused and leave the mode as it was.
    EXPECT_TRUE(frame.SwitchMode(5));
    EXPECT_EQ(frame.menuBar(), bar);
    EXPECT_FALSE(frame.SwitchMode(0));
    EXPECT_FALSE(frame.SwitchMode(7));
    EXPECT_EQ(frame.GetMode(), 5);
}

TEST_F(MainFrame, MenuBarOfEachMode)
{
    // Registered before start(), so the menu is already there when the frame first builds a bar.
    // The title must then show up in mode 3 and in no other.
    ui::RegisterMenu(IDR_CHROMA_KEY_MENU, {ui::Popup("Chroma &key", {ui::Item(40900, "Key")})});
    CMainFrame_Group &frame = start();
    for (int mode = 1; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        frame.SwitchMode(mode);
        const QStringList expected =
            mode == 3 ? QStringList{"&File", "Chroma &key", "&Mode", "&Help"} : QStringList{"&File", "&Mode", "&Help"};
        EXPECT_EQ(titles(frame.menuBar()), expected);
    }
    // The registration outlives the frame, so an empty menu is put back for the tests that follow.
    ui::RegisterMenu(IDR_CHROMA_KEY_MENU, {});
}

TEST_F(MainFrame, FileMenuPrunedByJobTypes)
{
    ui::RegisterMenu(821, {ui::Popup("&File", JobFilePopup())});
    struct Case {
        int jobTypes;
        std::set<UINT> gone;
        std::set<UINT> kept;
    };
    // Each row lists ids that must be missing and ids that must remain for one job type; ids in
    // neither list are not checked. Types 2 and 3 differ in 35400 and 35401, which type 2 keeps
    // and type 3 drops.
    const Case cases[] = {
        {0, {32839, 32840, 32828, 32829, 32841}, {32837, 32838, 32842, 32843, 32844, 35400}},
        {1, {32837, 32838, 32844, 32828, 32829, 32841}, {32839, 32840, 32842, 32843, 35400}},
        {2, {32837, 32838, 32844, 32839, 32840, 32842, 32843, 32829, 32841}, {32828, 35400, 35401}},
        {3, {32837, 32838, 32844, 32839, 32840, 32842, 32843, 32829, 32841, 35400, 35401}, {32828, 57600}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.jobTypes);
        // The options have to be set before start(), because the frame that is built there takes
        // its menus from them.
        GetOptions().JobTypes = c.jobTypes;
        GetOptions().FileOnNew = true; // database kinds have no store to make a job with here
        StartupHooks connected;
        // Stands in for the SQL connection and reports success, so start-up goes on without a
        // server.
        connected.connectSql = [](QWidget *) { return true; };
        CMainFrame_Group &frame = start({QStringLiteral("-Embedding")}, connected);
        frame.SwitchMode(2);
        QMenu *file = popupOf(frame.menuBar(), QStringLiteral("&File"));
        ASSERT_TRUE(file);
        std::set<UINT> ids;
        collect(file, ids);
        for (UINT id : c.gone)
            EXPECT_EQ(ids.count(id), 0u) << id;
        for (UINT id : c.kept)
            EXPECT_EQ(ids.count(id), 1u) << id;
        // Ends this run, so that the next row starts a fresh application with its own job type.
        finish();
    }
    ui::RegisterMenu(821, {ui::Popup("&File", JobFilePopup())});
}

TEST_F(MainFrame, MenuItemsAreUpdatedWhenShown)
{
    CMainFrame_Group &frame = start();
    QMenu *file = popupOf(frame.menuBar(), QStringLiteral("&File"));
    // The states below are read only after this call, since the items are brought up to date when
    // the popup is about to show.
    showPopup(file);
    EXPECT_TRUE(enabledIn(file, ID_FILE_SAVE));           // the document's, a job file is open
    EXPECT_FALSE(enabledIn(file, 32823));                 // print setup: nobody handles it yet
    EXPECT_FALSE(enabledIn(file, ui::ID_FILE_MRU_FILE1)); // no recent job
    EXPECT_EQ(file->actions().at(0)->statusTip(), QStringLiteral("Create a new job"));
    QMenu *help = popupOf(frame.menuBar(), QStringLiteral("&Help"));
    showPopup(help);
    // No quick-start file beside the program: its item goes, and the separator it leaves first.
    for (QAction *action : help->actions())
        EXPECT_NE(action->data().toUInt(), ID_HELP_QUICK_START);
    EXPECT_FALSE(help->actions().front()->isSeparator());
    EXPECT_TRUE(enabledIn(help, ID_TEMPLATE_REPORT));
    EXPECT_TRUE(enabledIn(help, ID_APP_ABOUT));
    EXPECT_EQ(frame.GetStatusBar()->currentMessage(), QStringLiteral("Ready"));
}

TEST_F(MainFrame, FileMenuItemsHaveStatusBarPrompts)
{
    CMainFrame_Group &frame = start();
    // Three recent jobs take three consecutive ids from ID_FILE_MRU_FILE1 on, and they share one
    // prompt. They are added before the popup is shown so that the update finds them.
    for (const char *name : {"a.gqv", "b.gqv", "c.gqv"})
        m_app->AddToRecentFileList(CString(makeJobFile(QString::fromLatin1(name))));
    QMenu *file = popupOf(frame.menuBar(), QStringLiteral("&File"));
    showPopup(file);
    const struct {
        UINT id;
        const char *prompt;
    } rows[] = {
        {32821, "Close the job and compact its file"},
        {32824, "Change the program's options"},
        {32825, "Set the stored image sizes of the job file"},
        {32832, "Edit/view file notes"},
        {ui::ID_FILE_MRU_FILE1, "Open this job"},
        {ui::ID_FILE_MRU_FILE1 + 1, "Open this job"},
        {ui::ID_FILE_MRU_FILE1 + 2, "Open this job"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.id);
        QAction *found = nullptr;
        // Separators and popups are passed over, as the search is for a command item and their
        // data need not hold a command id.
        for (QAction *action : file->actions())
            if (!action->isSeparator() && !action->menu() && action->data().toUInt() == r.id)
                found = action;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->statusTip(), QString::fromUtf8(r.prompt));
    }
}

TEST_F(MainFrame, ManualMissingShowsTheProgramFolder)
{
    CMainFrame_Group &frame = start();
    // The manual is named after the running program: a program file called "abc" looks for
    // "Manualabc.pdf".
    EXPECT_EQ(QFileInfo(frame.GetManualPath()).fileName(),
              QStringLiteral("Manual") + QFileInfo(QCoreApplication::applicationFilePath()).fileName() +
                  QStringLiteral(".pdf"));
    // The command counts as handled although the file is missing. The failure reaches the user as
    // a message box, which the scripted prompter records.
    EXPECT_TRUE(ui::ExecuteCommand(frame, ID_HELP_MANUAL));
    ASSERT_EQ(m_prompter.boxes.size(), 1u);
    EXPECT_EQ(m_prompter.boxes[0].text.qstring(),
              QStringLiteral("Cannot find the user manual file. Please download it from our web site and copy it "
                             "to:\n\n") +
                  frame.GetProgramFolder());
    EXPECT_EQ(m_prompter.boxes[0].flags, UINT(MB_OK | MB_ICONWARNING));
}

// A mode frame whose command only it handles.
class OrdersOnlyFrame : public CChildFrame {
public:
    OrdersOnlyFrame(CTheDocument *document, QWidget *parent) : CChildFrame(document, parent)
    {
        OnCommand(40001, [this] { ++runs; });
    }
    UINT GetMenuId() const override { return 821; }
    int runs = 0;
};

TEST_F(MainFrame, InactiveModeStillAnswersItsCommands)
{
    OrdersOnlyFrame *orders = nullptr;
    // The maker runs inside start() and leaves the new frame in the local pointer. The former
    // maker therefore goes back only after start(), and the null check below proves that this one
    // was used.
    ModeFrameMaker previous = RegisterModeFrame(
        2, [&](CTheDocument *document, QWidget *parent) { return orders = new OrdersOnlyFrame(document, parent); });
    CMainFrame_Group &frame = start();
    RegisterModeFrame(2, previous);
    ASSERT_TRUE(orders);
    // Mode 3 is current, so the frame made for mode 2 is inactive when 40001 reaches it. 40002 has
    // no handler in any mode and must come back as false.
    EXPECT_EQ(frame.GetMode(), 3);
    EXPECT_TRUE(ui::HasCommandHandler(frame, 40001));
    EXPECT_TRUE(ui::ExecuteCommand(frame, 40001));
    EXPECT_EQ(orders->runs, 1);
    EXPECT_FALSE(ui::ExecuteCommand(frame, 40002));
}

// A mode frame with a dialog bar of two push buttons (only one handled) and a check box.
class BarFrame : public CChildFrame {
public:
    static constexpr UINT kHandled = 40101, kUnhandled = 40102, kCheck = 40103;
    BarFrame(CTheDocument *document, QWidget *parent) : CChildFrame(document, parent)
    {
        static const ui::DialogTemplate tpl{
            900,
            CString(),
            80,
            60,
            CString("MS Shell Dlg 2"),
            8,
            true,
            false,
            {{kHandled, ui::ControlKind::PushButton, CString("Handled"), 4, 4, 60, 14, WS_TABSTOP},
             {kUnhandled, ui::ControlKind::PushButton, CString("Unhandled"), 4, 22, 60, 14, WS_TABSTOP},
             {kCheck, ui::ControlKind::CheckBox, CString("Check"), 4, 40, 60, 10, WS_TABSTOP}}};
        bar = new ui::DialogBar(tpl);
        bar->CreateDocked(this, 900, CString("Bar"), Qt::LeftDockWidgetArea);
        // An empty handler is enough, because what enables the button is that a handler exists,
        // not what it does.
        OnCommand(kHandled, [] {});
    }
    UINT GetMenuId() const override { return 821; }
    ui::DialogBar *bar = nullptr;
};

TEST_F(MainFrame, IdleUpdatesTheDialogBarsOfTheCurrentMode)
{
    BarFrame *orders = nullptr;
    ModeFrameMaker previous = RegisterModeFrame(
        2, [&](CTheDocument *document, QWidget *parent) { return orders = new BarFrame(document, parent); });
    CMainFrame_Group &frame = start();
    RegisterModeFrame(2, previous);
    ASSERT_TRUE(orders);
    // Hidden with its mode: left alone.
    frame.UpdateToolBars();
    // With mode 3 current the bar is hidden, so the update must pass it by and even the button
    // without a handler stays enabled. After the switch to mode 2 the same call greys that button.
    EXPECT_TRUE(orders->bar->GetDlgItem(BarFrame::kUnhandled)->isEnabled());
    ASSERT_TRUE(frame.SwitchMode(2));
    frame.UpdateToolBars();
    EXPECT_TRUE(orders->bar->GetDlgItem(BarFrame::kHandled)->isEnabled());
    EXPECT_FALSE(orders->bar->GetDlgItem(BarFrame::kUnhandled)->isEnabled());
    EXPECT_TRUE(orders->bar->GetDlgItem(BarFrame::kCheck)->isEnabled()) << "only push buttons are greyed";
}

// Records the messages it is sent.
class Listener : public ui::Wnd {
public:
    using ui::Wnd::Wnd;
    // Takes every message itself and passes none on to the base class, so the record holds exactly
    // what was delivered.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        seen.push_back({message, wParam, lParam});
        return 0;
    }
    struct Seen {
        UINT message;
        WPARAM w;
        LPARAM l;
    };
    std::vector<Seen> seen;
};

TEST_F(MainFrame, BitmapDeviceMessagesReachHiddenDescendants)
{
    CMainFrame_Group &frame = start();
    ASSERT_NE(CMainFrame_Group::VorrelBitmapMessage(), 0u);
    // Registered window messages get numbers from 0xC000 up, apart from the fixed message ids.
    // Registering the same name again must give the same number, which is how separate windows
    // agree on it.
    EXPECT_GE(CMainFrame_Group::VorrelBitmapMessage(), 0xC000u);
    EXPECT_EQ(ui::RegisterWindowMessage(QStringLiteral("vorrelbitmap")), CMainFrame_Group::VorrelBitmapMessage());
    EXPECT_EQ(ui::ClipboardFormatName(ui::RegisterClipboardFormat(QStringLiteral("kq_jzb_ImageIDs"))),
              QStringLiteral("kq_jzb_ImageIDs"));
    auto *hidden = new Listener(frame.GetModeFrame(1)); // mode 1 is not current
    // This listener sits below a plain widget, so the message has to be carried on through a child
    // that is no message window itself. The parents own both listeners.
    auto *deeper = new Listener(new QWidget(frame.GetModeFrame(6)));
    ASSERT_FALSE(hidden->isVisible());
    for (UINT message : {CMainFrame_Group::VorrelBitmapMessage(), CMainFrame_Group::VorrelBitmapNoMessage()}) {
        // Clearing drops whatever arrived earlier, including the first message of this loop, so a
        // count of 1 means a single delivery.
        hidden->seen.clear();
        deeper->seen.clear();
        EXPECT_EQ(frame.SendMessage(message, 11, 22), 0);
        for (Listener *listener : {hidden, deeper}) {
            ASSERT_EQ(listener->seen.size(), 1u);
            EXPECT_EQ(listener->seen[0].message, message);
            EXPECT_EQ(listener->seen[0].w, 11u);
            EXPECT_EQ(listener->seen[0].l, 22);
        }
    }
}

TEST_F(MainFrame, ClosingAsksToSaveAndCancelKeepsItRunning)
{
    CMainFrame_Group &frame = start();
    CTheDocument *document = m_app->GetDocument();
    // An unsaved change is what makes closing ask. The box counts below add up over the whole
    // test: 1 after the cancelled close, still 1 after the refused one, and 2 after the answer No.
    document->SetJobNotes(CString("changed"));
    ASSERT_TRUE(document->IsModified());
    m_prompter.answers = {IDCANCEL};
    frame.close();
    EXPECT_EQ(m_prompter.boxes.size(), 1u);
    EXPECT_FALSE(frame.IsDestroyed());
    EXPECT_TRUE(document->IsOpen());
    // Greyed input (a busy operation) refuses closing without asking.
    frame.EnableFrameInput(true);
    frame.close();
    EXPECT_EQ(m_prompter.boxes.size(), 1u);
    EXPECT_FALSE(frame.IsDestroyed());
    frame.EnableFrameInput(false);
    m_prompter.answers = {IDNO};
    // Moves away from the starting mode 3, so the mode noted at closing can be told from the
    // default.
    frame.SwitchMode(4);
    frame.close();
    EXPECT_EQ(m_prompter.boxes.size(), 2u);
    EXPECT_TRUE(frame.IsDestroyed());
    EXPECT_FALSE(document->IsOpen());
    // Its placement and mode were noted for the exit pass.
    EXPECT_EQ(GetMainWindowState().lastMode, 4);
    EXPECT_EQ(GetMainWindowState().placement.length, 44u);
}

TEST_F(MainFrame, GreyedInputDisablesMenusModesAndAccelerators)
{
    CMainFrame_Group &frame = start();
    // The argument works against the name: true greys the frame's input and false gives it back.
    frame.EnableFrameInput(true);
    EXPECT_EQ(frame.GetDefaultAccelerator(), nullptr);
    for (QAction *popup : frame.menuBar()->actions())
        EXPECT_FALSE(popup->isEnabled());
    EXPECT_FALSE(frame.GetModeFrame(3)->isEnabled());
    QTest::keyClick(&frame, Qt::Key_F4);
    EXPECT_EQ(frame.GetMode(), 3);
    // A mode switch while greyed keeps the new accelerators off too.
    frame.SwitchMode(2);
    // Mode 2 is current now, so a working F4 would switch to mode 1. Staying in 2 shows that the
    // accelerators of the new mode are off as well.
    QTest::keyClick(&frame, Qt::Key_F4);
    EXPECT_EQ(frame.GetMode(), 2);
    frame.EnableFrameInput(false);
    EXPECT_NE(frame.GetDefaultAccelerator(), nullptr);
    QTest::keyClick(&frame, Qt::Key_F4);
    EXPECT_EQ(frame.GetMode(), 1);
}

// A grey command's key does nothing but say in the status bar what the command is for.
TEST_F(MainFrame, AGreyCommandsKeyShowsItsPrompt)
{
    CMainFrame_Group &frame = start();
    constexpr UINT kPrint = 32822;
    ui::CmdUI print(kPrint);
    ui::UpdateCommand(frame, print);
    // Checked first, because the key would run an enabled command and the status bar text would
    // then prove nothing.
    ASSERT_FALSE(print.enabled) << "no job is open";
    QTest::keyClick(&frame, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(frame.GetStatusBar()->currentMessage(), "Print pages");
}

TEST_F(MainFrame, DesignsTimerPostsTheRefreshOnce)
{
    // The clock must exist before start() so that the frame's timers run on it. Time then moves
    // only through Advance().
    uitest::ManualClock clock;
    CMainFrame_Group &frame = start();
    int refreshes = 0;
    RefreshAllDesignsHook previous = RegisterRefreshAllDesigns([&] { ++refreshes; });
    // From another thread, as the folder watcher does.
    std::thread watcher([&] { frame.ArmDesignsTimer(); });
    watcher.join();
    // Lets this thread handle what the other one handed over before the clock moves on.
    QCoreApplication::processEvents();
    frame.ArmDesignsTimer(); // a second change restarts the second
    QCoreApplication::processEvents();
    // 999 ms is one short of the second, so nothing may have run yet; the next step of 1 ms
    // completes it. Two calls to arm the timer still give one refresh.
    clock.Advance(999);
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 0);
    clock.Advance(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 1);
    // Five more seconds without another refresh show that the timer does not repeat.
    clock.Advance(5000);
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 1);
    // The hook refers to the local counter, so it has to be taken out before the test returns.
    RegisterRefreshAllDesigns(previous);
    finish(); // while the clock that runs the frame's timers lives
}

TEST_F(MainFrame, AFolderWatcherNoticeRefreshesASecondLater)
{
    uitest::ManualClock clock;
    CMainFrame_Group &frame = start();
    (void)frame;
    int refreshes = 0;
    RefreshAllDesignsHook previous = RegisterRefreshAllDesigns([&] { ++refreshes; });
    // Goes through the free function, which is given no frame and must find the running one
    // itself.
    std::thread watcher([] { OnDesignFolderChanged(0); });
    watcher.join();
    QCoreApplication::processEvents();
    clock.Advance(1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 1);
    // Put back before the last notice below, so that nothing can reach the local counter any more.
    RegisterRefreshAllDesigns(previous);
    finish();
    // The frame is gone: a notice reaches nothing.
    OnDesignFolderChanged(0);
}

TEST_F(MainFrame, TemplateReportOpensTheChosenTemplateInTheDesigner)
{
    CMainFrame_Group &frame = start();
    CString opened;
    const OpenInDesignerHook previous = RegisterOpenInDesigner([&](const CString &path) { opened = path; });
    const struct {
        const char *what;
        int result;
        const char *path;
        int mode;
    } cases[] = {
        {"closed with OK, nothing chosen", IDOK, "", 3},
        {"cancelled", IDCANCEL, "/t/x.tgt", 3},
        {"chosen", IDOK, "/t/x.tgt", 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A row that opened the designer leaves mode 6 behind, so each row goes back to mode 3
        // first.
        frame.SwitchMode(3);
        opened = CString();
        bool shown = false;
        // Queued before the command, because ExecuteCommand() returns only once the report is
        // closed.
        QTimer::singleShot(0, [&] {
            auto *report = dynamic_cast<CDesignsReportDlg *>(QApplication::activeModalWidget());
            // A failure here leaves only the lambda and not the test, which is why the flag set
            // next is checked again after the command.
            ASSERT_TRUE(report);
            shown = true;
            // The path is filled in for the cancelled row too, to show that the dialog's result
            // decides and not the path alone.
            report->m_strChosenPath = c.path;
            report->EndDialog(c.result);
        });
        EXPECT_TRUE(ui::ExecuteCommand(frame, ID_TEMPLATE_REPORT));
        EXPECT_TRUE(shown);
        EXPECT_EQ(frame.GetMode(), c.mode);
        // Mode 6 doubles as the sign that a template was to be opened. In the other rows the hook
        // must not have been called, so the string stays empty.
        EXPECT_EQ(opened, CString(c.mode == 6 ? c.path : ""));
    }
    RegisterOpenInDesigner(previous);
}

TEST_F(MainFrame, RestartComesBackInTheLastModeAndMaximised)
{
    struct Case {
        const char *what;
        int lastMode;
        UINT showCmd;
        int mode;
        bool maximised;
    };
    const Case cases[] = {
        {"mode 2, maximised", 2, SW_SHOWMAXIMIZED, 2, true},
        {"mode 6, normal", 6, SW_SHOWNORMAL, 6, false},
        {"mode out of range: Images", 9, SW_SHOWNORMAL, 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Mode and placement must be in the shared state before start(), which restores them.
        // Closing writes to the same state, so every row sets both again.
        GetMainWindowState().lastMode = c.lastMode;
        WINDOWPLACEMENT placement;
        placement.length = 44;
        placement.showCmd = c.showCmd;
        placement.left = 30;
        placement.top = 40;
        placement.right = 730;
        placement.bottom = 540;
        GetMainWindowState().placement = placement;
        CMainFrame_Group &frame = start();
        EXPECT_EQ(frame.GetMode(), c.mode);
        EXPECT_EQ(frame.isMaximized(), c.maximised);
        // The placement holds edges while the geometry holds a size: 730 - 30 gives 700 wide and
        // 540 - 40 gives 500 high. A maximised window fills the screen instead, so its geometry is
        // not compared.
        if (!c.maximised) {
            EXPECT_EQ(frame.geometry(), QRect(30, 40, 700, 500));
        }
        finish();
    }
}

// Counts what a command shows or changes that a user sees: modal windows (closed again at once),
// the splash (About), message boxes, the job's events, the mode and the job's open state.
class VisibleEffects : public EventSink {
public:
    // Attaches itself to the document but has no destructor to undo that, so the user must call
    // Detach() before this object goes. The frame and the prompter are kept by reference and must
    // live as long.
    VisibleEffects(CMainFrame_Group &frame, uitest::ScriptedPrompter &prompter, CTheDocument &document)
        : m_frame(frame), m_prompter(prompter)
    {
        document.Attach(this);
        QObject::connect(&m_closer, &QTimer::timeout, [this] {
            // The splash is looked for first because a key closes it, whereas a dialog is rejected
            // and any other modal window is closed. The timer repeats, so windows opened one after
            // another are closed in turn.
            if (CSplashWnd *splash = CSplashWnd::Current()) {
                ++windows;
                QTest::keyClick(splash, Qt::Key_Space);
            } else if (QWidget *modal = QApplication::activeModalWidget()) {
                ++windows;
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        m_closer.start(20);
    }
    int OnEvent(EventSource *, Event &) override
    {
        ++events;
        return 0;
    }
    // Everything seen so far, as one number.
    int Seen() const
    {
        // The sum has no meaning by itself. Callers compare it from before and after a command,
        // and a difference means that something visible happened.
        return windows + events + m_prompter.dialogs + int(m_prompter.boxes.size()) + m_frame.GetMode();
    }

    int windows = 0;
    int events = 0;

private:
    CMainFrame_Group &m_frame;
    uitest::ScriptedPrompter &m_prompter;
    QTimer m_closer;
};

TEST_F(MainFrame, EveryEnabledMenuCommandShowsOrDoesSomething)
{
    CMainFrame_Group &frame = start();
    CTheDocument &document = *m_app->GetDocument();
    VisibleEffects seen(frame, m_prompter, document);
    const std::set<UINT> skipped = {ID_APP_EXIT}; // ends the program (its own test)
    const std::set<UINT> modeCommands = {ID_MODE_DETAILS, ID_MODE_ORDERS, ID_MODE_IMAGES,
                                         ID_MODE_NAMES,   ID_MODE_FORMS,  ID_MODE_DESIGNER};
    std::set<UINT> tried;
    for (int mode = 1; mode <= 6; ++mode) {
        frame.SwitchMode(mode);
        std::set<UINT> ids;
        for (QAction *popup : frame.menuBar()->actions())
            if (popup->menu())
                collect(popup->menu(), ids);
        for (const UINT id : ids) {
            // An id is marked as tried only after it was found enabled. A command that is grey in
            // mode 1 therefore gets another chance in mode 2, while one that has run is not
            // repeated.
            if (skipped.count(id) || tried.count(id))
                continue;
            SCOPED_TRACE(testing::Message() << "command " << id << " in mode " << mode);
            // The command before may have changed the mode or closed the job, so both are set up
            // again for each id.
            frame.SwitchMode(mode);
            if (!document.IsOpen())
                document.OnFileNewJobFile();
            // Asks along the frame's command route whether the command is available now. Grey or
            // unhandled commands are passed over, since the test makes a claim about enabled ones
            // only.
            ui::CmdUI state(id);
            ui::CmdCall update{ui::CN_UPDATE_COMMAND_UI, &state};
            frame.OnCmdMsg(id, update);
            if (!state.handled || !state.enabled)
                continue;
            tried.insert(id);
            // A mode's command does nothing in its own mode: it is tried from two modes.
            const bool modeCommand = modeCommands.count(id) != 0;
            int effects = 0;
            // The command for mode 1 does nothing from mode 1 but changes the mode from 2, so over
            // the two starting modes each mode command has an effect at least once.
            for (const int from : modeCommand ? std::vector<int>{1, 2} : std::vector<int>{mode}) {
                frame.SwitchMode(from);
                // Taken after the switch, so the switch itself is not counted. The 1000 stands for
                // an open job and makes opening or closing one show up as a change.
                const int before = seen.Seen() + (document.IsOpen() ? 1000 : 0);
                ui::ExecuteCommand(frame, id);
                QCoreApplication::processEvents();
                // The comparison binds last, so this adds 1 if the total differs from before and 0
                // if it does not.
                effects += seen.Seen() + (document.IsOpen() ? 1000 : 0) != before;
            }
            EXPECT_GT(effects, 0) << "enabled and did nothing";
        }
    }
    // Without this the test would pass even if no command had been enabled and tried.
    EXPECT_FALSE(tried.empty());
    // The document must drop the sink before the local object is destroyed, or later events would
    // go to a dead object.
    document.Detach(&seen);
}

// "Aspect ratio guides ..." is grey without a job; with one it runs the guides dialog over the main
// frame, and OK there changes the job's guides.
TEST_F(MainFrame, TheGuidesCommandEditsTheOpenJobsGuides)
{
    CMainFrame_Group &frame = start();
    CTheDocument &document = *m_app->GetDocument();
    // Sends the same update request that a menu item gets. A command that no one handles counts as
    // grey here.
    const auto enabled = [&frame] {
        ui::CmdUI state(ID_ASPECT_RATIO_GUIDES);
        ui::CmdCall update{ui::CN_UPDATE_COMMAND_UI, &state};
        frame.OnCmdMsg(ID_ASPECT_RATIO_GUIDES, update);
        return state.handled && state.enabled;
    };
    if (document.IsOpen())
        ASSERT_TRUE(document.CloseJob());
    EXPECT_FALSE(enabled());
    document.OnFileNewJobFile();
    ASSERT_TRUE(document.IsOpen());
    EXPECT_TRUE(enabled());
    // The starting value is remembered, so the test holds whether the first guide begins on or
    // off.
    const bool on = document.GetAspectRatios(-2).Guides.at(0).IsOn;

    QWidget *parent = nullptr;
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = dynamic_cast<CAspectRatiosDlg *>(w); dialog && dialog->isVisible()) {
                parent = dialog->parentWidget();
                // Grid row 1 is the first guide, index 0 in the document's list. The simulated
                // left click on its "on" cell flips it, and the document takes the change with OK.
                dialog->Grid().OnEditCell(1, CAspectRatiosDlg::ColOn, VK_LBUTTON);
                return qobject_cast<QAbstractButton *>(dialog->GetDlgItem(IDOK))->click();
            }
        ADD_FAILURE() << "no guides dialog";
    });
    ui::ExecuteCommand(frame, ID_ASPECT_RATIO_GUIDES);
    EXPECT_EQ(parent, &frame);
    EXPECT_EQ(document.GetAspectRatios(-2).Guides.at(0).IsOn, !on);
    EXPECT_TRUE(document.IsModified());
}

// "Properties ..." runs the "File Properties" sheet over the main frame for the open job; OK there
// changes the job's sizes.
TEST_F(MainFrame, ThePropertiesCommandShowsTheSheetAndOkChangesTheJobsSizes)
{
    CMainFrame_Group &frame = start();
    CTheDocument &document = *m_app->GetDocument();
    if (!document.IsOpen())
        document.OnFileNewJobFile();
    ASSERT_TRUE(document.IsOpen());
    QWidget *parent = nullptr;
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *sheet = dynamic_cast<CPropertiesDlg *>(w); sheet && sheet->isVisible()) {
                parent = sheet->parentWidget();
                EXPECT_EQ(sheet->windowTitle(), "File Properties");
                // The box takes the size in units of 1024 bytes, so 77 must reach the document as
                // 77 * 1024 = 78848.
                qobject_cast<QLineEdit *>(sheet->GetPage(0)->GetDlgItem(IDC_PREVIEW_SIZE))->setText("77");
                sheet->PressButton(PSBTN_OK);
                return;
            }
        ADD_FAILURE() << "no properties sheet";
    });
    ui::ExecuteCommand(frame, doccmd::kProperties);
    EXPECT_EQ(parent, &frame);
    EXPECT_EQ(document.GetImageDraftSize(-2), 77u * 1024); // the one draft size of every kind
    EXPECT_TRUE(document.IsModified());
}

// A picture for a person to look at: About, written to the folder TESSALIN_SCREENSHOTS names
// (ctest -R AboutUnderXvfb); skipped without an X server. It is the splash picture, with the texts
// drawn in white over its lower part.
TEST_F(MainFrame, ScreenshotOfAbout)
{
    if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
        GTEST_SKIP() << "needs an X server: ctest -R AboutUnderXvfb";
    const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    QDir().mkpath(folder);
    CMainFrame_Group &frame = start();
    QTimer::singleShot(0, [&] {
        CSplashWnd *splash = CSplashWnd::Current();
        if (!splash)
            return ADD_FAILURE() << "About showed no splash";
        // The picture is taken only once the window is exposed, as it may not have been painted
        // before that.
        EXPECT_TRUE(uitest::WaitExposed(splash));
        const QImage shot =
            uitest::ExpectWindowShot(*splash, folder + "/about.png").convertToFormat(QImage::Format_RGB32);
        // Both pictures are brought to the same pixel format, because images in different formats
        // do not compare as equal.
        const QImage picture = ui::Resources::Bitmap(IDB_SPLASH).toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shot.size(), picture.size());
        const int half = picture.height() / 2;
        EXPECT_EQ(shot.copy(0, 0, picture.width(), half), picture.copy(0, 0, picture.width(), half));
        // The lower part takes the remaining rows, so no row is lost with an odd height: of 301
        // rows, 150 are compared as upper half and 151 as lower.
        const QRect lower(0, half, shot.width(), shot.height() - half);
        EXPECT_NE(shot.copy(lower), picture.copy(lower)) << "no texts drawn";
        EXPECT_TRUE(uitest::HasColour(shot, lower, Qt::white));
        // Closes the splash. Without the key the command below would go on waiting.
        QTest::keyClick(splash, Qt::Key_Space);
    });
    ui::ExecuteCommand(frame, ID_APP_ABOUT);
}

TEST_F(MainFrame, AboutShowsTheSplashUntilAKeyAndOnlyOnce)
{
    CMainFrame_Group &frame = start();
    // Stays -1 if the timer's code never gets that far, and becomes 0 if another splash took the
    // place of the first. Only 1 means that the same one stayed up.
    int nested = -1;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(CSplashWnd::Current());
        // About again while it is up does nothing more.
        CSplashWnd *first = CSplashWnd::Current();
        ui::ExecuteCommand(frame, ID_APP_ABOUT);
        nested = CSplashWnd::Current() == first ? 1 : 0;
        QTest::keyClick(first, Qt::Key_Space);
    });
    EXPECT_TRUE(ui::ExecuteCommand(frame, ID_APP_ABOUT));
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

} // namespace

namespace {

// Finds a toolbar action by the command id in its data and gives null when there is none, so the
// test checks the three buttons it uses before calling them.
QAction *button(QToolBar *bar, UINT id)
{
    for (QAction *action : bar->actions())
        if (action->data().toUInt() == id)
            return action;
    return nullptr;
}

TEST_F(MainFrame, ModeToolbarFollowsTheJobAtIdleAndRunsThroughItsFrame)
{
    CMainFrame_Group &frame = start();
    QToolBar *bar = frame.GetModeFrame(frame.GetMode())->GetToolBar();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(button(bar, ID_FILE_SAVE) && button(bar, ID_FILE_OPEN) && button(bar, ID_FILE_CLOSE));
    // Button states are refreshed at idle time and not when the job changes, so the idle work is
    // run by hand before they are read, here and again after the job is closed.
    m_app->RunIdleUntilDone();
    EXPECT_TRUE(button(bar, ID_FILE_SAVE)->isEnabled()); // the new job
    EXPECT_TRUE(button(bar, ID_FILE_CLOSE)->isEnabled());
    // A click goes through the mode frame's route to the document.
    button(bar, ID_FILE_CLOSE)->trigger();
    EXPECT_FALSE(m_app->GetDocument()->IsOpen());
    m_app->RunIdleUntilDone();
    EXPECT_FALSE(button(bar, ID_FILE_SAVE)->isEnabled());
    EXPECT_FALSE(button(bar, ID_FILE_CLOSE)->isEnabled());
    EXPECT_TRUE(button(bar, ID_FILE_OPEN)->isEnabled());
}

} // namespace

// "Color management ..." is grey until the rendering layer installs its sheet; then it runs the
// sheet over the frame for the frame's document.
TEST_F(MainFrame, TheColorManagementCommandRunsTheInstalledSheet)
{
    CMainFrame_Group &frame = start();
    const auto enabled = [&frame] {
        ui::CmdUI state(ID_COLOR_MANAGEMENT);
        ui::CmdCall update{ui::CN_UPDATE_COMMAND_UI, &state};
        frame.OnCmdMsg(ID_COLOR_MANAGEMENT, update);
        return state.handled && state.enabled;
    };
    // Installs an empty hook, so the test begins with no sheet whatever was registered before, and
    // keeps the former one for the end.
    const ColorManagementHook before = RegisterColorManagement({});
    EXPECT_FALSE(enabled());
    ui::ExecuteCommand(frame, ID_COLOR_MANAGEMENT); // nothing to run
    QWidget *parent = nullptr;
    CTheDocument *document = nullptr;
    // The hook writes to local variables by reference, so it must be replaced before the test
    // returns. It shows nothing, and the command therefore comes back at once.
    RegisterColorManagement([&](QWidget *p, CTheDocument *d) {
        parent = p;
        document = d;
    });
    EXPECT_TRUE(enabled());
    ui::ExecuteCommand(frame, ID_COLOR_MANAGEMENT);
    EXPECT_EQ(parent, &frame);
    EXPECT_EQ(document, m_app->GetDocument());
    EXPECT_EQ(ui::LoadString(ID_COLOR_MANAGEMENT), CString("Setup color management\nColor Management"));
    RegisterColorManagement(before);
}

// "&Workspaces ..." is grey until the workspaces layer installs its dialog; then it runs it over
// the frame.
TEST_F(MainFrame, TheWorkspacesCommandRunsTheInstalledDialog)
{
    CMainFrame_Group &frame = start();
    const auto enabled = [&frame] {
        ui::CmdUI state(ID_WORKSPACES);
        ui::CmdCall update{ui::CN_UPDATE_COMMAND_UI, &state};
        frame.OnCmdMsg(ID_WORKSPACES, update);
        return state.handled && state.enabled;
    };
    // An empty hook makes the command grey, and running it then must do no harm. Installing a hook
    // is enough to enable it, with no restart of the frame.
    const WorkspacesDialogHook before = RegisterWorkspacesDialog({});
    EXPECT_FALSE(enabled());
    ui::ExecuteCommand(frame, ID_WORKSPACES); // nothing to run
    QWidget *parent = nullptr;
    RegisterWorkspacesDialog([&](QWidget *p) { parent = p; });
    EXPECT_TRUE(enabled());
    ui::ExecuteCommand(frame, ID_WORKSPACES);
    EXPECT_EQ(parent, &frame);
    RegisterWorkspacesDialog(before);
}
