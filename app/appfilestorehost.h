#pragma once
// The application's answers to the job file store (filestore/filestore.h). The workspaces come from
// a higher layer through WorkspaceHooks; until it installs them, workspaces are off, there is no
// selection and no workspace (the detail-fields command stays grey until details mode registers its
// sheet). Each job file gets a design set over its template folders, or a workspace's.
#include "filestore/filestore.h"

#include <functional>

// What the workspaces layer answers for the host; it installs them at start-up.
struct WorkspaceHooks {
    std::function<bool()> enabled;
    // The selection dialog: true with the chosen code (empty for none) on OK.
    std::function<bool(QWidget *parent, CString &code)> select;
    std::function<std::optional<JobWorkspace>(const CString &code)> find;
    // The workspace's template folders, separated by tabs; empty for an unknown code.
    std::function<CString(const CString &code)> templateFolders;
};
// Installs the hooks (empty ones: none) and answers those they replace.
WorkspaceHooks RegisterWorkspaceHooks(WorkspaceHooks hooks);

class AppFileStoreHost : public FileStoreHost {
public:
    bool WorkspacesEnabled() override;
    bool SelectWorkspace(QWidget *parent, CString &code) override;
    std::optional<JobWorkspace> FindWorkspace(const CString &code) override;
    // A registered design set, watched while the watchers run.
    CDesigns *CreateDesigns() override;
    void DeleteDesigns(CDesigns *designs) override;
    CPacks *GetDesignsPacks(CDesigns *designs) override;
    void SetDesignsSourceFolder(CDesigns *designs, const CString &folder) override;
    // The design set over the template folders of `workspace` and `folder`.
    void SetDesignsSourceJob(CDesigns *designs, const CString &jobWorkspace, const CString &workspace,
                             const CString &folder) override;
    // The guides dialog.
    bool EditAspectRatios(QWidget *parent, CAspectRatios &ratios) override;
    // The "File Properties" sheet over the two sizes.
    bool EditJobProperties(QWidget *parent, JobPropertySizes &sizes) override;
    // The detail fields sheet registered with the document (details mode's); Cancel without one.
    bool HasDetailFieldsSheet() override;
    bool EditDetailFields(QWidget *parent, DetailLevels &levels) override;
};
