/*
 * Answers the job file store by passing its questions on: workspace questions to the installed
 * hooks, edits to the application's dialogs, and design-set requests to the CDesigns object
 * itself. The workspace methods read one shared WorkspaceHooks record, which
 * RegisterWorkspaceHooks replaces whole. A design set leaves CreateDesigns as a raw pointer that
 * the caller then owns and hands back to DeleteDesigns.
 */
#include "app/appfilestorehost.h"
#include "templates/designs.h"

#include "controls/options/propertiesdlg.h"
#include "document/detailfieldseditor.h"
#include "app/aspectratiosdlg.h"

#include <utility>

namespace {
constexpr int kSizesPageSet = 0; // the sheet with the "Bitmap sizes" page

// A static inside the function is built on first use, so hooks can be installed or asked for at
// any point of start-up.
WorkspaceHooks &workspaceHooks()
{
    static WorkspaceHooks hooks;
    return hooks;
}
} // namespace

// The caller can keep the returned set and register it again later to restore the earlier state.
WorkspaceHooks RegisterWorkspaceHooks(WorkspaceHooks hooks)
{
    return std::exchange(workspaceHooks(), std::move(hooks));
}

bool AppFileStoreHost::WorkspacesEnabled()
{
    const WorkspaceHooks &hooks = workspaceHooks();
    // Calling an empty std::function throws, so this test, like those in the methods below, turns
    // an unset hook into a plain answer.
    return hooks.enabled && hooks.enabled();
}

bool AppFileStoreHost::SelectWorkspace(QWidget *parent, CString &code)
{
    const WorkspaceHooks &hooks = workspaceHooks();
    return hooks.select && hooks.select(parent, code);
}

std::optional<JobWorkspace> AppFileStoreHost::FindWorkspace(const CString &code)
{
    const WorkspaceHooks &hooks = workspaceHooks();
    return hooks.find ? hooks.find(code) : std::nullopt;
}

bool AppFileStoreHost::EditAspectRatios(QWidget *parent, CAspectRatios &ratios)
{
    return CAspectRatiosDlg::Edit(ratios, parent);
}

bool AppFileStoreHost::EditJobProperties(QWidget *parent, JobPropertySizes &sizes)
{
    // The sheet edits its own int copies; `sizes` is written only after OK, so Cancel leaves it as
    // it was.
    CPropertiesDlg sheet(kSizesPageSet, parent);
    sheet.m_nStoredImageSize = int(sizes.finalSizeKB);
    sheet.m_nPreviewSize = int(sizes.draftSizeKB);
    if (sheet.DoModal() != IDOK)
        return false;
    sizes.finalSizeKB = UINT32(sheet.m_nStoredImageSize);
    sizes.draftSizeKB = UINT32(sheet.m_nPreviewSize);
    return true;
}

CDesigns *AppFileStoreHost::CreateDesigns()
{
    return ::CreateDesigns().release();
}

void AppFileStoreHost::DeleteDesigns(CDesigns *designs)
{
    delete designs;
}

CPacks *AppFileStoreHost::GetDesignsPacks(CDesigns *designs)
{
    return &designs->GetPacks();
}

void AppFileStoreHost::SetDesignsSourceFolder(CDesigns *designs, const CString &folder)
{
    designs->SetSourceFolder(folder);
}

void AppFileStoreHost::SetDesignsSourceJob(CDesigns *designs, const CString &jobWorkspace, const CString &workspace,
                                           const CString &folder)
{
    const WorkspaceHooks &hooks = workspaceHooks();
    // Without the hook the workspace contributes an empty folder text, while the job's own
    // workspace code and `folder` are still passed on.
    designs->SetSourceJob(jobWorkspace, hooks.templateFolders ? hooks.templateFolders(workspace) : CString(), folder);
}

bool AppFileStoreHost::HasDetailFieldsSheet()
{
    return HasDetailFieldsEditor();
}

bool AppFileStoreHost::EditDetailFields(QWidget *parent, DetailLevels &levels)
{
    return EditDetailFieldsSheet(parent, levels);
}
