/*
 * Keeps the job's group pages by id together with links between images and the pages that show
 * them, and stores the pages as one list. An entry repeats the page's description and key as
 * fields that the list can index, and adding, updating and removing keep these and the links in
 * step with the page. The links are not stored; reading builds them again from each page's images.
 */
#include "model/groups/groupslist.h"

#include <algorithm>

namespace {

constexpr const char *GroupsListFile = "groupslist.cpp";

bool holds(const std::vector<CString> &ids, const CString &id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

void CGroupsList::add(const CString &id, const CGroup &group)
{
    m_list.Add(Entry{id, group.Description, group.Key, group});
    for (const CString &image : group.Images.GetImageIDs())
        m_imageLinks.AddLink(image, id);
}

void CGroupsList::AddOrUpdate(const CString &id, const CGroup &group)
{
    if (!m_list.Contains(id)) {
        add(id, group);
        return;
    }

    const Entry &stored = m_list.Get(id);
    const std::vector<CString> oldImages = stored.group.Images.GetImageIDs();
    const std::vector<CString> newImages = group.Images.GetImageIDs();
    // Images on both sides keep their links: going from A, B to B, C removes the link of A and
    // adds that of C.
    for (const CString &image : oldImages)
        if (!holds(newImages, image))
            m_imageLinks.RemoveLink(image, id);
    for (const CString &image : newImages)
        if (!holds(oldImages, image))
            m_imageLinks.AddLink(image, id);

    if (stored.name != group.Description)
        m_list.Set<&Entry::name>(id, group.Description);
    if (stored.key != group.Key)
        m_list.Set<&Entry::key>(id, group.Key);
    // Replaced even when name and key are unchanged, since names, versions or details may differ.
    m_list.Set<&Entry::group>(id, group);
}

void CGroupsList::Remove(const CString &id)
{
    // The stored page tells which links to take out, so this must come before its removal. A
    // missing id raises here, before anything has changed.
    for (const CString &image : GetGroup(id).Images.GetImageIDs())
        m_imageLinks.RemoveLink(image, id);
    m_list.Remove(id);
}

void CGroupsList::Clear()
{
    m_list.Clear();
    m_imageLinks.Clear();
}

void ReadGroups(Archive &ar, CGroupsList &list, DuplicateIdsReport *duplicates)
{
    ar.ReadKnownSchema(1, GroupsListFile, __LINE__);
    list.Clear();
    ReadIdentifiedRecords<CGroup>(
        ar, GroupsListFile, ReadGroupPage,
        [&](const CString &id, const CGroup &group) {
            // AddOrUpdate would take "07" for a present "7" and overwrite that page, so such a
            // record goes straight to add.
            if (list.m_list.HoldsOtherSpelling(id)) {
                list.add(id, group);
                return false;
            }
            list.AddOrUpdate(id, group);
            return true;
        },
        duplicates);
}

void WriteGroups(Archive &ar, const CGroupsList &list)
{
    const auto pages = list.m_list.RecordsInIdOrder();
    ar.WriteSchema(0x0100);
    ar.WriteDword(LONG(pages.size()));
    for (const auto *page : pages) {
        WriteId(ar, page->id);
        WriteGroupPage(ar, page->group);
    }
}
