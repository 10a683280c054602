#pragma once
// Shared set-up of the document's order tests: a job file in a temporary folder with a home folder
// and subjects, a package list on request, the "JobSentToSQL" option off and the order-code defaults
// empty for each test.
#include "controls/options/options.h"
#include "document/orders/preordertexts.h"
#include "model/orders/preordercodes.h"
#include "tests/filestore/gqvtest.h"

#include <string>

namespace doctest {

inline std::string u8(const CString &text)
{
    return text.toUtf8();
}

class DocumentOrders : public gqvtest::StoreTest {
protected:
    void SetUp() override
    {
        ClearPreOrderDefaults();
        m_sentToSql = GetOptions().JobSentToSQL;
        GetOptions().JobSentToSQL = false;
        ASSERT_TRUE(document->CreateJob(path("orders.gqv"), 0, {}, false));
        home = store().AddFolder(CString(), CString("Home"), CDetailsValues());
    }
    void TearDown() override
    {
        GetOptions().JobSentToSQL = m_sentToSql;
        ClearPreOrderDefaults();
    }

    // A new subject in the home folder.
    CObjectID newSubject(const char *label = "S")
    {
        return CObjectID(2, store().AddItem(home, CString(label), CDetailsValues()));
    }
    CString enter(const CObjectID &object, const char *code, const CString &customer = CString(),
                  const CString &set = CString())
    {
        return EnterPreOrderCode(*document, object, CString(code), customer, set);
    }

    // The job's package list: "A" an album, "B" the basic package.
    void usePackages()
    {
        CPackages packages;
        packages.AddPackage(CString("A"), CString("Album"), COleCurrency());
        packages.AddPackage(CString("B"), CString("Basic"), COleCurrency());
        document->SetPackages(packages);
    }

    CString home;

private:
    bool m_sentToSql = false;
};

} // namespace doctest
