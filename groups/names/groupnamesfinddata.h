#pragma once
// What the names view offers as the user types a name: the subjects of the group's folder and the
// job's other subjects, each indexed by its upper-cased find text (name, initials or a detail
// field, as the Via list chooses), looked up by prefix so a keystroke costs a range, not a scan.
#include "document/storagetypes.h"
#include "platform/text/cstring.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CDetailsFields;
class CTheDocument;

// The find text of a subject under one choice of the Via list.
class CItemText {
public:
    virtual ~CItemText() = default;
    // Told the job and the folder's subjects before any GetText.
    virtual void Initialize(CTheDocument &document, const IdList &folderSubjects)
    {
        (void)document;
        (void)folderSubjects;
    }
    // Whether subjects outside the folder have a find text.
    virtual bool CoversOtherSubjects() const { return true; }
    // May raise; the subject is then left out of the index.
    virtual CString GetText(CTheDocument &document, const CString &subjectId) = 0;
};

// The Via list's values: the name, the initials, then the item field at index value - kViaFirstField.
enum : int { kViaName = 0, kViaInitials = 1, kViaFirstField = 2 };

// The provider for a Via value: last, first and middle name; the folder's unique initials; or the
// item field's value as text. Null for a field index the job does not have.
std::unique_ptr<CItemText> MakeItemText(CTheDocument &document, int via);

// The Via value that keeps a choice across a change of the item fields: the name and the initials
// stay; a field choice follows the field's name to its index among `fields`; -1 when that field is
// gone (the caller then chooses the name and empties the find text).
int KeepViaChoice(int via, const CString &fieldName, const CDetailsFields &fields);

class CGroupNamesFindData {
public:
    // One line of the pick list; the separator has an empty id.
    struct Line {
        CString subjectId;
        bool placed = false;
        bool IsSeparator() const { return subjectId.IsEmpty(); }
    };
    struct Results {
        std::vector<Line> lines; // folder matches, the separator, other matches; none for no text
        int selected = -1;       // the line chosen for Enter, or -1
    };

    // The folder's subjects and the job's others in document order (none without a folder).
    void ResetSubjectLists(CTheDocument &document, const CString &folderId);
    // Rebuilds both indexes with the provider (none: both empty). A subject whose text cannot be
    // made, or is empty, is left out.
    void ResetFindData(CTheDocument &document, CItemText *provider);

    // The subjects whose find text starts with the upper-cased text: folder ones, a separator,
    // others. A single folder match is selected; else a single other match.
    Results Find(const CString &text, const std::function<bool(const CString &)> &isPlaced) const;

    const IdList &GetFolderSubjects() const { return m_folderSubjects; }
    const IdList &GetOtherSubjects() const { return m_otherSubjects; }

private:
    using Index = std::multimap<CString, CString>;

    static void fill(Index &index, CTheDocument &document, CItemText &provider, const IdList &subjects);
    static int addMatches(const Index &index, const CString &prefix, std::vector<Line> &lines,
                          const std::function<bool(const CString &)> &isPlaced);

    IdList m_folderSubjects;
    IdList m_otherSubjects;
    Index m_folderIndex;
    Index m_otherIndex;
};
