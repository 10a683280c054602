/*
 * Keeps relationships between items and folders in two maps: one by folder, which holds the texts,
 * and one by item, which holds only the folders. Set and Remove change both maps together, and the
 * removals of a whole folder or item go through Remove, so the two stay in step. Only the map by
 * folder is stored; reading rebuilds the other through Set.
 */
#include "model/subjects/itemrelationships.h"

#include "foundation/errors/myexception.h"

namespace {
constexpr const char *ItemRelationshipsFile = "itemrelationships.cpp";
}

void CItemRelationships::Set(const CString &item, const CString &folder, const std::optional<CString> &text)
{
    // Creates the folder's entry when there is none; the look-ups use find instead, so that asking
    // never adds a folder.
    auto &items = m_byFolder[folder];
    const auto it = items.find(item);
    if (it != items.end()) {
        // No text leaves the held one alone, whereas a given empty text overwrites it.
        if (text)
            it->second = *text;
        return;
    }
    items.emplace(item, text.value_or(CString()));
    // Reached only for a new pair, so a pair stands once in this map. Equal keys of a multimap
    // keep their insertion order, which gives GetFolders its order of relating.
    m_foldersByItem.emplace(item, folder);
}

bool CItemRelationships::Contains(const CString &item, const CString &folder) const
{
    const auto it = m_byFolder.find(folder);
    return it != m_byFolder.end() && it->second.count(item) != 0;
}

// The reference points into the map: it follows a later Set of the same pair and ends when the
// pair is removed.
const CString &CItemRelationships::Get(const CString &item, const CString &folder) const
{
    const auto items = m_byFolder.find(folder);
    if (items == m_byFolder.end())
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", ItemRelationshipsFile, __LINE__);
    const auto it = items->second.find(item);
    if (it == items->second.end())
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", ItemRelationshipsFile, __LINE__);
    return it->second;
}

std::vector<CString> CItemRelationships::GetItems(const CString &folder) const
{
    std::vector<CString> ids;
    const auto items = m_byFolder.find(folder);
    if (items != m_byFolder.end())
        for (const auto &entry : items->second)
            ids.push_back(entry.first);
    return ids;
}

std::vector<CString> CItemRelationships::GetFolders(const CString &item) const
{
    std::vector<CString> ids;
    const auto [first, last] = m_foldersByItem.equal_range(item);
    for (auto it = first; it != last; ++it)
        ids.push_back(it->second);
    return ids;
}

// An item related to three folders appears three times, since the map by item has an entry per
// relationship.
std::vector<CString> CItemRelationships::GetAllItems() const
{
    std::vector<CString> ids;
    ids.reserve(m_foldersByItem.size());
    for (const auto &entry : m_foldersByItem)
        ids.push_back(entry.first);
    return ids;
}

void CItemRelationships::Remove(const CString &item, const CString &folder)
{
    const auto items = m_byFolder.find(folder);
    // The folder's entry stays even when its last item goes, so IsEmpty still answers false then.
    if (items != m_byFolder.end())
        items->second.erase(item);
    auto [it, end] = m_foldersByItem.equal_range(item);
    for (; it != end; ++it) {
        if (it->second == folder) {
            // Erasing invalidates the iterator, so the loop must end here; a pair has no second
            // entry to look for.
            m_foldersByItem.erase(it);
            return;
        }
    }
}

void CItemRelationships::RemoveFolder(const CString &folder)
{
    // GetItems returns a list of its own, so Remove can erase from the map while this loop runs.
    for (const CString &item : GetItems(folder))
        Remove(item, folder);
}

void CItemRelationships::RemoveItem(const CString &item)
{
    for (const CString &folder : GetFolders(item))
        Remove(item, folder);
}

void CItemRelationships::Clear()
{
    m_byFolder.clear();
    m_foldersByItem.clear();
}

void ReadItemRelationships(Archive &ar, CItemRelationships &relationships)
{
    ar.ReadKnownSchema(1, ItemRelationshipsFile, __LINE__);
    relationships.Clear();
    LONG folders = 0;
    ar.ReadInt32(folders);
    for (LONG f = 0; f < folders; ++f) {
        CString folder;
        ReadId(ar, folder);
        LONG count = 0;
        ar.ReadInt32(count);
        // A folder stored with a count of 0 gets no entry, because only Set creates one.
        for (LONG i = 0; i < count; ++i) {
            CString item, text;
            ReadId(ar, item);
            ar.ReadString(text);
            // Pairs arrive folder by folder, so after a read GetFolders answers in the stored
            // folder order, not the order in which they were first related.
            relationships.Set(item, folder, text);
        }
    }
}

void WriteItemRelationships(Archive &ar, const CItemRelationships &relationships)
{
    ar.WriteSchema(0x0100);
    ar.WriteDword(LONG(relationships.m_byFolder.size()));
    for (const auto &[folder, items] : relationships.m_byFolder) {
        WriteId(ar, folder);
        ar.WriteDword(LONG(items.size()));
        for (const auto &[item, text] : items) {
            WriteId(ar, item);
            ar.WriteString(text);
        }
    }
}
