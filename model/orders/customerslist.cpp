/*
 * Keeps customers in a job list under serial numbers made here and reaches them by customer id or
 * key. GetById, Set and Remove go through serialOf, which turns an id into the serial or throws.
 * Serials are not stored in the archive: reading adds each customer anew and so numbers them
 * again.
 */
#include "model/orders/customerslist.h"

#include "foundation/errors/myexception.h"

void CCustomersList::Add(const CCustomer &customer)
{
    Entry entry;
    static_cast<CCustomer &>(entry) = customer;
    // Neither Remove nor Clear sets the counter back, so they do not cause a serial to be handed
    // out again.
    entry.id = CString(QString::number(m_nextSerial++));
    m_list.Add(std::move(entry));
}

bool CCustomersList::ContainsId(const CString &id) const
{
    // A serial has at least one digit, so an empty result cannot be a stored entry.
    return !m_list.Find<&CCustomer::CustomerID>(id).IsEmpty();
}

bool CCustomersList::ContainsKey(const CString &key) const
{
    return !m_list.FindAll<&CCustomer::CustomerKey>(key).empty();
}

const CCustomer &CCustomersList::GetById(const CString &id) const
{
    return m_list.Get(serialOf(id));
}

const CCustomer &CCustomersList::GetByKey(const CString &key) const
{
    // Several customers may share the key; the first serial found decides.
    const std::vector<CString> serials = m_list.FindAll<&CCustomer::CustomerKey>(key);
    if (serials.empty())
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, __LINE__);
    return m_list.Get(serials.front());
}

void CCustomersList::Remove(const CString &id)
{
    m_list.Remove(serialOf(id));
}

const CString &CCustomersList::serialOf(const CString &id) const
{
    const CString serial = m_list.Find<&CCustomer::CustomerID>(id);
    if (serial.IsEmpty())
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, __LINE__);
    // Returns the id held in the stored entry, since a reference to the local serial would dangle.
    return m_list.Get(serial).id;
}

void ReadCustomersList(Archive &ar, CCustomersList &list)
{
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    list.Clear();
    LONG count = 0;
    ar.ReadInt32(count);
    // A count of zero or less leaves the list empty.
    for (LONG i = 0; i < count; ++i) {
        CCustomer customer;
        ReadCustomer(ar, customer);
        list.Add(customer);
    }
}

void WriteCustomersList(Archive &ar, const CCustomersList &list)
{
    ar.WriteSchema(0x0100);
    ar.WriteDword(LONG(list.GetCount()));
    for (const CCustomer &customer : list.m_list.GetRecords())
        WriteCustomer(ar, customer);
}
