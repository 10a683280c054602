/*
 * Indexes subjects by their find text and answers prefix searches over them. ResetSubjectLists
 * splits the document's subjects into the folder's and the others, ResetFindData runs both lists
 * through a CItemText provider into two sorted maps, and Find reads those maps. The calls must
 * come in that order: new subject lists leave the maps as they were, so Find keeps answering with
 * the old subjects until ResetFindData runs.
 */
#include "groups/names/groupnamesfinddata.h"

#include "document/document.h"
#include "model/details/detailsnames.h"
#include "model/subjects/itemsset.h"

#include <algorithm>

namespace {

// The last name leads, so typing its start finds the subject; a first name narrows the search only
// after the whole last name and a space.
class CItemTextName : public CItemText {
public:
    // The subject's details are read once for the three names.
    CString GetText(CTheDocument &document, const CString &subjectId) override
    {
        const CDetailsFields &fields = *document.GetItemDetailFields();
        const CDetailsValues details = document.GetItemDetails(subjectId);
        return GetLastName(fields, details) + " " + GetFirstName(fields, details) + " " +
               GetMiddleName(fields, details);
    }
};

// Initials are unique only among the folder's subjects, so others have none.
class CItemTextInitials : public CItemText {
public:
    // Initials are worked out for the whole folder at once, because whether one is unique depends
    // on the others. The map is a snapshot: a subject that joins later has no text until the next
    // Initialize.
    void Initialize(CTheDocument &document, const IdList &folderSubjects) override
    {
        m_initials = document.MakeUniqueInitials(CIdSet(folderSubjects.begin(), folderSubjects.end()));
    }
    bool CoversOtherSubjects() const override { return false; }
    CString GetText(CTheDocument &, const CString &subjectId) override
    {
        const auto found = m_initials.find(subjectId);
        return found == m_initials.end() ? CString() : found->second;
    }

private:
    std::map<CString, CString> m_initials;
};

class CItemTextField : public CItemText {
public:
    explicit CItemTextField(const CString &fieldId) : m_fieldId(fieldId) {}
    CString GetText(CTheDocument &document, const CString &subjectId) override
    {
        return document.GetItemDetailValue(subjectId, m_fieldId).toText();
    }

private:
    CString m_fieldId;
};

CString Upper(CString text)
{
    return text.MakeUpper();
}

} // namespace

std::unique_ptr<CItemText> MakeItemText(CTheDocument &document, int via)
{
    if (via == kViaName)
        return std::make_unique<CItemTextName>();
    if (via == kViaInitials)
        return std::make_unique<CItemTextInitials>();
    const CDetailsFields *fields = document.GetItemDetailFields();
    // With 3 fields the Via values 2 to 4 give the indexes 0 to 2; 5 gives index 3 and a negative
    // value stays negative, and both answer null, which ResetFindData accepts.
    const int index = via - kViaFirstField;
    if (index < 0 || index >= fields->GetCount())
        return nullptr;
    return std::make_unique<CItemTextField>(fields->GetAt(index).id);
}

int KeepViaChoice(int via, const CString &fieldName, const CDetailsFields &fields)
{
    if (via == kViaName || via == kViaInitials)
        return via;
    // Where two fields share a name the first one is taken.
    for (int i = 0; i < fields.GetCount(); ++i)
        if (fields.GetAt(i).name == fieldName)
            return kViaFirstField + i;
    return -1;
}

void CGroupNamesFindData::ResetSubjectLists(CTheDocument &document, const CString &folderId)
{
    m_folderSubjects = folderId.IsEmpty() ? IdList() : document.GetFolderItems(folderId);
    const CIdSet inFolder(m_folderSubjects.begin(), m_folderSubjects.end());
    m_otherSubjects.clear();
    // Walks the whole document and drops the folder's subjects, so no id stands in both lists.
    // With an empty folder id the set is empty and every subject counts as other.
    for (const CString &id : document.GetItems())
        if (!inFolder.count(id))
            m_otherSubjects.push_back(id);
}

void CGroupNamesFindData::ResetFindData(CTheDocument &document, CItemText *provider)
{
    // Both maps are emptied before the provider is checked, so a null provider leaves nothing of
    // the former choice to be found.
    m_folderIndex.clear();
    m_otherIndex.clear();
    if (!provider)
        return;
    provider->Initialize(document, m_folderSubjects);
    fill(m_folderIndex, document, *provider, m_folderSubjects);
    if (provider->CoversOtherSubjects())
        fill(m_otherIndex, document, *provider, m_otherSubjects);
}

void CGroupNamesFindData::fill(Index &index, CTheDocument &document, CItemText &provider, const IdList &subjects)
{
    for (const CString &id : subjects) {
        CString text;
        try {
            text = provider.GetText(document, id);
        } catch (...) {
            // One subject without a text must not cost the user the whole index.
            continue;
        }
        // Find upper-cases the typed text in the same way, which makes the search ignore case. The
        // multimap keeps an entry for each of two subjects with the same text.
        if (!text.IsEmpty())
            index.emplace(Upper(text), id);
    }
}

int CGroupNamesFindData::addMatches(const Index &index, const CString &prefix, std::vector<Line> &lines,
                                    const std::function<bool(const CString &)> &isPlaced)
{
    int matches = 0;
    // Keys that share a prefix stand together in the sorted map, so the walk starts at the first
    // key not below the prefix and stops at the first that lacks it. With ADAMS, BAKER, BAKES and
    // COLE, "BAK" adds BAKER and BAKES, stops at COLE and answers 2.
    for (auto it = index.lower_bound(prefix); it != index.end() && it->first.qstring().startsWith(prefix.qstring());
         ++it, ++matches)
        lines.push_back({it->second, isPlaced(it->second)});
    return matches;
}

CGroupNamesFindData::Results CGroupNamesFindData::Find(const CString &text,
                                                       const std::function<bool(const CString &)> &isPlaced) const
{
    Results results;
    if (text.IsEmpty())
        return results;
    const CString prefix = Upper(text);
    const int inFolder = addMatches(m_folderIndex, prefix, results.lines, isPlaced);
    // The separator is added for any typed text, even with no match on either side, so the other
    // matches start at line inFolder + 1.
    results.lines.push_back(Line());
    const int others = addMatches(m_otherIndex, prefix, results.lines, isPlaced);
    if (inFolder == 1)
        results.selected = 0;
    else if (inFolder == 0 && others == 1)
        results.selected = 1;
    return results;
}
