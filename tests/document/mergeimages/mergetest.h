#pragma once
// Shared set-up of the merge copy tests: the target document of StoreTest and a source document,
// each with a job file of its own in the temporary folder.
#include "tests/filestore/gqvtest.h"

#include <memory>
#include <string>

namespace mergetest {

inline std::string u8(const CString &text) { return text.toUtf8(); }

class TwoJobs : public gqvtest::StoreTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(document->CreateJob(path("target.gqv"), 0, {}, false));
        source = std::make_unique<CTheDocument>(2);
        ASSERT_TRUE(source->CreateJob(path("source.gqv"), 0, {}, false));
    }
    void TearDown() override { source.reset(); }

    CTheDocumentImpl &target() { return *document->GetImplementation(); }
    CTheDocumentImpl &from() { return *source->GetImplementation(); }

    std::unique_ptr<CTheDocument> source;
};

} // namespace mergetest
