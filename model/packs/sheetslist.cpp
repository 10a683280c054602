/*
 * Keeps the sheets and four link tables in step, so that the sheets naming a folder or subject are
 * found without scanning every sheet. Set and Remove change both sides together. The links are not
 * stored: the reader passes each sheet through Set, which rebuilds them from the sheet's id lists.
 */
#include "model/packs/sheetslist.h"

#include <set>

// The reference points into the given sheet and is valid only as long as that sheet.
// ExcludedSubjects is served by the default branch.
const std::vector<CString> &CSheetsList::listOf(const CSheet &sheet, int links)
{
    const CItemsSet &items = sheet.Items;
    switch (links) {
    case IncludedFolders:
        return items.includedFolders;
    case IncludedSubjects:
        return items.includedSubjects;
    case ExcludedFolders:
        return items.excludedFolders;
    default:
        return items.excludedSubjects;
    }
}

void CSheetsList::Set(const CString &key, const CSheet &sheet)
{
    const bool known = m_list.Contains(key);
    for (int links = 0; links < LinkCount; ++links) {
        CObjectLinksManyMany &table = m_links[links];
        const std::vector<CString> &ids = listOf(sheet, links);
        if (known) {
            // If the key was linked to A and B and the new sheet lists B and C, the link to A goes
            // here, and AddLink below is called for B and C.
            const std::set<CString> listed(ids.begin(), ids.end());
            for (const CString &id : table.GetB(key))
                if (!listed.count(id))
                    table.RemoveLink(key, id);
        }
        for (const CString &id : ids)
            table.AddLink(key, id);
    }
    if (known)
        m_list.Set<&Entry::sheet>(key, sheet);
    else
        m_list.Add(Entry{key, sheet});
}

void CSheetsList::Remove(const CString &key)
{
    GetSheet(key); // an unknown key raises before anything changes
    for (CObjectLinksManyMany &table : m_links)
        table.RemoveA(key);
    m_list.Remove(key);
}

void CSheetsList::Clear()
{
    m_list.Clear();
    for (CObjectLinksManyMany &table : m_links)
        table.Clear();
}

// The sheet key is side A of a link and the folder or subject id side B, so GetA turns an id into
// sheet keys.
CIdSet CSheetsList::sheetsOf(int links, const CString &id) const
{
    const std::vector<CString> keys = m_links[links].GetA(id);
    return CIdSet(keys.begin(), keys.end());
}

CIdSet CSheetsList::GetFolderSheets(const CString &id, bool included) const
{
    return sheetsOf(included ? IncludedFolders : ExcludedFolders, id);
}

CIdSet CSheetsList::GetSubjectSheets(const CString &id, bool included) const
{
    return sheetsOf(included ? IncludedSubjects : ExcludedSubjects, id);
}

void ReadSheetsList(Archive &ar, CSheetsList &list)
{
    // Checked before the list is cleared and outside the try block, so a wrong version reaches the
    // caller with the old sheets still in place.
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    list.Clear();
    try {
        LONG count = 0;
        ar.ReadInt32(count);
        const CSheet fresh; // copied per entry: the default's units come from the settings store
        // A zero or negative count reads no entries and leaves the list empty.
        for (LONG i = 0; i < count; ++i) {
            CString key;
            CSheet sheet = fresh;
            ReadId(ar, key);
            ReadSheet(ar, sheet);
            // A key that occurs twice in the archive keeps its first position but takes the later
            // sheet.
            list.Set(key, sheet);
        }
    } catch (const Archive::Exception &) {
        list.Clear(); // a damaged entry leaves no sheet at all
    }
}

void WriteSheetsList(Archive &ar, const CSheetsList &list)
{
    ar.WriteSchema(0x0100);
    const std::vector<CString> keys = list.GetKeys();
    ar.WriteDword(LONG(keys.size()));
    for (const CString &key : keys) {
        WriteId(ar, key);
        WriteSheet(ar, list.GetSheet(key));
    }
}
