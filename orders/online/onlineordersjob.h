#pragma once
// What the reader of downloaded orders needs of the open job, so that it runs over the document or
// over a stand-in (tests, fuzzing). DocumentOrdersJob forwards to the document's operations.
#include "model/orders/customer.h"
#include "model/orders/order.h"
#include "platform/text/cstring.h"

#include <QByteArray>

#include <map>

class CTheDocument;

class OnlineOrdersJob {
public:
    virtual ~OnlineOrdersJob() = default;

    virtual bool CustomerKeyExists(const CString &customerKey) = 0;
    // The customer's id, empty when no customer has the key.
    virtual CString FindCustomerByKey(const CString &customerKey) = 0;
    virtual CCustomer GetCustomer(const CString &customerId) = 0;
    virtual void UpdateCustomer(const CString &customerId, const CCustomer &record) = 0;
    virtual CString AddCustomer(const CCustomer &record) = 0;
    // Background key to background id.
    virtual std::map<CString, CString> GetBackgrounds() = 0;
    // Answers the new background's id.
    virtual CString AddBackgroundWithSource(const CString &key, const CString &code, const CString &sourcePath,
                                            const QByteArray &fileBytes) = 0;
    // Whether the job has an offer; its packages' code and name by package key.
    virtual bool HasOffer() = 0;
    virtual CString GetOfferPackageCode(const CString &packageKey) = 0;
    virtual CString GetOfferPackageName(const CString &packageKey) = 0;
    virtual void ImportOrder(const COrder &order) = 0;
};

class DocumentOrdersJob : public OnlineOrdersJob {
public:
    explicit DocumentOrdersJob(CTheDocument &document) : m_document(document) {}

    bool CustomerKeyExists(const CString &customerKey) override;
    CString FindCustomerByKey(const CString &customerKey) override;
    CCustomer GetCustomer(const CString &customerId) override;
    void UpdateCustomer(const CString &customerId, const CCustomer &record) override;
    CString AddCustomer(const CCustomer &record) override;
    std::map<CString, CString> GetBackgrounds() override;
    CString AddBackgroundWithSource(const CString &key, const CString &code, const CString &sourcePath,
                                    const QByteArray &fileBytes) override;
    bool HasOffer() override;
    CString GetOfferPackageCode(const CString &packageKey) override;
    CString GetOfferPackageName(const CString &packageKey) override;
    void ImportOrder(const COrder &order) override;

private:
    CTheDocument &m_document;
};
