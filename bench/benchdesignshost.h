#pragma once
// A file store host whose job template sets read a benchmark's template folder; it registers
// itself for its lifetime and asks nothing else.
#include "filestore/filestore.h"
#include "templates/designs.h"

#include <QString>

#include <memory>

// The job's template sets read the benchmark's template folder; nothing else is asked of it.
class BenchDesignsHost : public FileStoreHost {
public:
    explicit BenchDesignsHost(const QString &folder) : m_folder(folder), m_previous(RegisterFileStoreHost(this)) {}
    ~BenchDesignsHost() override { RegisterFileStoreHost(m_previous); }
    bool WorkspacesEnabled() override { return false; }
    bool SelectWorkspace(QWidget *, CString &) override { return false; }
    std::optional<JobWorkspace> FindWorkspace(const CString &) override { return std::nullopt; }
    CDesigns *CreateDesigns() override
    {
        auto designs = std::make_unique<CDesigns>([](uintptr_t) {});
        designs->MakeWatcher();
        designs->SetSourceFolder(CString(m_folder));
        return designs.release();
    }
    void DeleteDesigns(CDesigns *designs) override { delete designs; }
    CPacks *GetDesignsPacks(CDesigns *designs) override { return &designs->GetPacks(); }
    void SetDesignsSourceFolder(CDesigns *, const CString &) override {}
    void SetDesignsSourceJob(CDesigns *, const CString &, const CString &, const CString &) override {}
    bool EditAspectRatios(QWidget *, CAspectRatios &) override { return false; }
    bool EditJobProperties(QWidget *, JobPropertySizes &) override { return false; }
    bool EditDetailFields(QWidget *, DetailLevels &) override { return false; }

private:
    QString m_folder;
    FileStoreHost *m_previous;
};
