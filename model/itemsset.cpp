/*
 * Stores a set's folder and subject lists, its two id sets and its item labels, and keeps the
 * labels in two maps, by item and by text, which SetLabel changes together. The leading schema
 * word has the version in its high byte and the flag in a low bit. Reader and writer must go
 * through the parts in the same order, as nothing in the stream names them.
 */
#include "model/itemsset.h"

namespace {

constexpr WORD Schema = 0x0100;
constexpr WORD SchemaFlag = 0x0010;

void readPartSchema(Archive &ar, int line)
{
    // Only the high byte counts: 0x0100 gives 1, and the low byte is ignored.
    if (ar.ReadSchema() >> 8 != 1)
        throw Archive::BadSchema(__FILE__, line);
}

template <class Ids> void writeIds(Archive &ar, const Ids &ids)
{
    ar.WriteSchema(Schema);
    ar.WriteDword(LONG(ids.size()));
    for (const CString &id : ids)
        WriteId(ar, id);
}

// Calls add with every id of one stored list.
template <class Add> void readIds(Archive &ar, int line, Add add)
{
    readPartSchema(ar, line);
    LONG count = 0;
    ar.ReadInt32(count);
    // A negative count reads no ids.
    for (LONG i = 0; i < count; ++i) {
        CString id;
        ReadId(ar, id);
        add(id);
    }
}

} // namespace

CItemsSet::CItemsSet(bool allFolders)
{
    // An empty id among the included folders is the mark for all of them.
    if (allFolders)
        IncludedFolders.push_back(CString());
}

void CItemsSet::SetLabel(const CString &itemId, const CString &label)
{
    const auto old = m_labels.find(itemId);
    if (old != m_labels.end()) {
        auto [it, end] = m_labelsByText.equal_range(old->second);
        for (; it != end; ++it) {
            // Items can share a label, so only the pair of this item goes.
            if (it->second == old->first) {
                m_labelsByText.erase(it);
                break;
            }
        }
        m_labels.erase(old);
    }
    // An empty label just removes the old one; neither map ever holds an empty text.
    if (label.IsEmpty())
        return;
    m_labels.emplace(itemId, label);
    m_labelsByText.emplace(label, itemId);
}

CString CItemsSet::GetLabel(const CString &itemId) const
{
    const auto it = m_labels.find(itemId);
    return it == m_labels.end() ? CString() : it->second;
}

IdSet CItemsSet::FindByLabel(const CString &label) const
{
    IdSet ids;
    const auto [first, last] = m_labelsByText.equal_range(label);
    for (auto it = first; it != last; ++it)
        ids.insert(it->second);
    return ids;
}

void ReadItemsSet(Archive &ar, CItemsSet &set)
{
    const WORD schema = ar.ReadSchema();
    const int version = schema >> 8;
    if (version != 1 && version != 2)
        throw Archive::BadSchema(__FILE__, __LINE__);
    set.Flag = (schema & SchemaFlag) != 0;
    // The ids are appended to what the set already holds; nothing is cleared first.
    for (std::vector<CString> *ids : {&set.IncludedFolders, &set.IncludedSubjects, &set.ExcludedFolders, &set.ExcludedSubjects})
        readIds(ar, __LINE__, [ids](const CString &id) { ids->push_back(id); });
    for (IdSet *ids : {&set.FirstIdSet, &set.SecondIdSet})
        readIds(ar, __LINE__, [ids](const CString &id) { ids->insert(id); });
    readPartSchema(ar, __LINE__);
    LONG count = 0;
    ar.ReadInt32(count);
    for (LONG i = 0; i < count; ++i) {
        CString id, label;
        ReadId(ar, id);
        ar.ReadString(label);
        // Going through SetLabel keeps both maps in step; for a repeated id the last label wins.
        set.SetLabel(id, label);
    }
    if (version >= 2)
        ar.ReadWord(set.Number);
}

void WriteItemsSet(Archive &ar, const CItemsSet &set)
{
    // The number is stored only when it is not 0. Number 0 with the flag set gives the word
    // 0x0110; number 5 without it gives 0x0200 and the number at the end.
    const bool version2 = set.Number != 0;
    ar.WriteSchema((version2 ? 0x0200 : 0x0100) | (set.Flag ? SchemaFlag : 0));
    for (const std::vector<CString> *ids : {&set.IncludedFolders, &set.IncludedSubjects, &set.ExcludedFolders, &set.ExcludedSubjects})
        writeIds(ar, *ids);
    writeIds(ar, set.FirstIdSet);
    writeIds(ar, set.SecondIdSet);
    ar.WriteSchema(Schema);
    ar.WriteDword(LONG(set.GetLabels().size()));
    for (const auto &[id, label] : set.GetLabels()) {
        WriteId(ar, id);
        ar.WriteString(label);
    }
    if (version2)
        ar.WriteWord(set.Number);
}
