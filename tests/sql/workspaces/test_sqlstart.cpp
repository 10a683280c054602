// The workspaces wired in by the layer's start: with workspaces enabled, creating a job file shows
// the select dialog (Cancel abandons the creation) and the job takes the fields, guides and template
// folders the workspace's flags allow; "&Workspaces ..." opens the dialog on the process-wide list.
#include "sql/sqlstart.h"

#include "app/appfilestorehost.h"
#include "app/mainframe.h"
#include "sql/workspaceselectdlg.h"
#include "imaging/include/hvz/imaging.h"
#include "templates/designfile.h"
#include "templates/designs.h"
#include "templates/designtemplate.h"
#include "tests/document/dialogs/dialogstest.h"
#include "tests/sql/workspaces/workspacestest.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>

namespace {

using namespace workspacestest;

class SqlStart : public dialogtest::DialogTest {
protected:
    void SetUp() override {} // no job: each test creates its own

    // Each Register function returns what was registered before, so passing an empty hook both
    // fetches the old one for the destructor and leaves the slot clear. This has to come before
    // StartSql, which registers the layer's own hooks.
    SqlStart() : m_hooks(RegisterWorkspaceHooks({})), m_dialog(RegisterWorkspacesDialog({}))
    {
        m_previousHost = RegisterFileStoreHost(&m_appHost);
        StartSql();
        // The list is shared by the whole process, so it is emptied before the two known
        // workspaces go in.
        GetWorkspaces().Clear();
        CWorkspace own = workspace("studio", "Own fields and guides", 0);
        own.DetailFields = m_levels;
        own.AspectRatios.ImageTrim.IsOn = true;
        own.Templates = CString(u"/srv/studio\t/srv/shared");
        GetWorkspaces().Add(own);
        // This workspace gets the same fields as the first, but its flag says to use the defaults.
        // A job that shows m_levels here would prove that the flag was ignored.
        CWorkspace guides = workspace("guides", "Own guides only", CWorkspace::UseDefaultDetailFields);
        guides.DetailFields = m_levels;
        guides.AspectRatios.ImageTrim.IsOn = true;
        GetWorkspaces().Add(guides);
        GetWorkspaces().Enabled = true;
    }
    // Everything process-wide is put back. The previous host is registered again in the
    // destructor's body, before m_appHost is destroyed as a member, so no pointer to a dead host
    // stays behind.
    ~SqlStart() override
    {
        GetWorkspaces().Clear();
        GetWorkspaces().Enabled = false;
        RegisterFileStoreHost(m_previousHost);
        RegisterWorkspaceHooks(std::move(m_hooks));
        RegisterWorkspacesDialog(std::move(m_dialog));
    }

    // Answers the next select dialog: types `code` and presses OK, or presses Cancel when null.
    static void answerSelect(const char *code)
    {
        // The queued call runs only when an event loop does, which is the loop of the modal dialog
        // that CreateJob opens. So answerSelect has to be called before CreateJob; a direct call
        // would look for the dialog before it exists.
        QMetaObject::invokeMethod(
            qApp,
            [code] {
                auto *dialog = dynamic_cast<CWorkspaceSelectDlg *>(QApplication::activeModalWidget());
                // A failed ASSERT returns from the lambda only, not from the test that queued it.
                ASSERT_TRUE(dialog) << "no select dialog";
                if (code)
                    QTest::keyClicks(dialog->GetDlgItem(CWorkspaceSelectDlg::IDC_CODE), code);
                click(dialog->GetDlgItem(code ? IDOK : IDCANCEL));
            },
            Qt::QueuedConnection);
    }

    // These must differ from the default fields, or the tests could not tell own fields from
    // default ones.
    const DetailLevels m_levels = levels(true);
    AppFileStoreHost m_appHost;

private:
    WorkspaceHooks m_hooks;
    WorkspacesDialogHook m_dialog;
    FileStoreHost *m_previousHost = nullptr;
};

TEST_F(SqlStart, CreatingAJobAsksForTheWorkspace)
{
    // What is typed and what the job stores are listed apart: "STUDIO" finds the workspace
    // regardless of case, and the job keeps the code as the list spells it, "studio".
    struct Case {
        const char *typed;
        const char *code;
        bool ownFields, ownGuides;
    };
    for (const Case &c : {Case{"STUDIO", "studio", true, true}, Case{"guides", "guides", false, true}}) {
        SCOPED_TRACE(c.code);
        answerSelect(c.typed);
        ASSERT_TRUE(store().CreateJob(path("job.gqv"), 0, {}, false));
        EXPECT_EQ(store().GetWorkspaceCode(), CString(c.code));
        EXPECT_EQ(store().GetDetailFieldSet().itemFields == m_levels.itemFields, c.ownFields);
        EXPECT_EQ(store().GetAspectRatios(-1).ImageTrim.IsOn, c.ownGuides);
        // The next round creates its job at the same path, so this one is closed first.
        ASSERT_TRUE(store().CloseJob());
    }

    // A cancelled creation must return false and also leave no file on disk.
    answerSelect(nullptr);
    EXPECT_FALSE(store().CreateJob(path("cancelled.gqv"), 0, {}, false));
    EXPECT_FALSE(QFileInfo::exists(path("cancelled.gqv").qstring()));

    GetWorkspaces().Enabled = false;
    ASSERT_TRUE(store().CreateJob(path("plain.gqv"), 0, {}, false)); // no dialog: none is answered
    EXPECT_TRUE(store().GetWorkspaceCode().IsEmpty());
    EXPECT_EQ(store().GetDetailFieldSet().itemFields, GetDefaultDetailFields().itemFields);
}

// The host answers from the process-wide list, the template folders included.
TEST_F(SqlStart, TheHostAnswersFromTheList)
{
    EXPECT_TRUE(m_appHost.WorkspacesEnabled());
    const std::optional<JobWorkspace> found = m_appHost.FindWorkspace(CString("Studio"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->code, CString("studio"));
    EXPECT_EQ(found->flags, 0u);
    EXPECT_TRUE(found->aspectRatios.ImageTrim.IsOn);
    EXPECT_EQ(found->detailFields.itemFields, m_levels.itemFields);
    EXPECT_FALSE(m_appHost.FindWorkspace(CString("none")));

    // Registering an empty set is how the current hooks are read: they come back as the return
    // value and are registered again below.
    const WorkspaceHooks hooks = RegisterWorkspaceHooks({});
    EXPECT_EQ(hooks.templateFolders(CString("STUDIO")), CString(u"/srv/studio\t/srv/shared"));
    EXPECT_TRUE(hooks.templateFolders(CString("none")).IsEmpty());
    RegisterWorkspaceHooks(hooks);
}

// A new job's design set lists the templates of the workspace's folders unless its flag 4 says the
// program's folders (none here).
TEST_F(SqlStart, ANewJobListsTheTemplatesOfTheWorkspaceFolders)
{
    RegisterImagingClasses();
    const QString folder = dir.filePath("workspace templates");
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(4);
    ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(folder + "/group.tgt")));
    design->SaveContents(storage.get());
    CommitDesignStorage(storage.get());
    // The contents are committed and this reference to the storage is dropped before any folder is
    // listed, so the template is complete on disk by then.
    storage = nullptr;
    // With the program's folders emptied, group.tgt can come only from the workspace's own folder.
    // With the default-templates flag set it must therefore not be listed at all.
    const FolderList programFolders = TemplateFilePaths[0];
    TemplateFilePaths[0].clear();
    StartDesignWatchers();
    for (int flags : {0, CWorkspace::UseDefaultTemplates}) {
        SCOPED_TRACE(flags);
        GetWorkspaces().Clear();
        CWorkspace w = workspace("studio", "", flags);
        // The first folder does not exist; it must not keep the second one from being listed.
        w.Templates = CString(u"/nowhere\t") + CString(folder);
        GetWorkspaces().Add(w);
        answerSelect("studio");
        ASSERT_TRUE(store().CreateJob(path("templates.gqv"), 0, {}, true));
        CDesigns *designs = document->GetDesigns();
        ASSERT_TRUE(designs);
        bool listed = false;
        // The template may turn up in any folder of the design set, so all are searched and only
        // the end of the path is compared.
        for (int i = 0; i < int(designs->GetFolders().size()); ++i)
            for (int t = 0; t < designs->GetTemplateCount(i); ++t)
                listed = listed || designs->GetTemplatePath(i, t).qstring().endsWith("group.tgt");
        EXPECT_EQ(listed, flags == 0);
        ASSERT_TRUE(store().CloseJob());
    }
    StopDesignWatchers();
    TemplateFilePaths[0] = programFolders;
}

TEST_F(SqlStart, TheWorkspacesCommandEditsTheProcessWideList)
{
    // The hook can be read only by replacing it, so it is put back at once. It was cleared in the
    // constructor before StartSql, so a hook found here comes from StartSql.
    const WorkspacesDialogHook hook = RegisterWorkspacesDialog({});
    ASSERT_TRUE(hook);
    RegisterWorkspacesDialog(hook);
    int rows = 0;
    QMetaObject::invokeMethod(
        qApp,
        [&rows] {
            auto *dialog = dynamic_cast<CWorkspacesDlg *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog) << "no workspaces dialog";
            rows = dialog->Grid().GetRowCount(false) - dialog->Grid().GetFixedRowCount();
            // Grid rows count the fixed heading row, so row 2 is the second workspace, "guides".
            // Removing it and pressing OK must leave only "studio" in the process-wide list.
            dialog->Grid().SetFocusCell(2, CWorkspacesDlg::ColCode);
            click(dialog->GetDlgItem(CWorkspacesDlg::IDC_REMOVE));
            click(dialog->GetDlgItem(IDOK));
        },
        Qt::QueuedConnection);
    // The dialog is modal, so this call returns only after the queued lambda has pressed OK; rows
    // is filled by then and still alive while the lambda writes to it.
    hook(nullptr);
    EXPECT_EQ(rows, 2);
    ASSERT_EQ(GetWorkspaces().GetCount(), 1);
    EXPECT_EQ(GetWorkspaces().GetAt(0).Code, CString("studio"));
}

} // namespace
