// Pictures of the three workspaces dialogs with rows, for a person to look at (under Xvfb only).
#include "sql/templatepathsdlg.h"
#include "sql/workspacesdlg.h"
#include "sql/workspaceselectdlg.h"

#include "tests/document/dialogs/dialogstest.h"
#include "tests/sql/workspaces/workspacestest.h"

namespace {

using namespace dialogtest;
using namespace workspacestest;

class WorkspacesScreenshots : public DialogTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so without the variable neither the base fixture's setup
        // nor the test body runs.
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R WorkspacesDialogsUnderXvfb";
        DialogTest::SetUp();
        list.Enabled = true;
        // The last argument holds the workspace's flags; 0, 5 and 7 give rows with different bits
        // set.
        list.Add(workspace("SCHOOL", "Schools and nurseries", 0));
        list.Add(workspace("STUDIO", "Portraits in the studio", 5));
        list.Add(workspace("SPORT", "Sports teams", 7));
    }

    CWorkspaces list;
};

TEST_F(WorkspacesScreenshots, Workspaces)
{
    CWorkspacesDlg dlg(list, nullptr);
    // The callback works on the open dialog and closes it itself once the picture is taken, so no
    // user input is needed.
    run<CWorkspacesDlg>(dlg, [](CWorkspacesDlg &d) {
        d.Grid().SetFocusCell(2, CWorkspacesDlg::ColDescription);
        d.Grid().SetSelectedRows(2, 2);
        Screenshot(d, "workspaces.png", {"use default", "Selected workspace"});
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(WorkspacesScreenshots, TemplatePaths)
{
    // The folder list is one string with tabs between the paths, here three folders.
    CString templates(u"/srv/templates/school\t/srv/templates/shared\t/home/studio/templates");
    CTemplatePathsDlg dlg(templates, nullptr);
    run<CTemplatePathsDlg>(dlg, [](CTemplatePathsDlg &d) {
        d.Grid().SetFocusCell(1, 1);
        Screenshot(d, "template-paths.png", {"Template Paths", "..."});
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(WorkspacesScreenshots, SelectWorkspace)
{
    CString code;
    CWorkspaceSelectDlg dlg(list, code, nullptr);
    run<CWorkspaceSelectDlg>(dlg, [](CWorkspaceSelectDlg &d) {
        // The code is typed in lower case although the list holds STUDIO.
        QTest::keyClicks(d.GetDlgItem(CWorkspaceSelectDlg::IDC_CODE), "studio");
        Screenshot(d, "select-workspace.png", {"studio", "No workspace"});
        d.EndDialog(IDCANCEL);
    });
}

} // namespace
