/*
 * Runs the application's start-up, from command line and hooks through InitInstance to the exit
 * code, and checks what is opened, shown, loaded and saved on the way. The AppTest fixture
 * supplies make(), start() and finish(): after make() a test can still set things up before it
 * calls InitInstance itself, while start() returns with start-up done. The settings hooks write to
 * one shared log, passCalls, which has to be cleared before a test relies on its contents. Looped
 * tests call finish() before the next round makes another app.
 */
#include "tests/app/apptest.h"

#include "app/appstrings.h"
#include "platform/ui/window/cmdrouter.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/window/recentfilelist.h"
#include "platform/ui/strings.h"

#include <QTimer>
#include <QWidget>
#include <string>

namespace {

std::vector<std::string> passCalls;
// The row number is a template argument, so each table row gets its own function without
// parameters: loadRow<2> logs "load2".
template <int N> void loadRow()
{
    passCalls.push_back("load" + std::to_string(N));
}
template <int N> void saveRow()
{
    passCalls.push_back("save" + std::to_string(N));
}
const SettingsRow kHookRows[] = {
    {"one", loadRow<1>, saveRow<1>}, {"two", loadRow<2>, saveRow<2>}, {"three", loadRow<3>, saveRow<3>}};

StartupHooks recordingHooks()
{
    StartupHooks hooks;
    // The hooks refer to kHookRows, which has static storage and so outlives the returned object.
    hooks.settings = kHookRows;
    hooks.settingsCount = std::size(kHookRows);
    return hooks;
}

using StartUp = AppTest;

TEST_F(StartUp, ScreenBelow800x600EndsWithItsMessage)
{
    struct Case {
        const char *what;
        QRect screen;
        bool starts;
    };
    // Each failing size is one pixel short in one direction and ample in the other, so both limits
    // are tested apart; exactly 800 x 600 must pass.
    const Case cases[] = {
        {"799 x 1200", QRect(0, 0, 799, 1200), false},
        {"1280 x 599", QRect(0, 0, 1280, 599), false},
        {"800 x 600", QRect(0, 0, 800, 600), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The prompter and the log live longer than one round, so leftovers from the previous size
        // would spoil the checks.
        m_prompter.boxes.clear();
        passCalls.clear();
        StartupHooks hooks = recordingHooks();
        hooks.screen = [&] { return c.screen; };
        COstrelApp &app = make({QStringLiteral("-Embedding")}, hooks);
        EXPECT_EQ(app.InitInstance(), c.starts);
        if (c.starts) {
            EXPECT_TRUE(m_prompter.boxes.empty());
            finish();
            continue;
        }
        ASSERT_EQ(m_prompter.boxes.size(), 1u);
        EXPECT_EQ(m_prompter.boxes[0].text, ui::LoadString(IDS_SCREEN_TOO_SMALL));
        // A refused start still gives exit code 0; the failure shows only in InitInstance's result
        // and the message box.
        EXPECT_EQ(app.AbortStart(), 0);
        m_exited = true;
        // An early failure neither loaded nor saved any module's settings.
        EXPECT_TRUE(passCalls.empty());
        finish();
    }
}

TEST_F(StartUp, RegistersTheControlsWindowClasses)
{
    StartupHooks hooks = recordingHooks();
    hooks.screen = [] { return QRect(0, 0, 1280, 1024); };
    COstrelApp &app = make({QStringLiteral("-Embedding")}, hooks);
    ASSERT_TRUE(app.InitInstance());
    QWidget parent;
    for (const char *name :
         {"jzbMenuListCtl", "jzbPickListCtl", "hvzOwnerCtl", "hvzOwnerCellCtl", "jzbGridCtl", "hvzButtonListCtl"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(ui::ControlFactory::Make(CString(name), &parent), nullptr);
    }
    finish();
}

TEST_F(StartUp, SettingsPassRunsInTableOrderAndExitCodeFollowsTheLoop)
{
    struct Case {
        const char *what;
        int loopResult;
        int exitCode;
    };
    for (const Case &c : {Case{"loop 0 gives ExitInstance's 0", 0, 0}, Case{"loop 7 wins", 7, 7}}) {
        SCOPED_TRACE(c.what);
        passCalls.clear();
        start({QStringLiteral("-Embedding")}, recordingHooks());
        EXPECT_EQ(passCalls, (std::vector<std::string>{"load1", "load2", "load3"}));
        // Queued before Run because QCoreApplication::exit does nothing until an event loop is
        // running; the timer fires once Run has entered it.
        QTimer::singleShot(0, [&] { QCoreApplication::exit(c.loopResult); });
        EXPECT_EQ(m_app->Run(), c.exitCode);
        m_exited = true;
        // The log was not cleared after start(), so this also shows that saving follows the loads
        // and goes in table order, not in reverse.
        EXPECT_EQ(passCalls, (std::vector<std::string>{"load1", "load2", "load3", "save1", "save2", "save3"}));
        finish();
    }
}

TEST_F(StartUp, FileThenSwitchesRaisedInOrderBeforeTheFrameShows)
{
    const QString job = m_dir.filePath(QStringLiteral("job.gqv"));
    make({job, QStringLiteral("-a"), QStringLiteral("/b"), QStringLiteral("-Embedding")});
    makeJobFile(QStringLiteral("job.gqv"));
    SwitchRecorder recorder;
    // The switches are raised inside InitInstance, so the recorder must be attached before it, and
    // detached before it goes out of scope.
    AppChannel().Attach(&recorder);
    ASSERT_TRUE(m_app->InitInstance());
    AppChannel().Detach(&recorder);
    // Three entries for -a, /b and -Embedding: the job path is not raised as a switch, and the
    // texts come without their "-" or "/".
    ASSERT_EQ(recorder.seen.size(), 3u);
    EXPECT_EQ(recorder.seen[0].text, QStringLiteral("a"));
    EXPECT_EQ(recorder.seen[1].text, QStringLiteral("b"));
    for (const auto &seen : recorder.seen) {
        EXPECT_TRUE(seen.jobOpen) << seen.text.toStdString();
        EXPECT_FALSE(seen.frameVisible) << seen.text.toStdString();
    }
    EXPECT_TRUE(m_app->GetMainFrame()->isVisible());
    EXPECT_EQ(m_app->GetMainFrame()->windowTitle(), QStringLiteral("Tessalin - job.gqv"));
}

TEST_F(StartUp, JobAtStartByOptionsAndJobTypes)
{
    struct Case {
        const char *what;
        int jobTypes;
        bool fileOnNew;
        bool connects; // what the database hook answers; null hook when false
        bool starts;
        bool jobOpen;
        bool asksConnection;
    };
    const Case cases[] = {
        {"job file kind: a new untitled job", 1, false, false, true, true, false},
        {"only job files: a new untitled job", 3, false, false, true, true, false},
        {"FileOnNew: no job", 1, true, false, true, false, false},
        {"mainly SQL, no connection: goes on", 0, true, false, true, false, true},
        {"only SQL, no connection: ends", 2, true, false, false, false, true},
        {"only SQL, connected: goes on", 2, true, true, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both options are set in every round, before InitInstance reads them, so no round depends
        // on the one before.
        GetOptions().JobTypes = c.jobTypes;
        GetOptions().FileOnNew = c.fileOnNew;
        int asked = 0;
        StartupHooks hooks;
        // Either hook counts the call first and then answers through the comma operator. With
        // JobTypes 2 and the answer false, asked becomes positive and InitInstance fails; with
        // JobTypes 0 the same answer lets start-up go on.
        if (c.connects)
            hooks.connectSql = [&](QWidget *) { return ++asked, true; };
        else
            hooks.connectSql = [&](QWidget *) { return ++asked, false; };
        COstrelApp &app = make({QStringLiteral("-Embedding")}, hooks);
        EXPECT_EQ(app.InitInstance(), c.starts);
        EXPECT_EQ(asked > 0, c.asksConnection);
        if (c.starts) {
            // Checked only after a successful start, so jobOpen has no effect in the row that
            // ends.
            EXPECT_EQ(app.GetDocument()->IsOpen(), c.jobOpen);
            EXPECT_EQ(app.GetMainFrame()->windowTitle(),
                      c.jobOpen ? QStringLiteral("Tessalin - <untitled>") : QStringLiteral("Tessalin"));
        } else {
            app.AbortStart();
            m_exited = true;
        }
        finish();
    }
}

TEST_F(StartUp, CommandLineJobThatFailsToOpenIsShownAndStartUpGoesOn)
{
    // The store raises for a missing file: the error is shown once, then start-up goes on as if
    // no file had been named (a new job).
    COstrelApp &app = make({m_dir.filePath(QStringLiteral("missing.gqv")), QStringLiteral("-Embedding")});
    ASSERT_TRUE(app.InitInstance());
    ASSERT_EQ(m_prompter.boxes.size(), 1u);
    EXPECT_TRUE(m_prompter.boxes[0].text.qstring().startsWith(QStringLiteral("Cannot open file.")));
    EXPECT_TRUE(app.GetDocument()->IsOpen());
    EXPECT_EQ(app.GetMainFrame()->windowTitle(), QStringLiteral("Tessalin - <untitled>"));
}

TEST_F(StartUp, RecentListEntryOpensTheJobAndTheCaptionFollows)
{
    CMainFrame_Group &frame = start();
    const QString job = makeJobFile(QStringLiteral("recent.gqv"));
    const QString other = makeJobFile(QStringLiteral("other.gqv"));
    // The job added last comes first in the list: other.gqv becomes entry 1 and recent.gqv entry
    // 2.
    m_app->AddToRecentFileList(CString(job));
    m_app->AddToRecentFileList(CString(other));
    // The second entry: enabled, and choosing it opens that job.
    ui::CmdUI second(ui::ID_FILE_MRU_FILE1 + 1);
    ui::UpdateCommand(frame, second);
    EXPECT_TRUE(second.enabled);
    // With only two jobs in the list, the fourth entry has nothing to open and must be disabled.
    ui::CmdUI fourth(ui::ID_FILE_MRU_FILE4);
    ui::UpdateCommand(frame, fourth);
    EXPECT_FALSE(fourth.enabled);
    EXPECT_TRUE(ui::ExecuteCommand(frame, ui::ID_FILE_MRU_FILE1 + 1));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Tessalin - recent.gqv"));
    // Entry 1 must still be other.gqv here, so the check relies on opening entry 2 not having
    // moved recent.gqv to the front.
    EXPECT_TRUE(ui::ExecuteCommand(frame, ui::ID_FILE_MRU_FILE1));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Tessalin - other.gqv"));
}

} // namespace
