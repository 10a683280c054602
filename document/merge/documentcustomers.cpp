// CTheDocument: the copy of another job's customers.
#include "document/document.h"

namespace {

// The fields a copy over an existing customer may fill: everything after the id and the key.
constexpr CString CCustomer::*kCopiedFields[] = {
    &CCustomer::Username, &CCustomer::Lastname, &CCustomer::Firstname, &CCustomer::Password, &CCustomer::Address,
    &CCustomer::City,     &CCustomer::State,    &CCustomer::Postal,    &CCustomer::Country,  &CCustomer::CountryCode,
    &CCustomer::Email,    &CCustomer::Phone,    &CCustomer::Notes,
};

} // namespace

void CTheDocument::CopyCustomersFrom(CTheDocument &source, MergeData &data)
{
    for (const CString &id : source.GetCustomers())
        CopyCustomer(source, id, data);
}

CString CTheDocument::CopyCustomer(CTheDocument &source, const CString &customerId, MergeData &data)
{
    const CCustomer incoming = source.GetCustomer(customerId);
    CString targetId;
    if (CustomerKeyExists(incoming.CustomerKey))
        targetId = FindCustomerByKey(incoming.CustomerKey);
    if (targetId.IsEmpty()) {
        targetId = AddCustomer(incoming, false);
    } else {
        CCustomer existing = GetCustomer(targetId);
        for (CString CCustomer::*field : kCopiedFields)
            if (!(incoming.*field).IsEmpty())
                existing.*field = incoming.*field;
        UpdateCustomer(targetId, existing);
    }
    data.type7[incoming.CustomerKey] = GetCustomer(targetId).CustomerKey;
    return targetId;
}
