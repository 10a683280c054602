#pragma once
// The folders each subject is related to, each with a relationship text (the subject is the teacher
// of a class, for example).
#include "foundation/archive/archive.h"
#include "model/objectid.h"

#include <map>
#include <optional>
#include <vector>

class CItemRelationships {
public:
    // Relates the item to the folder. An existing relationship takes the text when one is given;
    // a new one gets the text or an empty one.
    void Set(const CString &item, const CString &folder, const std::optional<CString> &text = std::nullopt);
    bool Contains(const CString &item, const CString &folder) const;
    // The relationship text; E_INVALIDARG when the item is not related to the folder.
    const CString &Get(const CString &item, const CString &folder) const;
    // The items related to the folder, in id order.
    std::vector<CString> GetItems(const CString &folder) const;
    // The folders related to the item, in the order of relating.
    std::vector<CString> GetFolders(const CString &item) const;
    // The item of every relationship, in id order, once per relationship.
    std::vector<CString> GetAllItems() const;
    // Removes one relationship; a missing one changes nothing. A folder keeps its (empty) entry.
    void Remove(const CString &item, const CString &folder);
    void RemoveFolder(const CString &folder);
    void RemoveItem(const CString &item);
    void Clear();
    // True when no folder has an entry, also an empty one.
    bool IsEmpty() const { return m_byFolder.empty(); }

private:
    friend void WriteItemRelationships(Archive &ar, const CItemRelationships &relationships);

    std::map<CString, std::map<CString, CString, IdLess>, IdLess> m_byFolder;
    std::multimap<CString, CString, IdLess> m_foldersByItem;
};

void ReadItemRelationships(Archive &ar, CItemRelationships &relationships);
void WriteItemRelationships(Archive &ar, const CItemRelationships &relationships);
