/*
 * Forwards the reader's job interface to the open document, adding no checks and keeping no state
 * but the reference, so the document must outlive this object.
 */
#include "orders/online/onlineordersjob.h"

#include "document/document.h"

bool DocumentOrdersJob::CustomerKeyExists(const CString &customerKey)
{
    return m_document.CustomerKeyExists(customerKey);
}

CString DocumentOrdersJob::FindCustomerByKey(const CString &customerKey)
{
    return m_document.FindCustomerByKey(customerKey);
}

CCustomer DocumentOrdersJob::GetCustomer(const CString &customerId)
{
    return m_document.GetCustomer(customerId);
}

void DocumentOrdersJob::UpdateCustomer(const CString &customerId, const CCustomer &record)
{
    m_document.UpdateCustomer(customerId, record);
}

CString DocumentOrdersJob::AddCustomer(const CCustomer &record)
{
    return m_document.AddCustomer(record);
}

// The reader takes this map anew for each order that has a background table, so that it can see
// pictures an earlier order added.
std::map<CString, CString> DocumentOrdersJob::GetBackgrounds()
{
    return m_document.GetBackgrounds();
}

CString DocumentOrdersJob::AddBackgroundWithSource(const CString &key, const CString &code, const CString &sourcePath,
                                                   const QByteArray &fileBytes)
{
    return m_document.AddBackgroundWithSource(key, code, sourcePath, fileBytes);
}

// The reader asks this once per reply; when it is true, package codes and names come from the two
// lookups below instead of from the reply.
bool DocumentOrdersJob::HasOffer()
{
    return m_document.GetOffer().Present;
}

CString DocumentOrdersJob::GetOfferPackageCode(const CString &packageKey)
{
    return m_document.GetPackageCode(packageKey);
}

CString DocumentOrdersJob::GetOfferPackageName(const CString &packageKey)
{
    return m_document.GetPackageName(packageKey);
}

void DocumentOrdersJob::ImportOrder(const COrder &order)
{
    m_document.ImportOrder(order);
}
