#pragma once
// The application's answers to the job file store (filestore/filestore.h). Workspaces, the
// design sets and the job's other dialogs come with later subsystems; until they are wired here,
// workspaces are off, a job has no design set and those dialogs change nothing (the detail-fields
// command stays grey).
#include "filestore/filestore.h"

class AppFileStoreHost : public FileStoreHost {
public:
    bool WorkspacesEnabled() override { return false; }
    bool SelectWorkspace(QWidget *, CString &) override { return false; }
    std::optional<JobWorkspace> FindWorkspace(const CString &) override { return std::nullopt; }
    CDesigns *CreateDesigns() override { return nullptr; }
    void DeleteDesigns(CDesigns *) override {}
    void SetDesignsSourceFolder(CDesigns *, const CString &) override {}
    void SetDesignsSourceJob(CDesigns *, const CString &, const CString &, const CString &) override {}
    bool EditAspectRatios(QWidget *parent, CAspectRatios &ratios) override { return ratios.Edit(parent); }
    // The "File Properties" sheet over the two sizes.
    bool EditJobProperties(QWidget *parent, JobPropertySizes &sizes) override;
    bool EditDetailFields(QWidget *, DetailLevels &) override { return false; }
};
