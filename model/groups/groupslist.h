#pragma once
// The job's group pages by id, with indexes by name (the description) and by key and the links
// between the pages and the images they show.
//
// It departs from the job list pattern: no changed flag and no iterators; adding an id that is
// present updates that page; the key index is case-sensitive; the stored list has no record schema
// words of its own (the page record carries one) and is written in id order.
#include "model/groups/group.h"
#include "model/joblist.h"
#include "model/objectlinks.h"

#include <vector>

class CGroupsList {
    struct Entry {
        CString id;
        CString name; // the page's Description when it was last set
        CString key;  // the page's Key when it was last set
        CGroup group;
    };
    struct Traits {
        static constexpr const char *SourceFile = "groupslist.cpp";
        using Indexes = std::tuple<NameIndex<&Entry::name>, ExactKeyIndex<&Entry::key>>;
        using Orders = std::tuple<>;
    };

public:
    // CMyException E_INVALIDARG when the list has no such id.
    const CGroup &GetGroup(const CString &id) const { return m_list.Get(id).group; }
    // Adds the page, or updates the page of that id, re-indexing only what differs.
    void AddOrUpdate(const CString &id, const CGroup &group);
    // CMyException E_INVALIDARG when the list has no such id.
    void Remove(const CString &id);
    // In IdLess order.
    std::vector<CString> Ids() const { return m_list.Ids(); }
    // The page of that key (case-sensitive), or an empty text. The first page given a key keeps it;
    // removing or re-keying a page takes out only a key entry that names that page.
    CString FindByKey(const CString &key) const { return m_list.Find<&Entry::key>(key); }
    std::vector<CString> GetPageImages(const CString &id) const { return m_imageLinks.GetA(id); }
    std::vector<CString> GetImagePages(const CString &image) const { return m_imageLinks.GetB(image); }
    // The ids of the pages of that name (case-sensitive), in adding order.
    std::vector<CString> FindByName(const CString &name) const { return m_list.FindAll<&Entry::name>(name); }
    void Clear();

private:
    friend void ReadGroups(Archive &ar, CGroupsList &list, DuplicateIdsReport *duplicates);
    friend void WriteGroups(Archive &ar, const CGroupsList &list);

    void add(const CString &id, const CGroup &group);

    JobList<Entry, Traits> m_list;
    CObjectLinksManyMany m_imageLinks; // image id (A) with the id of a page that shows it (B)
};

// Reading applies each stored page with AddOrUpdate; the pages read before a failure stay. A page
// whose id compares equal to an earlier one's but differs as a text ("7", "07") is kept as a page of
// its own (reached by id only through the first) and written back; such ids go to `duplicates`
// when it is given.
void ReadGroups(Archive &ar, CGroupsList &list, DuplicateIdsReport *duplicates = nullptr);
void WriteGroups(Archive &ar, const CGroupsList &list);
