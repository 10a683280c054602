#pragma once
// The job's group pages by id, with indexes by name (the description) and by key and the links
// between the pages and the images they show.
//
// It departs from the job list pattern: no changed flag and no iterators; adding an id that is
// present updates that page; the key index is case-sensitive; the stored list has no record schema
// words of its own (the page record carries one) and is written in id order.
#include "model/groups/group.h"
#include "model/objectlinks.h"

#include <list>
#include <map>
#include <vector>

class CGroupsList {
public:
    const CGroup &GetGroup(const CString &id) const;
    // Adds the page, or updates the page of that id, re-indexing only what differs.
    void AddOrUpdate(const CString &id, const CGroup &group);
    void Remove(const CString &id);
    std::vector<CString> Ids() const;
    // The page of that key (case-sensitive), or an empty text.
    CString FindByKey(const CString &key) const;
    std::vector<CString> GetPageImages(const CString &id) const { return m_imageLinks.GetA(id); }
    std::vector<CString> GetImagePages(const CString &image) const { return m_imageLinks.GetB(image); }
    // The ids of the pages of that name (case-sensitive), in adding order.
    std::vector<CString> FindByName(const CString &name) const;
    void Clear();

private:
    struct Page {
        CString id;
        CGroup group;
    };
    using Pages = std::list<Page>;
    using Pos = Pages::iterator;

    Pos find(const CString &id, int line) const;
    void eraseName(Pos pos);

    Pages m_pages;
    std::map<CString, Pos, IdLess> m_ids;
    std::multimap<CString, Pos> m_names;
    std::map<CString, CString> m_keys; // key to page id; the first page keeps a key
    CObjectLinksManyMany m_imageLinks; // image id (A) with the id of a page that shows it (B)
};

// Reading applies each stored page with AddOrUpdate; the pages read before a failure stay.
void ReadGroups(Archive &ar, CGroupsList &list);
void WriteGroups(Archive &ar, const CGroupsList &list);
