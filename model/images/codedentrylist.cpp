/*
 * Holds the job's coded entries in a multimap sorted by IdLess, where ids with different texts can
 * compare equal. Lookups go through lower_bound and then ask IdLess whether the id is smaller than
 * the key found, so a miss and the end are told apart from a hit. Read rebuilds the map and Write
 * walks it in order. Set, Remove and Clear raise the changed flag, and so does Read, through
 * Clear.
 */
#include "model/images/codedentrylist.h"

#include "foundation/errors/myexception.h"
#include "model/joblist.h"

#include <algorithm>
#include <vector>

CodedEntryList::Iterator::Iterator(const CodedEntryList *list, Map::const_iterator place)
    : m_list(list), m_valid(place != list->m_entries.end()), m_place(place)
{
}

const CodedEntryList::Map::value_type &CodedEntryList::Iterator::operator*() const
{
    if (!m_valid)
        throw CMyException(E_HANDLE, "E_HANDLE", m_list ? m_list->m_sourceFile : "", __LINE__);
    return *m_place;
}

CodedEntryList::Iterator &CodedEntryList::Iterator::operator++()
{
    // Stepping an iterator that is not valid does nothing, so m_place is not moved past the end.
    if (m_valid)
        m_valid = ++m_place != m_list->m_entries.end();
    return *this;
}

const CodedEntry &CodedEntryList::Get(const CString &id) const
{
    // lower_bound gives the first of several equal ids, which find on a multimap does not promise.
    const auto it = m_entries.lower_bound(id);
    if (it == m_entries.end() || IdLess()(id, it->first))
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", m_sourceFile, __LINE__);
    return it->second;
}

void CodedEntryList::Set(const CString &id, const CodedEntry &entry)
{
    m_changed = true;
    // An overwrite keeps the stored key text: setting "07" where "7" is held changes the entry but
    // leaves the id "7".
    const auto it = m_entries.lower_bound(id);
    if (it == m_entries.end() || IdLess()(id, it->first))
        m_entries.emplace_hint(it, id, entry);
    else
        it->second = entry;
}

void CodedEntryList::Remove(const CString &id)
{
    const auto it = m_entries.lower_bound(id);
    if (it == m_entries.end() || IdLess()(id, it->first))
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", m_sourceFile, __LINE__);
    // Set after the check, so a failed removal does not mark the list. One entry goes; an equal id
    // behind it stays and is found next.
    m_changed = true;
    m_entries.erase(it);
}

void CodedEntryList::Clear()
{
    m_changed = true;
    m_entries.clear();
}

void CodedEntryList::Read(Archive &ar, DuplicateIdsReport *duplicates)
{
    ar.ReadKnownSchema(1, m_sourceFile, __LINE__);
    Clear();
    LONG count = 0;
    ar.ReadInt32(count);
    std::vector<CString> equalIds;
    for (LONG i = 0; i < count; ++i) {
        CString id;
        ReadId(ar, id);
        ar.ReadKnownSchema(1, m_sourceFile, __LINE__);
        CodedEntry entry;
        ar.ReadString(entry.Code);
        ar.ReadString(entry.Extra);
        ar.ReadDword(entry.Flags);
        DWORD reserved = 0;
        ar.ReadDword(reserved);
        const auto [first, last] = m_entries.equal_range(id);
        // Tells the same text from a merely equal id. Reading "7", "07", "7" adds two entries,
        // reports "07", and lets the third overwrite the first.
        const auto same = std::find_if(first, last, [&](const auto &held) { return held.first == id; });
        if (same != last) {
            same->second = entry;
            continue;
        }
        if (first != last)
            equalIds.push_back(id);
        // The hint puts the entry behind its equals, which keeps the order read.
        m_entries.emplace_hint(last, id, entry);
    }
    if (duplicates)
        duplicates->Add(m_sourceFile, equalIds);
}

void CodedEntryList::Write(Archive &ar) const
{
    ar.WriteSchema(0x0100);
    ar.WriteDword(LONG(m_entries.size()));
    for (const auto &[id, entry] : m_entries) {
        WriteId(ar, id);
        ar.WriteSchema(0x0100);
        ar.WriteString(entry.Code);
        ar.WriteString(entry.Extra);
        ar.WriteDword(entry.Flags);
        ar.WriteDword(DWORD(0));
    }
}
