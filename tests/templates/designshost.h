#pragma once
// What tests of pages over designs share: making image component objects, asking them for another
// interface, and a job file store host whose template sets read the test's template folder.
#include "platform/com/comclasses.h"
#include "templates/designs.h"
#include "tests/filestore/gqvtest.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>

namespace designshost {

template <class I> ComPtr<I> Make(REFCLSID clsid)
{
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(unknown.put())),
              S_OK);
    EXPECT_EQ(OleRun(unknown.get()), S_OK);
    ComPtr<I> result;
    EXPECT_EQ(unknown.query(result), S_OK);
    return result;
}

template <class I, class T> ComPtr<I> As(const ComPtr<T> &object)
{
    ComPtr<I> result;
    if (object)
        object.query(result);
    return result;
}

// The job's template sets read the test's template folder.
class DesignsHost : public gqvtest::FakeHost {
public:
    explicit DesignsHost(const QString &folder) : m_folder(folder) {}
    CDesigns *CreateDesigns() override
    {
        auto designs = std::make_unique<CDesigns>([](uintptr_t) {});
        designs->MakeWatcher();
        designs->SetSourceFolder(CString(m_folder));
        return designs.release();
    }
    void DeleteDesigns(CDesigns *designs) override { delete designs; }
    CPacks *GetDesignsPacks(CDesigns *designs) override { return &designs->GetPacks(); }

private:
    QString m_folder;
};

} // namespace designshost
