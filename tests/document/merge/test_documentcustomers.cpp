// The customer copy of a merge.
#include "document/merge/jobmerge.h"
#include "mergetest.h"

namespace mergetest {
namespace {

class CustomerCopy : public MergeTest {
protected:
    // The base set-up comes first, as it opens the target job. Both jobs start without customers
    // added by the tests.
    void SetUp() override
    {
        MergeTest::SetUp();
        createSource();
    }
    static CCustomer Customer(const char *key, const char *email, const char *phone, const char *password = "")
    {
        CCustomer c;
        c.CustomerKey = CString(key);
        c.Lastname = CString("Miller");
        c.Email = CString(email);
        c.Phone = CString(phone);
        c.Password = CString(password);
        return c;
    }
};

TEST_F(CustomerCopy, ACustomerOfTheSameKeyTakesTheSourcesFilledFields)
{
    // The two records complete each other: the source has no phone, the target no email and no
    // password. The empty phone of the source must not erase the target's number.
    const CString sourceId = source->AddCustomer(Customer("C1", "ann@example.org", "", "s3cret"));
    const CString own = document->AddCustomer(Customer("C1", "", "0123 456"));
    MergeData data(1, 0, 0, MergeData::kEverything);
    EXPECT_EQ(CopyCustomer(*document, *source, sourceId, data), own);
    const CCustomer merged = document->GetCustomer(own);
    EXPECT_EQ(merged.Email, CString("ann@example.org"));
    EXPECT_EQ(merged.Phone, CString("0123 456"));
    EXPECT_EQ(merged.Password, CString("s3cret"));
    EXPECT_EQ(target().GetCustomers().size(), 1);
    // The entry is written for a matched customer too, not only for an added one.
    EXPECT_EQ(data.type7.at(CString("C1")), CString("C1"));
}

TEST_F(CustomerCopy, CopyingTheSameJobTwiceAddsNoSecondCustomer)
{
    source->AddCustomer(Customer("C1", "ann@example.org", ""));
    source->AddCustomer(Customer("C2", "bob@example.org", ""));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // A fresh MergeData for each run means the second cannot lean on what the first one noted.
        // It has to find both customers in the target, or the count would become 4.
        MergeData data(1, 0, 0, MergeData::kEverything);
        CopyCustomersFrom(*document, *source, data);
        EXPECT_EQ(target().GetCustomers().size(), 2);
        EXPECT_EQ(data.type7.size(), 2u);
    }
    EXPECT_EQ(document->GetCustomer(document->FindCustomerByKey(CString("C2"))).Email, CString("bob@example.org"));
}

} // namespace
} // namespace mergetest
