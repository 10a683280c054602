#pragma once
// Shared set-up of the merge, import and export tests: the open job file `document` (from
// gqvtest::StoreTest) as the target and a second job file document as the source, both in the
// temporary folder, with helpers that give them subjects, pre-orders, queues and orders. The merge
// and import options are put back after each test.
#include "document/importexport/importoptions.h"
#include "document/merge/mergedata.h"
#include "tests/filestore/gqvtest.h"
#include "tests/filestore/imagestest.h"

#include <memory>
#include <set>
#include <string>

namespace importtest {

inline std::string u8(const CString &text)
{
    return text.toUtf8();
}

class TwoJobs : public gqvtest::StoreTest {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }

    void SetUp() override
    {
        ASSERT_TRUE(document->CreateJob(path("target.gqv"), 0, {}, false));
        source = std::make_unique<CTheDocument>(2);
        ASSERT_TRUE(source->CreateJob(path("source.gqv"), 0, {}, false));
        targetHome = document->AddFolder(CString(), CString("Home"), CDetailsValues());
        sourceHome = source->AddFolder(CString(), CString("Home"), CDetailsValues());
    }
    void TearDown() override
    {
        MergeOptions::Current() = m_mergeOptions;
        GetImportOptions() = m_importOptions;
    }

    static CObjectID subject(CTheDocument &doc, const CString &home, const char *label)
    {
        return CObjectID(2, doc.AddItem(home, CString(label), CDetailsValues()));
    }
    // Adds a pre-order of one package line and answers its key.
    static CString preOrder(CTheDocument &doc, const CObjectID &object, const char *package,
                            const CString &customer = CString(), const CString &set = CString())
    {
        PreOrderItem item;
        item.PackageCode = CString(package);
        return doc.AddPreOrder(object, {item}, customer, set);
    }
    // The package codes of the object's pre-orders of one customer and set, sorted, joined by ",".
    static std::string packages(CTheDocument &doc, const CObjectID &object, const CString &customer = CString(),
                                const CString &set = CString())
    {
        std::set<std::string> codes;
        for (const auto &[key, entries] : doc.GetPreOrders(object, customer, set))
            for (const PreOrderItem &item : entries)
                codes.insert(u8(item.PackageCode));
        std::string text;
        for (const std::string &code : codes)
            text += (text.empty() ? "" : ",") + code;
        return text;
    }

    std::unique_ptr<CTheDocument> source;
    CString targetHome, sourceHome;

private:
    MergeOptions m_mergeOptions = MergeOptions::Current();
    ImportOptions m_importOptions = GetImportOptions();
};

} // namespace importtest
