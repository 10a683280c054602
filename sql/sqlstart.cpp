/*
 * Hands the job file store and the main frame callbacks that ask GetWorkspaces() anew on each
 * call, so no look-up or dialog is kept between calls and a changed list counts at once.
 */
#include "sql/sqlstart.h"

#include "app/appfilestorehost.h"
#include "app/mainframe.h"
#include "sql/workspacesdlg.h"
#include "sql/workspaceselectdlg.h"

void StartSql()
{
    WorkspaceHooks hooks;
    hooks.enabled = [] { return GetWorkspaces().Enabled; };
    hooks.select = [](QWidget *parent, CString &code) {
        CWorkspaceSelectDlg dialog(GetWorkspaces(), code, parent);
        return dialog.DoModal() == IDOK;
    };
    hooks.find = [](const CString &code) -> std::optional<JobWorkspace> {
        const CWorkspace *w = GetWorkspaces().Find(code);
        // An unknown code answers nullopt here, but an empty text in templateFolders below.
        if (!w)
            return std::nullopt;
        return JobWorkspace{w->Code, UINT(w->Flags), w->AspectRatios, w->DetailFields};
    };
    hooks.templateFolders = [](const CString &code) {
        const CWorkspace *w = GetWorkspaces().Find(code);
        return w ? w->Templates : CString();
    };
    RegisterWorkspaceHooks(std::move(hooks));
    RegisterWorkspacesDialog([](QWidget *parent) {
        CWorkspacesDlg dialog(GetWorkspaces(), parent);
        dialog.DoModal();
    });
}
