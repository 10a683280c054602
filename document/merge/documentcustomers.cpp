// Job merge, part: the copy of another job's customers.
#include "document/merge/jobmerge.h"

#include "document/document.h"

namespace {

// The fields a copy over an existing customer may fill: everything after the id and the key.
constexpr CString CCustomer::*kCopiedFields[] = {
    &CCustomer::Username, &CCustomer::Lastname, &CCustomer::Firstname, &CCustomer::Password, &CCustomer::Address,
    &CCustomer::City,     &CCustomer::State,    &CCustomer::Postal,    &CCustomer::Country,  &CCustomer::CountryCode,
    &CCustomer::Email,    &CCustomer::Phone,    &CCustomer::Notes,
};

} // namespace

void CopyCustomersFrom(CTheDocument &document, CTheDocument &source, MergeData &data)
{
    for (const CString &id : source.GetCustomers())
        CopyCustomer(document, source, id, data);
}

// Finds the target customer by key, not by id, since ids belong to each job. A customer with an
// unknown key is added whole; a known one is filled field by field and keeps its id and key.
CString CopyCustomer(CTheDocument &document, CTheDocument &source, const CString &customerId, MergeData &data)
{
    const CCustomer incoming = source.GetCustomer(customerId);
    CString targetId;
    if (document.CustomerKeyExists(incoming.CustomerKey))
        targetId = document.FindCustomerByKey(incoming.CustomerKey);
    if (targetId.IsEmpty()) {
        targetId = document.AddCustomer(incoming, false);
    } else {
        CCustomer existing = document.GetCustomer(targetId);
        // A blank incoming field never erases what the target has: an incoming city replaces the
        // old one, while an empty incoming phone leaves the old number.
        for (CString CCustomer::*field : kCopiedFields)
            if (!(incoming.*field).IsEmpty())
                existing.*field = incoming.*field;
        document.UpdateCustomer(targetId, existing);
    }
    // The key is read back from the target, so the map holds what was stored there.
    data.type7[incoming.CustomerKey] = document.GetCustomer(targetId).CustomerKey;
    return targetId;
}
