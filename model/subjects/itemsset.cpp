/*
 * Stores a selection of subjects as six id lists followed by the labels, each part with its own
 * schema word and count. The reader and writer must go through the parts in the same order, since
 * nothing in the stored form names them. Labels are held in two maps, by item and by text, which
 * SetLabel alone changes, also while reading.
 */
#include "model/subjects/itemsset.h"

namespace {

constexpr const char *ItemsSetFile = "itemsset.cpp";
// Lies in the low byte of the schema word, clear of the version: 0x0210 >> 8 is still 2.
constexpr WORD FlagBit = 0x10;

// Opens a part of the stored set: its schema word (version 1) and its count.
LONG readPartHeader(Archive &ar)
{
    ar.ReadKnownSchema(1, ItemsSetFile, __LINE__);
    LONG count = 0;
    ar.ReadInt32(count);
    return count;
}

template <class Ids> void writeIds(Archive &ar, const Ids &ids)
{
    ar.WriteSchema(0x0100);
    ar.WriteDword(LONG(ids.size()));
    for (const CString &id : ids)
        WriteId(ar, id);
}

void readIds(Archive &ar, std::vector<CString> &ids)
{
    const LONG count = readPartHeader(ar);
    for (LONG i = 0; i < count; ++i)
        ReadId(ar, ids.emplace_back());
}

void readIds(Archive &ar, CIdSet &ids)
{
    const LONG count = readPartHeader(ar);
    for (LONG i = 0; i < count; ++i) {
        CString id;
        ReadId(ar, id);
        // An id stored twice ends up once in the set, while the vector overload keeps repeats and
        // order.
        ids.insert(id);
    }
}

} // namespace

CItemsSet::CItemsSet(bool allFolders)
{
    // The one empty id stays when a stored set is read into this object, because the reader
    // appends.
    if (allFolders)
        includedFolders.emplace_back();
}

void CItemsSet::SetLabel(const CString &item, const CString &label)
{
    const auto old = m_labels.find(item);
    if (old != m_labels.end()) {
        // The range holds every label equal without regard to case, such as "Anna" and "ANNA", so
        // the entry to erase is found by its item.
        auto [it, end] = m_itemsByLabel.equal_range(old->second);
        for (; it != end; ++it) {
            if (it->second == item) {
                m_itemsByLabel.erase(it);
                break;
            }
        }
        // Comes last because the search above still uses the old label through this iterator.
        m_labels.erase(old);
    }
    // An empty label is never stored, so GetLabels lists just the items that have one.
    if (label.IsEmpty())
        return;
    m_labels.emplace(item, label);
    m_itemsByLabel.emplace(label, item);
}

CString CItemsSet::GetLabel(const CString &item) const
{
    const auto it = m_labels.find(item);
    return it == m_labels.end() ? CString() : it->second;
}

CIdSet CItemsSet::FindByLabel(const CString &label) const
{
    CIdSet items;
    const auto [first, last] = m_itemsByLabel.equal_range(label);
    for (auto it = first; it != last; ++it)
        items.insert(it->second);
    return items;
}

void ReadItemsSet(Archive &ar, CItemsSet &set)
{
    // Read without a version check of its own, because two versions are accepted here and the flag
    // must be taken from the low byte.
    const WORD schema = ar.ReadSchema();
    const int version = schema >> 8;
    if (version != 1 && version != 2)
        throw Archive::BadSchema(ItemsSetFile, __LINE__);
    set.flag = schema & FlagBit;
    readIds(ar, set.includedFolders);
    readIds(ar, set.includedSubjects);
    readIds(ar, set.excludedFolders);
    readIds(ar, set.excludedSubjects);
    readIds(ar, set.firstIds);
    readIds(ar, set.secondIds);
    const LONG labels = readPartHeader(ar);
    for (LONG i = 0; i < labels; ++i) {
        CString item, label;
        ReadId(ar, item);
        ar.ReadString(label);
        set.SetLabel(item, label);
    }
    // Version 1 has no number, and the set then keeps the one it had.
    if (version == 2)
        ar.ReadWord(set.number);
}

void WriteItemsSet(Archive &ar, const CItemsSet &set)
{
    const bool numbered = set.number != 0;
    // Version 2 is used only for a number other than 0: number 7 with the flag set gives 0x0210.
    ar.WriteSchema((numbered ? 0x0200 : 0x0100) | (set.flag ? FlagBit : 0));
    writeIds(ar, set.includedFolders);
    writeIds(ar, set.includedSubjects);
    writeIds(ar, set.excludedFolders);
    writeIds(ar, set.excludedSubjects);
    writeIds(ar, set.firstIds);
    writeIds(ar, set.secondIds);
    ar.WriteSchema(0x0100);
    ar.WriteDword(LONG(set.GetLabels().size()));
    for (const auto &[item, label] : set.GetLabels()) {
        WriteId(ar, item);
        ar.WriteString(label);
    }
    if (numbered)
        ar.WriteWord(set.number);
}
