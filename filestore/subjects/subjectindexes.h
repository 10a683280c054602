#pragma once
// The derived lookups of the job's structure, never stored: the name key of each subject, made on
// first request, with the ids of the fields names are read from and the reader of the name parts;
// and the id-text indexes of subjects (level 2) and families (level 4), rebuilt on the next query
// after they were made stale. The store invalidates them on every change that could alter an
// answer; the lookups take the way to make a missing entry from their caller.
#include "model/details/detailsnames.h"
#include "model/objectid.h"
#include "platform/text/cstring.h"

#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace gqv {

class SubjectIndexes {
public:
    static constexpr int kSubjectLevel = 2;
    static constexpr int kFamilyLevel = 4;

    // Adds one (id text, object id) entry to an index being rebuilt.
    using AddEntry = std::function<void(const CString &text, const CString &id)>;

    // The cached name key of the subject; on a miss `make` builds it and it is kept.
    CString NameKey(const CString &subjectId, const std::function<CString()> &make);
    // The reader of the subjects' name parts under `fields`, made on first request and kept until
    // Reset, which every change of the fields calls.
    const NameParts &SubjectNames(const CDetailsFields &fields);
    bool HasNameKey(const CString &subjectId) const { return m_nameKeys.count(subjectId) != 0; }

    // The ids whose id text equals `text` without regard to case, equal texts in the order they
    // were added. A stale (or never built) index of the level is emptied and refilled first by
    // `build`, which calls its argument once per object. Levels other than 2 and 4 answer nothing.
    std::vector<CString> FindByIdText(int level, const CString &text,
                                      const std::function<void(const AddEntry &)> &build);
    bool IsStale(int level) const;

    void MarkStale(int level);
    // Empties the name keys and the subject index and marks both indexes stale.
    void Reset();
    // Forgets one subject's name key and marks the subject index stale.
    void Drop(const CString &subjectId);
    // The same after one of the subject's detail values changed, but the name key is kept unless
    // the field is one the name is read from. `nameSources` gives those fields' ids; it is asked
    // once and its answer kept until Reset, which every change of the fields calls.
    void DropForField(const CString &subjectId, const CString &fieldId,
                      const std::function<std::vector<CString>()> &nameSources);

private:
    struct NoCase {
        bool operator()(const CString &a, const CString &b) const { return a.CompareNoCase(b) < 0; }
    };
    struct IdTextIndex {
        bool stale = true;
        std::multimap<CString, CString, NoCase> ids;
    };

    std::unordered_map<IdKey, CString, IdHash, IdEqual> m_nameKeys;
    std::optional<std::vector<CString>> m_nameSources;
    std::optional<NameParts> m_subjectNames;
    std::map<int, IdTextIndex> m_idTexts;
};

} // namespace gqv
