#pragma once
// The customers of a job file, in the order they were added, found by id (case-sensitive, each id
// once) and by key (case-sensitive, several customers may share a key).
#include "model/orders/customer.h"
#include "model/joblist.h"

#include <vector>

class CCustomersList {
    // Entries are held under a serial of their own: a customer's id is a field of the record, and
    // ids that IdLess takes as equal ("7", "07") must stay apart.
    struct Entry : CCustomer {
        CString id;
    };
    using IdIndex = joblist::Index<&CCustomer::CustomerID, &CCustomer::CustomerID, std::less<CString>, true,
                                   joblist::always<&CCustomer::CustomerID>>;
    using KeyIndex = NameIndex<&CCustomer::CustomerKey>;
    struct Traits {
        static constexpr const char *SourceFile = "customerslist.cpp";
        using Indexes = std::tuple<IdIndex, KeyIndex>;
        using Orders = std::tuple<KeyIndex>;
    };
    using List = JobList<Entry, Traits>;

public:
    // Order kinds of the iterators: the order of adding, and the key order.
    enum { OrderAdded = 0, OrderKey = 1 };
    using Iterator = List::Iterator;

    void Add(const CCustomer &customer);
    bool ContainsId(const CString &id) const;
    bool ContainsKey(const CString &key) const;
    // CMyException E_INVALIDARG when the list has no such id or key.
    const CCustomer &GetById(const CString &id) const;
    const CCustomer &GetByKey(const CString &key) const;
    // Changes one field of a stored customer and re-indexes it when the field is indexed.
    template <auto Field> void Set(const CString &id, const CString &value) { m_list.Set<Field>(serialOf(id), value); }
    void Remove(const CString &id);
    void Clear() { m_list.Clear(); }
    int GetCount() const { return m_list.GetCount(); }

    Iterator Begin(int kind) const { return m_list.Begin(kind); }
    void Next(Iterator &it) const { m_list.Next(it); }
    const CCustomer &Current(const Iterator &it) const { return m_list.CurrentRecord(it); }

private:
    friend void WriteCustomersList(Archive &ar, const CCustomersList &list);

    const CString &serialOf(const CString &id) const;

    List m_list;
    unsigned m_nextSerial = 0;
};

void ReadCustomersList(Archive &ar, CCustomersList &list);
void WriteCustomersList(Archive &ar, const CCustomersList &list);
