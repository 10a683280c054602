#include "model/groups/groupslist.h"

#include "foundation/myexception.h"

#include <algorithm>

namespace {

constexpr const char *SourceFile = "groupslist.cpp";

bool holds(const std::vector<CString> &ids, const CString &id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

} // namespace

CGroupsList::Pos CGroupsList::find(const CString &id, int line) const
{
    const auto it = m_ids.find(id);
    if (it == m_ids.end())
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", SourceFile, line);
    return it->second;
}

const CGroup &CGroupsList::GetGroup(const CString &id) const { return find(id, __LINE__)->group; }

void CGroupsList::eraseName(Pos pos)
{
    auto [it, end] = m_names.equal_range(pos->group.Description);
    for (; it != end; ++it) {
        if (it->second == pos) {
            m_names.erase(it);
            return;
        }
    }
}

void CGroupsList::AddOrUpdate(const CString &id, const CGroup &group)
{
    const auto found = m_ids.find(id);
    if (found == m_ids.end()) {
        const Pos pos = m_pages.insert(m_pages.end(), Page{id, group});
        m_ids.emplace(id, pos);
        m_names.emplace(group.Description, pos);
        if (!group.Key.IsEmpty())
            m_keys.emplace(group.Key, id);
        for (const CString &image : group.Images.GetImageIDs())
            m_imageLinks.AddLink(image, id);
        return;
    }

    const Pos pos = found->second;
    CGroup &stored = pos->group;
    const std::vector<CString> oldImages = stored.Images.GetImageIDs();
    const std::vector<CString> newImages = group.Images.GetImageIDs();
    for (const CString &image : oldImages)
        if (!holds(newImages, image))
            m_imageLinks.RemoveLink(image, id);
    for (const CString &image : newImages)
        if (!holds(oldImages, image))
            m_imageLinks.AddLink(image, id);

    const bool nameDiffers = stored.Description != group.Description;
    const bool keyDiffers = stored.Key != group.Key;
    if (nameDiffers)
        eraseName(pos);
    if (keyDiffers && !stored.Key.IsEmpty())
        m_keys.erase(stored.Key);
    stored = group;
    if (nameDiffers)
        m_names.emplace(stored.Description, pos);
    if (keyDiffers && !stored.Key.IsEmpty())
        m_keys.emplace(stored.Key, id);
}

void CGroupsList::Remove(const CString &id)
{
    const Pos pos = find(id, __LINE__);
    m_ids.erase(id);
    eraseName(pos);
    if (!pos->group.Key.IsEmpty())
        m_keys.erase(pos->group.Key);
    for (const CString &image : pos->group.Images.GetImageIDs())
        m_imageLinks.RemoveLink(image, id);
    m_pages.erase(pos);
}

std::vector<CString> CGroupsList::Ids() const
{
    std::vector<CString> ids;
    ids.reserve(m_ids.size());
    for (const auto &entry : m_ids)
        ids.push_back(entry.first);
    return ids;
}

CString CGroupsList::FindByKey(const CString &key) const
{
    const auto it = m_keys.find(key);
    return it == m_keys.end() ? CString() : it->second;
}

std::vector<CString> CGroupsList::FindByName(const CString &name) const
{
    std::vector<CString> ids;
    const auto [first, last] = m_names.equal_range(name);
    for (auto it = first; it != last; ++it)
        ids.push_back(it->second->id);
    return ids;
}

void CGroupsList::Clear()
{
    m_ids.clear();
    m_names.clear();
    m_keys.clear();
    m_imageLinks.Clear();
    m_pages.clear();
}

void ReadGroups(Archive &ar, CGroupsList &list)
{
    if (ar.ReadSchema() >> 8 != 1)
        throw Archive::BadSchema(SourceFile, __LINE__);
    list.Clear();
    LONG count = 0;
    ar.ReadInt32(count);
    for (LONG i = 0; i < count; ++i) {
        CString id;
        CGroup group;
        ReadId(ar, id);
        ReadGroupPage(ar, group);
        list.AddOrUpdate(id, group);
    }
}

void WriteGroups(Archive &ar, const CGroupsList &list)
{
    const std::vector<CString> ids = list.Ids();
    ar.WriteSchema(0x0100);
    ar.WriteDword(LONG(ids.size()));
    for (const CString &id : ids) {
        WriteId(ar, id);
        WriteGroupPage(ar, list.GetGroup(id));
    }
}
