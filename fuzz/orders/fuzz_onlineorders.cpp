// The orders reply comes from the ordering service: any bytes must read without fault into an
// in-memory job, backgrounds answered without a network (every other key "fetched"). What is stored
// must hold together: each stored order was handed back, customers are stored before any order, and
// every item kept has a target or an identification.
#include "orders/online/onlineordersjob.h"
#include "orders/online/onlineordersreader.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <set>

namespace {

class MemoryJob : public OnlineOrdersJob {
public:
    bool CustomerKeyExists(const CString &customerKey) override { return customers.count(customerKey) > 0; }
    CString FindCustomerByKey(const CString &customerKey) override
    {
        return customers.count(customerKey) ? customerKey : CString();
    }
    CCustomer GetCustomer(const CString &customerId) override { return customers.at(customerId); }
    void UpdateCustomer(const CString &customerId, const CCustomer &record) override
    {
        checkNoOrderYet();
        customers.at(customerId) = record;
    }
    CString AddCustomer(const CCustomer &record) override
    {
        checkNoOrderYet();
        customers[record.CustomerKey] = record;
        return record.CustomerKey;
    }
    std::map<CString, CString> GetBackgrounds() override { return backgrounds; }
    CString AddBackgroundWithSource(const CString &key, const CString &, const CString &, const QByteArray &) override
    {
        if (backgrounds.count(key))
            __builtin_trap(); // a background the job holds is never fetched again
        return backgrounds[key] = key;
    }
    bool HasOffer() override { return true; }
    CString GetOfferPackageCode(const CString &packageKey) override { return packageKey; }
    CString GetOfferPackageName(const CString &packageKey) override { return packageKey; }
    void ImportOrder(const COrder &order) override
    {
        for (const COrderItem &item : order.items)
            if (item.targetType == -1 && !item.identification)
                __builtin_trap();
        imported.push_back(order.key);
    }

    std::map<CString, CCustomer> customers;
    std::map<CString, CString> backgrounds;
    std::vector<CString> imported;

private:
    void checkNoOrderYet() const
    {
        if (!imported.empty())
            __builtin_trap();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MemoryJob job;
    std::vector<CString> stored;
    OnlineOrdersReader reader(job, [](const CString &, const CString &key, QByteArray &bytes) {
        bytes = "picture";
        return key.GetLength() % 2 == 0;
    });
    try {
        reader.Read(QByteArray(reinterpret_cast<const char *>(data), int(size)),
                    [&](const CString &key) { stored.push_back(key); });
    } catch (const std::exception &) {
    }
    if (stored != job.imported)
        __builtin_trap();
    return 0;
}
