#pragma once
// The placed-subjects map of a names working copy against a recount of its subject places.
#include "groups/names/groupnamesworkingcopy.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace groupstest {

using PlacedEntries = std::vector<std::pair<CString, std::pair<UINT, UINT>>>;

// Every subject place of the rows, sorted.
inline PlacedEntries RecountPlaces(const CGroupNamesWorkingCopy &copy)
{
    PlacedEntries out;
    for (UINT r = 0; r < copy.GetRowCount(); ++r)
        for (UINT p = 0; p < copy.GetPositionCount(r); ++p)
            if (copy.GetPosition(r, p).Type == CGroupNames::POSITION::TypeSubject)
                out.push_back({copy.GetPosition(r, p).SubjectKey, {r, p}});
    std::sort(out.begin(), out.end());
    return out;
}

// The map as its look-ups answer it, sorted: for the subject at each of its places, the places the
// subject is found at. A place entered under another subject, or not removed, makes a difference
// with the recount.
inline PlacedEntries LookedUpPlaces(const CGroupNamesWorkingCopy &copy)
{
    std::vector<CString> subjects;
    for (const GroupPlace &at : copy.GetPlacedSubjects())
        subjects.push_back(copy.GetPosition(at.row, at.position).SubjectKey);
    std::sort(subjects.begin(), subjects.end());
    subjects.erase(std::unique(subjects.begin(), subjects.end()), subjects.end());
    PlacedEntries out;
    for (const CString &subject : subjects) {
        const auto places = copy.GetPlaces(subject);
        for (auto it = places.first; it != places.second; ++it)
            out.push_back({subject, {it->row, it->position}});
    }
    std::sort(out.begin(), out.end());
    if (out.size() != copy.GetPlacedSubjects().size())
        out.push_back({CString("(entries not found by their subject)"), {0, 0}});
    return out;
}

} // namespace groupstest
