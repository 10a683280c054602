#pragma once
// The application's answers to the job file store (filestore/filestore.h). Workspaces and the
// job's other dialogs come with later subsystems; until they are wired here, workspaces are off and
// those dialogs change nothing (the detail-fields command stays grey until details mode registers
// its sheet). Each job file gets a design set over its template folders.
#include "filestore/filestore.h"

class AppFileStoreHost : public FileStoreHost {
public:
    bool WorkspacesEnabled() override { return false; }
    bool SelectWorkspace(QWidget *, CString &) override { return false; }
    std::optional<JobWorkspace> FindWorkspace(const CString &) override { return std::nullopt; }
    // A registered design set, watched while the watchers run.
    CDesigns *CreateDesigns() override;
    void DeleteDesigns(CDesigns *designs) override;
    CPacks *GetDesignsPacks(CDesigns *designs) override;
    void SetDesignsSourceFolder(CDesigns *designs, const CString &folder) override;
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
