#pragma once
// What the application tests share: a fresh COstrelApp per test (one Qt application at a time), a
// private configuration folder, the options start-up reads set by the test, a scripted prompter,
// and a sink that records the application channel's command-line events.
#include "app/appstrings.h"
#include "controls/appchannel.h"
#include "controls/options/options.h"
#include "app/mainframe.h"
#include "app/ostrelapp.h"
#include "app/mainwindowstate.h"
#include "document/document.h"
#include "filestore/filestore.h"
#include "foundation/errors/errorreport.h"
#include "foundation/events/events.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/luteditor.h"
#include "tests/platform/ui/uitest.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

class AppTest : public ::testing::Test {
protected:
    // The layers the application stands on, started as the program's main starts them.
    static void SetUpTestSuite()
    {
        RegisterImagingClasses();
        RegisterImagingWidgetClasses();
        StartFoundation();
        StartFileStore();
        StartApp();
    }
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        m_savedOptions = GetOptions().record;
        m_jobTypes = GetOptions().JobTypes;
        m_fileOnNew = GetOptions().FileOnNew;
        GetOptions().JobTypes = 1;
        GetOptions().FileOnNew = false;
        GetMainWindowState() = MainWindowState();
    }
    void TearDown() override
    {
        finish();
        GetOptions().record = m_savedOptions;
        GetOptions().JobTypes = m_jobTypes;
        GetOptions().FileOnNew = m_fileOnNew;
        GetMainWindowState() = MainWindowState();
        if (m_oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }

    // A new application over `args` (without the program name). No splash unless asked for.
    COstrelApp &make(QStringList args = {QStringLiteral("-Embedding")}, StartupHooks hooks = {})
    {
        finish();
        m_app = std::make_unique<COstrelApp>(m_argc, m_argv, args, std::move(hooks));
        return *m_app;
    }
    // make, then InitInstance, which must succeed.
    CMainFrame_Group &start(QStringList args = {QStringLiteral("-Embedding")}, StartupHooks hooks = {})
    {
        make(std::move(args), std::move(hooks));
        const bool started = m_app->InitInstance();
        EXPECT_TRUE(started);
        CMainFrame_Group *frame = m_app->GetMainFrame();
        if (!frame)
            throw std::runtime_error("no main frame");
        QApplication::setActiveWindow(frame);
        return *frame;
    }
    // Ends the application: its frame destroyed, its exit steps run, the application deleted.
    void finish()
    {
        if (!m_app)
            return;
        if (CMainFrame_Group *frame = m_app->GetMainFrame())
            frame->DestroyWindow();
        if (!m_exited)
            m_app->ExitInstance();
        m_app.reset();
        m_exited = false;
    }
    // A saved job file at `name` in the test folder.
    QString makeJobFile(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        StartFileStore();
        CTheDocument document(2, 1);
        auto store = document.GetImplementation();
        EXPECT_TRUE(store && store->CreateJob(CString(path), 0, JobParameters(), false));
        EXPECT_TRUE(store->SaveJob());
        EXPECT_TRUE(store->CloseJob());
        return path;
    }

    QTemporaryDir m_dir;
    uitest::ScriptedPrompter m_prompter;
    std::unique_ptr<COstrelApp> m_app;
    bool m_exited = false;

private:
    int m_argc = 1;
    char m_name[12] = "test_app";
    char *m_argv[2] = {m_name, nullptr};
    QByteArray m_oldConfig;
    COptions::Record m_savedOptions;
    int m_jobTypes = 1;
    bool m_fileOnNew = false;
};

// Records the command-line events with what was true when each arrived.
struct SwitchRecorder : EventSink {
    struct Seen {
        QString text;
        bool frameVisible;
        bool jobOpen;
    };
    std::vector<Seen> seen;
    int OnEvent(EventSource *, Event &event) override
    {
        if (auto *param = dynamic_cast<CmdLineParamEvent *>(&event)) {
            COstrelApp *app = TheApp();
            CMainFrame_Group *frame = app ? app->GetMainFrame() : nullptr;
            CTheDocument *document = app ? app->GetDocument() : nullptr;
            seen.push_back({param->text.qstring(), frame && frame->isVisible(), document && document->IsOpen()});
        }
        return 0;
    }
};
