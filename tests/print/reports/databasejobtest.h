#pragma once
// A database job for the reports: the job file store answering as a database job, its orders,
// customers, packages and products prepared by the test instead of read from a server. Subjects,
// families, folders and payments are the job file's own.
#include "filestore/documentgqv.h"
#include "tests/print/reports/reportjobtest.h"

namespace reporttest {

class DatabaseJobStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;

    struct Package {
        int sequence = 0;
        CString title;
        COleCurrency price = COleCurrency::Null();
    };

    bool IsDatabaseJob() override { return true; }
    IdList GetOrderKeys() override
    {
        IdList keys;
        for (const COrder &order : orders)
            keys.append(order.key);
        return keys;
    }
    COrder GetOrder(const CString &orderKey) override
    {
        for (const COrder &order : orders)
            if (order.key == orderKey)
                return order;
        return COrder();
    }
    CString FindCustomerByKey(const CString &customerKey) override
    {
        return customers.count(customerKey) ? "c-" + customerKey : CString();
    }
    CCustomer GetCustomer(const CString &customerId) override
    {
        const auto found = customers.find(customerId.Mid(2));
        return customerId.Left(2) == "c-" && found != customers.end() ? found->second : CCustomer();
    }
    CString GetPackageTitle(const CString &packageKey) override { return packages[packageKey].title; }
    int GetPackageSequence(const CString &packageKey) override { return packages[packageKey].sequence; }
    COleCurrency GetPackageSellPrice(const CString &packageKey, int) override { return packages[packageKey].price; }
    COfferProduct GetProduct(const CString &productKey) override
    {
        COfferProduct product;
        product.ProductKey = productKey;
        product.Type = productTypes.count(productKey) ? productTypes[productKey] : 0;
        return product;
    }

    QList<COrder> orders;
    std::map<CString, CCustomer> customers;
    std::map<CString, Package> packages;
    std::map<CString, LONG> productTypes;
};

// The report tests over a database job: the document is made again on the database double.
class DatabaseJobTest : public ReportJobTest {
protected:
    DatabaseJobTest()
        : m_previous(CTheDocument::RegisterStoreKind(
              2, {[](CTheDocument *owner) { return std::make_unique<DatabaseJobStore>(owner); }, {}}))
    {
        document = std::make_unique<CTheDocument>(2);
        document->Attach(&events);
    }
    ~DatabaseJobTest() override
    {
        document.reset();
        CTheDocument::RegisterStoreKind(2, m_previous);
    }

    DatabaseJobStore &database() { return static_cast<DatabaseJobStore &>(*document->GetImplementation()); }

    // An order of `source` (0 paper, 1 online, 2 trunvel) and `destination` (1 pre-order, 2 other)
    // for the customer key, holding the items in turn.
    COrder &order(const char *key, LONG source, LONG destination, QList<COrderItem> items, const char *customerKey = "",
                  const CObjectID &customer = CObjectID())
    {
        COrder made(source, destination, 0, CString(key), CString(customerKey), customer);
        for (COrderItem &item : items)
            item.orderKey = made.key;
        made.items = items;
        database().orders.append(made);
        return database().orders.back();
    }

    CTheDocument::StoreKind m_previous;
};

// An item for the target (type 0 subject, 1 folder, 2 ticket, 3 job, 4 family; key) of the package.
inline COrderItem OrderItem(const char *itemKey, LONG targetType, const CString &targetKey, const char *packageKey,
                            LONG copies, const char *options = "")
{
    COrderItem item;
    item.Init(CString(itemKey), CString(), targetType, targetKey, CString(), CString(packageKey), CString(), CString(),
              CString(), CString(options), copies);
    return item;
}

// The same item waiting for its identification: the customer wrote the subject's last name.
inline COrderItem Unidentified(COrderItem item, const char *lastName)
{
    item.identification =
        std::make_shared<COrderItemIdentifiySubject>(CString(lastName), CString(), CString(), CString(), CString());
    item.identifyStatus = 0;
    return item;
}

} // namespace reporttest
