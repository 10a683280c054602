#pragma once
// A document for the print outputs' tests over a store of group pages whose job is
// "/studio/jobs/Spring 2026.tsj".
#include "tests/print/printdlgtest.h"

#include <memory>

namespace printtest {

class JobStore : public printdlgtest::GroupStore {
public:
    using GroupStore::GroupStore;
    CString GetJobName() override { return CString("/studio/jobs/Spring 2026.tsj"); }
    CString GetJobKey() override { return CString("J-2026-0412"); }
};

struct JobDocument {
    ScopedStoreKinds kinds{factoryOf<JobStore>()};
    std::unique_ptr<CTheDocument> document = std::make_unique<CTheDocument>(2);
};

} // namespace printtest
