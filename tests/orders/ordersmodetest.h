#pragma once
// Shared set-up of the Orders mode's window tests: a document over a job file in a temporary
// folder, the profile in the test's own folder (read back with python's json), and four recording
// pages registered in the view's page table (the old makers put back afterwards). A recording page
// notes its activations, the finds it answers, the commands it sees, and answers the shared
// command kShared only while active (passing its update on while inactive).
#include "controls/options/options.h"
#include "orders/ordersview.h"
#include "platform/settings/profile.h"
#include "tests/filestore/gqvtest.h"

#include <QProcess>
#include <QSettings>
#include <string>
#include <vector>

namespace ordersmodetest {

// A command every page sees and none takes (the pages note the order they see it in).
constexpr UINT kProbe = 40001;
// A command every page answers while active ("Select all" style).
constexpr UINT kShared = 40002;

class RecordingPage : public COrdersView::CPage {
public:
    RecordingPage(COrdersView *view, int tab, std::vector<std::string> &log) : CPage(view), m_tab(tab), m_log(log)
    {
        OnCommandEx(kProbe, [this](UINT) {
            note("probe");
            return false;
        });
        OnCommand(kShared, [this] { note("shared"); });
        OnUpdate(kShared, [this](ui::CmdUI &cmd) {
            if (!IsActive()) {
                cmd.ContinueRouting();
                return;
            }
            note("update");
            cmd.Enable(true);
        });
    }

    void OnActivate(bool active) override { note(active ? "on" : "off"); }
    bool FindSubject(const CString &id) override { return find("subject", id); }
    bool FindFamily(const CString &id) override { return find("family", id); }
    bool FindCustomer(const CString &id) override { return find("customer", id); }
    bool FindOrder(const CString &text) override { return find("order", text); }
    bool CanFindNext() override { return find("next?", CString()); }

    bool answer = true;

private:
    void note(const char *what) { m_log.push_back(std::to_string(m_tab) + ":" + what); }
    bool find(const char *what, const CString &id)
    {
        m_log.push_back(std::to_string(m_tab) + ":" + what + " " + id.qstring().toStdString() +
                        (isVisible() ? "" : " hidden"));
        return answer;
    }

    int m_tab;
    std::vector<std::string> &m_log;
};

// The profile in the test's folder, organisation "Brand" and application "Product".
class PrivateProfile {
public:
    explicit PrivateProfile(const QString &folder)
        : m_folder(folder), m_oldConfig(qgetenv("XDG_CONFIG_HOME")),
          m_oldOrganisation(QCoreApplication::organizationName()),
          m_oldApplication(QCoreApplication::applicationName()), m_oldFormat(QSettings::defaultFormat())
    {
        qputenv("XDG_CONFIG_HOME", folder.toUtf8());
        QCoreApplication::setApplicationName(QStringLiteral("Product"));
        SetRegistryKey(u"Brand");
    }
    ~PrivateProfile()
    {
        if (m_oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
        QCoreApplication::setOrganizationName(m_oldOrganisation);
        QCoreApplication::setApplicationName(m_oldApplication);
        QSettings::setDefaultFormat(m_oldFormat);
    }
    QString file() const { return m_folder + QStringLiteral("/Brand/Product.json"); }

private:
    QString m_folder;
    QByteArray m_oldConfig;
    QString m_oldOrganisation;
    QString m_oldApplication;
    QSettings::Format m_oldFormat;
};

// The filter options, put back after each test.
struct SavedOrdersOptions {
    SavedOrdersOptions()
        : filter(GetOptions().OrdersFilter), sort(GetOptions().OrdersSort),
          descending(GetOptions().OrdersSortDescending), completed(GetOptions().OrdersShowCompleted),
          set(GetOptions().OrdersFilterSet)
    {
    }
    ~SavedOrdersOptions()
    {
        GetOptions().OrdersFilter = filter;
        GetOptions().OrdersSort = sort;
        GetOptions().OrdersSortDescending = descending;
        GetOptions().OrdersShowCompleted = completed;
        GetOptions().OrdersFilterSet = set;
    }
    int filter, sort;
    bool descending, completed;
    CString set;
};

class OrdersModeTest : public gqvtest::StoreTest {
protected:
    OrdersModeTest() : profile(dir.filePath(QStringLiteral("config")))
    {
        for (int tab = 0; tab < COrdersView::kPageCount; ++tab)
            m_makers[tab] = COrdersView::RegisterPage(tab, [this, tab](COrdersView *view) {
                auto *page = new RecordingPage(view, tab, log);
                pages[tab] = page;
                return page;
            });
    }
    ~OrdersModeTest() override
    {
        for (int tab = 0; tab < COrdersView::kPageCount; ++tab)
            COrdersView::RegisterPage(tab, m_makers[tab]);
    }

    // A view over the document, created inside `parent` (a new window when null) at 800 x 600, shown.
    COrdersView *makeView(QWidget *parent = nullptr)
    {
        if (!parent) {
            m_window = std::make_unique<QWidget>();
            parent = m_window.get();
        }
        auto *view = new COrdersView(document.get());
        EXPECT_TRUE(view->Create(parent, CRect(0, 0, 800, 600), 0xE900));
        view->window()->show();
        return view;
    }

    // Runs a python script over the profile file (argv[1]); fails the test when it fails.
    void checkProfile(const QString &script)
    {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, profile.file()});
        python.waitForFinished(30000);
        EXPECT_TRUE(python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0)
            << (python.readAllStandardOutput() + python.readAllStandardError()).toStdString();
    }

    SavedOrdersOptions savedOptions;
    PrivateProfile profile;
    std::vector<std::string> log;
    RecordingPage *pages[COrdersView::kPageCount] = {};

private:
    COrdersView::PageMaker m_makers[COrdersView::kPageCount];
    std::unique_ptr<QWidget> m_window;
};

} // namespace ordersmodetest
