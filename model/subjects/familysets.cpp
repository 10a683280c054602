/*
 * Keeps family sets in a map by id and answers look-ups by key from a second map that is filled
 * only when needed. Each change of the sets empties that second map, and the next look-up by key
 * rebuilds it whole. The reader stores through SetSet and so drops the cache too, while the writer
 * walks the id map directly.
 */
#include "model/subjects/familysets.h"

CFamilySet CFamilySets::GetSet(const CString &id) const
{
    const auto it = m_sets.find(id);
    return it == m_sets.end() ? CFamilySet() : it->second;
}

CString CFamilySets::FindSetByKey(const CString &key) const
{
    // The flag, not an empty map, tells that the cache is built, so a collection without sets
    // isn't scanned again on each look-up.
    if (!m_cacheBuilt) {
        // emplace keeps the first entry: when two sets share a key, the one earlier in id order is
        // found.
        for (const auto &[id, set] : m_sets)
            m_idsByKey.emplace(set.key, id);
        m_cacheBuilt = true;
    }
    const auto it = m_idsByKey.find(key);
    return it == m_idsByKey.end() ? CString() : it->second;
}

void CFamilySets::SetSet(const CFamilySet &set)
{
    m_sets[set.id] = set;
    m_idsByKey.clear();
    m_cacheBuilt = false;
}

void CFamilySets::RemoveSet(const CString &id)
{
    m_sets.erase(id);
    m_idsByKey.clear();
    m_cacheBuilt = false;
}

std::vector<CString> CFamilySets::Ids() const
{
    std::vector<CString> ids;
    ids.reserve(m_sets.size());
    for (const auto &entry : m_sets)
        ids.push_back(entry.first);
    return ids;
}

void CFamilySets::Clear()
{
    m_sets.clear();
    m_idsByKey.clear();
    m_cacheBuilt = false;
}

void ReadFamilySets(Archive &ar, CFamilySets &sets)
{
    ar.ReadKnownSchema(1, "familieslist.cpp", __LINE__);
    sets.Clear();
    LONG count = 0;
    ar.ReadInt32(count);
    for (LONG i = 0; i < count; ++i) {
        ar.ReadKnownSchema(1, "familieslist.cpp", __LINE__);
        CFamilySet set;
        ReadId(ar, set.id);
        // The name comes before the key here, unlike in the struct; WriteFamilySets uses the same
        // order.
        ar.ReadString(set.name);
        ar.ReadString(set.key);
        ar.ReadString(set.extra);
        ar.ReadInt32(set.number);
        sets.SetSet(set);
    }
}

void WriteFamilySets(Archive &ar, const CFamilySets &sets)
{
    ar.WriteSchema(0x0100);
    ar.WriteDword(LONG(sets.m_sets.size()));
    for (const auto &[id, set] : sets.m_sets) {
        ar.WriteSchema(0x0100);
        WriteId(ar, id);
        ar.WriteString(set.name);
        ar.WriteString(set.key);
        ar.WriteString(set.extra);
        ar.WriteDword(set.number);
    }
}
