#pragma once
// The application's answers to the job file store (filestore/filestorehost.h). Workspaces, the
// design sets and the job's dialogs come with later subsystems; until they are wired here,
// workspaces are off, a job has no design set and the dialogs change nothing.
#include "filestore/filestorehost.h"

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
    bool EditJobProperties(QWidget *, JobPropertySizes &) override { return false; }
    bool EditDetailFields(QWidget *, DetailLevels &) override { return false; }
};
