#pragma once
// The composites of a job file by id, with the id of the composite that bears a user key and, per
// composite, the folders and subjects its members name (four link tables that mirror the lists of
// each composite's items).
#include "model/composite/composite.h"
#include "model/joblist.h"
#include "model/objectlinks.h"

#include <vector>

class CCompositesList {
    struct Entry {
        CString id;
        CString key; // the composite's Key when it was last set
        CComposite composite;
    };
    struct Traits {
        static constexpr const char *SourceFile = "compositeslist.cpp";
        using Indexes = std::tuple<ExactKeyIndex<&Entry::key>>;
        using Orders = std::tuple<>;
    };

public:
    enum class Members { IncludedFolders, IncludedSubjects, ExcludedFolders, ExcludedSubjects };

    // CMyException E_INVALIDARG when the list has no such id.
    const CComposite &GetComposite(const CString &id) const { return m_list.Get(id).composite; }
    const CIdSet &GetSecondIdSet(const CString &id) const { return GetComposite(id).Items.secondIds; }
    // In IdLess order.
    std::vector<CString> GetIds() const { return m_list.Ids(); }
    // The member ids linked with the composite, in the order they were linked.
    std::vector<CString> GetMembers(const CString &id, Members members) const;
    // The id of the composite that bears exactly this key, or an empty text.
    CString FindByKey(const CString &key) const { return m_list.Find<&Entry::key>(key); }
    bool Contains(const CString &id) const { return m_list.Contains(id); }
    int GetCount() const { return m_list.GetCount(); }

    // Adds the composite, or replaces the one of that id in its place.
    void Set(const CString &id, const CComposite &composite);
    void Remove(const CString &id);
    void Clear();

private:
    friend void ReadCompositesList(Archive &ar, CCompositesList &list, DuplicateIdsReport *duplicates);
    friend void WriteCompositesList(Archive &ar, const CCompositesList &list);

    // Links the members of a composite that is not in the list yet, and adds it.
    void add(const CString &id, const CComposite &composite);
    CObjectLinksManyMany &links(Members members) { return m_links[int(members)]; }
    // The composite's member list that a link table mirrors.
    static const std::vector<CString> &memberList(const CComposite &composite, Members members);

    JobList<Entry, Traits> m_list;
    CObjectLinksManyMany m_links[4];
};

// Stored form: schema word, count, then per composite its bare id and record, in IdLess order. A
// composite whose id compares equal to an earlier one's but differs as a text ("7", "07") is kept as
// one of its own (reached by id only through the first) and written back; such ids go to
// `duplicates` when it is given.
void ReadCompositesList(Archive &ar, CCompositesList &list, DuplicateIdsReport *duplicates = nullptr);
void WriteCompositesList(Archive &ar, const CCompositesList &list);
