#pragma once
// Shared set-up of the details mode window tests: a document over a job file in a temporary
// folder, the profile in the test's own folder (python's json reads it back), and recording data
// pages in the view's page maker (the old maker put back afterwards). A recording page notes what
// the view and the frame ask of it (with the mode of the other-details view at that moment, so the
// order of the panes shows), its activations, the shared commands it sees, and answers the
// subject-selection request of the folders tree with the subjects it is given.
#include "controls/widgets/mytreectrl.h"
#include "details/data/detailsdataview.h"
#include "details/detailsframe.h"
#include "details/detailsstart.h"
#include "details/data/otherdetailsview.h"
#include "tests/filestore/gqvtest.h"

#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <string>
#include <vector>

namespace detailsmodetest {

using Log = std::vector<std::string>;

// A command every page sees and none takes.
constexpr UINT kProbe = 40011;
// A command every page answers while it is the active page.
constexpr UINT kShared = 40012;
// A command only the folders page (tab 2) handles.
constexpr UINT kFoldersPageOnly = 40013;

// The tree's open label editor; null when none shows (editors that ended are gone first).
inline QLineEdit *OpenLabelEditor(CMyTreeCtrl &tree)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QLineEdit *editor : tree.viewport()->findChildren<QLineEdit *>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

inline std::string text(const CString &s)
{
    return s.qstring().toStdString();
}

class RecordingPage : public CDetailsDataView::CPage, public EventSink {
public:
    RecordingPage(int tab, Log &log, const COtherDetailsView *const *other, CTheDocument *document)
        : m_tab(tab), m_log(log), m_other(other), m_document(document)
    {
        m_document->Attach(this);
        OnCommandEx(kProbe, [this](UINT) {
            note("probe");
            return false;
        });
        OnCommand(kShared, [this] { note("shared"); });
        OnUpdate(kShared, [this](ui::CmdUI &cmd) {
            if (!IsActive())
                cmd.ContinueRouting();
            else
                cmd.Enable(true);
        });
        if (tab == 2)
            OnCommand(kFoldersPageOnly, [this] { note("folders page only"); });
        for (UINT id : {CDetailsFrame::ID_DELETE, CDetailsFrame::ID_RENAME, CDetailsFrame::ID_DELETE_WITH_IMAGES}) {
            OnCommand(id, [this, id] { note("command " + std::to_string(id)); });
            OnUpdate(id, [](ui::CmdUI &cmd) { cmd.Enable(true); });
        }
    }

    ~RecordingPage() override { m_document->Detach(this); }

    void ShowAll() override { noteShow("all", CString()), CPage::ShowAll(); }
    void ShowNothing() override { noteShow("nothing", CString()), CPage::ShowNothing(); }
    void ShowUnallocated() override { noteShow("unallocated", CString()), CPage::ShowUnallocated(); }
    void ShowFolder(const CString &id) override { noteShow("folder", id), CPage::ShowFolder(id); }
    void ShowFamily(const CString &id) override { noteShow("family", id), CPage::ShowFamily(id); }
    void SelectObject(const CString &id) override { note("select " + text(id)); }
    void SetSearchText(const CString &search) override
    {
        note("search " + text(search));
        CPage::SetSearchText(search);
    }
    void OnActivate(bool active) override { note(active ? "on" : "off"); }

    int OnEvent(EventSource *, Event &event) override
    {
        auto *request = dynamic_cast<ItemSelectionRequestEvent *>(&event);
        if (!request || !IsActive() || request->answered)
            return 0;
        request->answered = true;
        if (answer.size() == 1) {
            request->answer = 1;
            request->id = answer.front();
        } else if (!answer.empty()) {
            request->answer = 2;
            request->ids.assign(answer.begin(), answer.end());
        }
        return 0;
    }

    // The subjects the page answers the tree's request with.
    std::vector<CString> answer;

private:
    void note(const std::string &what) { m_log.push_back(std::to_string(m_tab) + ":" + what); }
    void noteShow(const char *what, const CString &id)
    {
        std::string line = std::string(what);
        if (!id.IsEmpty())
            line += " " + text(id);
        if (*m_other)
            line += " (other " + std::to_string((*m_other)->GetMode()) + ")";
        note(line);
    }

    int m_tab;
    Log &m_log;
    const COtherDetailsView *const *m_other;
    CTheDocument *m_document;
};

class DetailsModeTest : public gqvtest::StoreTest {
protected:
    DetailsModeTest()
    {
        StartDetails();
        m_maker = CDetailsDataView::RegisterPageMaker([this](int tab) {
            auto *page = new RecordingPage(tab, log, &other, document.get());
            pages[size_t(tab)] = page;
            return page;
        });
    }
    ~DetailsModeTest() override
    {
        main.reset();
        CDetailsDataView::RegisterPageMaker(m_maker);
    }

    // The frame inside a main window of 1000 x 700, shown; the job is created after it, as the
    // program makes its frames first.
    void makeFrame(bool createJob = true)
    {
        main = std::make_unique<ui::FrameWnd>();
        frame = CDetailsFrame::Make(document.get(), main.get());
        ASSERT_TRUE(frame);
        other = &frame->OtherView();
        main->setCentralWidget(frame);
        main->resize(1000, 700);
        main->show();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        if (createJob) {
            ASSERT_TRUE(document->CreateJob(path("details.gqv"), 0, {}, false));
        }
    }

    // Runs `script` with python (sys.argv[1]: the profile's file); fails the test when it fails.
    static void checkProfile(const QString &script)
    {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), script, QString::fromUtf8(qgetenv("XDG_CONFIG_HOME")) + "/Brand/Product.json"});
        ASSERT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    }

    // The settings of this test (a member: made before the frame, gone after it).
    gqvtest::IsolatedSettings isolated;
    Log log;
    std::array<RecordingPage *, CDetailsDataView::kPageCount> pages{};
    const COtherDetailsView *other = nullptr;
    std::unique_ptr<ui::FrameWnd> main;
    CDetailsFrame *frame = nullptr;

private:
    CDetailsDataView::PageMaker m_maker;
};

} // namespace detailsmodetest
