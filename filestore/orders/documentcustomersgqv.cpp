// CTheDocumentGQV, part: the customers of the job and their storage "@Customers2". A customer's id is
// its record's first text, its key the second.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "filestore/jobfilestreams.h"
#include "filestore/streamwhole.h"
#include "model/details/details.h"

namespace {

const CString kCustomers("@Customers2");

bool containsNoCase(const CString &text, const CString &part)
{
    return text.qstring().contains(part.qstring(), Qt::CaseInsensitive);
}

} // namespace

bool CTheDocumentGQV::CustomerKeyExists(const CString &customerKey)
{
    return d->m_customers.ContainsKey(customerKey);
}

// The id of the customer with that key; "" when none has it.
CString CTheDocumentGQV::FindCustomerByKey(const CString &customerKey)
{
    return d->m_customers.ContainsKey(customerKey) ? d->m_customers.GetByKey(customerKey).CustomerID : CString();
}

// The customers whose user name equals the text (none for an empty text), in list order.
IdList CTheDocumentGQV::FindCustomerByUsername(const CString &userName)
{
    IdList ids;
    if (userName.IsEmpty())
        return ids;
    for (auto it = d->m_customers.Begin(CCustomersList::OrderAdded); it.valid; d->m_customers.Next(it))
        if (d->m_customers.Current(it).Username == userName)
            ids.append(d->m_customers.Current(it).CustomerID);
    return ids;
}

// The customers whose key, last name or first name contains the text without regard to case.
IdList CTheDocumentGQV::FindCustomers(const CString &searchText)
{
    IdList ids;
    for (auto it = d->m_customers.Begin(CCustomersList::OrderAdded); it.valid; d->m_customers.Next(it)) {
        const CCustomer &customer = d->m_customers.Current(it);
        if (containsNoCase(customer.CustomerKey, searchText) || containsNoCase(customer.Lastname, searchText) ||
            containsNoCase(customer.Firstname, searchText))
            ids.append(customer.CustomerID);
    }
    return ids;
}

// Stores the record under a new 22-character id and answers it; modified. The flag is unused.
CString CTheDocumentGQV::AddCustomer(const CCustomer &record, bool)
{
    CCustomer customer = record;
    customer.CustomerID = MakeNewKey();
    d->m_customers.Add(customer);
    SetModified(GqvTopic::Customers);
    return customer.CustomerID;
}

// Unknown ids raise CMyException E_INVALIDARG (customerslist).
CCustomer CTheDocumentGQV::GetCustomer(const CString &customerId)
{
    return d->m_customers.GetById(customerId);
}

// Every field of the record, under the given id; CustomerChangeEvent; modified. Unknown ids raise.
void CTheDocumentGQV::UpdateCustomer(const CString &customerId, const CCustomer &record)
{
    const CString id = customerId; // the caller's text may be the stored record's own
    d->m_customers.GetById(id);
    // Field by field, so that the customer keeps its place and the key index follows a new key.
    d->m_customers.Set<&CCustomer::CustomerKey>(id, record.CustomerKey);
    d->m_customers.Set<&CCustomer::Username>(id, record.Username);
    d->m_customers.Set<&CCustomer::Lastname>(id, record.Lastname);
    d->m_customers.Set<&CCustomer::Firstname>(id, record.Firstname);
    d->m_customers.Set<&CCustomer::Password>(id, record.Password);
    d->m_customers.Set<&CCustomer::Address>(id, record.Address);
    d->m_customers.Set<&CCustomer::City>(id, record.City);
    d->m_customers.Set<&CCustomer::State>(id, record.State);
    d->m_customers.Set<&CCustomer::Postal>(id, record.Postal);
    d->m_customers.Set<&CCustomer::Country>(id, record.Country);
    d->m_customers.Set<&CCustomer::CountryCode>(id, record.CountryCode);
    d->m_customers.Set<&CCustomer::Email>(id, record.Email);
    d->m_customers.Set<&CCustomer::Phone>(id, record.Phone);
    d->m_customers.Set<&CCustomer::Notes>(id, record.Notes);
    RaiseEvent(CustomerChangeEvent(id, record.CustomerKey));
    SetModified(GqvTopic::Customers);
}

// An unknown id changes nothing.
void CTheDocumentGQV::DeleteCustomer(const CString &customerId)
{
    if (!d->m_customers.ContainsId(customerId))
        return;
    d->m_customers.Remove(CString(customerId));
    SetModified(GqvTopic::Customers);
}

// In the order of adding.
IdList CTheDocumentGQV::GetCustomers()
{
    IdList ids;
    for (auto it = d->m_customers.Begin(CCustomersList::OrderAdded); it.valid; d->m_customers.Next(it))
        ids.append(d->m_customers.Current(it).CustomerID);
    return ids;
}

// ---- The customers in the file ----

void CTheDocumentGQV::ReadCustomers()
{
    IStorage *root = d->m_root.get();
    if (!StorageExists(root, kCustomers))
        return;
    const ComPtr<IStorage> storage = OpenStorage(root, kCustomers, false);
    if (!StreamExists(storage.get(), kList))
        return;
    gqv::WholeStream whole(OpenStream(storage.get(), kList, false).get());
    whole.archive().ReadKnownSchema(1, "documentcustomersgqv", __LINE__);
    ReadCustomersList(whole.archive(), d->m_customers);
}

void CTheDocumentGQV::WriteCustomers()
{
    IStorage *root = d->m_root.get();
    if (!d->m_changed.test(size_t(GqvTopic::Customers)) && StorageExists(root, kCustomers))
        return;
    const ComPtr<IStorage> storage = OpenStorage(root, kCustomers, true);
    gqv::RewriteStream(OpenStream(storage.get(), kList, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        WriteCustomersList(ar, d->m_customers);
    });
}
