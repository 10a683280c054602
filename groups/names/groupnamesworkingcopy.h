#pragma once
// The rows of one group as the names view edits them: a copy of the group's rows with, for every
// subject place, where it stands (the placed-subjects map). Every change keeps the map in step, so
// "placed" and "placed twice" are answered without a recount. Reading a row or place beyond the end
// answers an empty one; changing one there first extends the lists with empty entries.
#include "groups/names/groupplacedsubjects.h"
#include "model/groups/groupnames.h"

#include <set>
#include <vector>

class CTheDocument;

class CGroupNamesWorkingCopy : private GroupPlaces {
public:
    using POSITION = CGroupNames::POSITION;
    using Place = GroupPlace;
    using PlacedSubjects = CGroupPlacedSubjects;

    // The database keeps 1 to 9,999 places a row; a count above is refused.
    static constexpr UINT kMaxPositions = 9999;

    // Replaces the copy with the rows; clears the modified flag.
    void Load(const CGroupNames &names);
    // No rows; clears the modified flag.
    void Clear();
    // The rows in order with all their places, as the store keeps them.
    CGroupNames Build() const;

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    UINT GetRowCount() const { return m_changed ? UINT(m_rows.size()) : m_loaded.GetRowCount(); }
    // Empty beyond the end of the rows.
    const CString &GetRowDescription(UINT row) const;
    UINT GetPositionCount(UINT row) const;
    // An empty place beyond the end of the row or the rows.
    const POSITION &GetPosition(UINT row, UINT position) const;
    // The row's places; none beyond the end of the rows.
    const std::vector<POSITION> &GetPositions(UINT row) const;

    // Makes rows up to `row` exist (new ones with no caption, type 0 and no places).
    void EnsureRow(UINT row);
    void SetRowDescription(UINT row, const CString &description);
    // Replaces the place only when the value differs (PositionsEqual); answers whether it did.
    bool SetPosition(UINT row, UINT position, const POSITION &value);
    // Gives the row `count` places without dropping a non-empty one: a smaller count stops above the
    // last non-empty place. Answers the count set. A count above kMaxPositions raises CMyException
    // E_INVALIDARG and changes nothing.
    UINT SetPositionCount(UINT row, UINT count);
    // An empty place enters at the index, later ones move down (the count as index appends).
    void InsertPosition(UINT row, UINT position);
    // Removes the places at the indexes (those beyond the end are ignored); later ones close up.
    void DeletePositions(UINT row, const std::set<UINT> &positions);
    // The two places of the row exchange all their fields.
    void SwapPositions(UINT row, UINT a, UINT b);
    // The two rows exchange caption, type and places.
    void SwapRows(UINT a, UINT b);
    // Removes the row; later rows move up.
    void RemoveRow(UINT row);
    // Empties every place holding the subject; answers those places.
    std::vector<Place> RemoveSubject(const CString &subjectId);

    // Every subject place, in no particular order.
    const PlacedSubjects &GetPlacedSubjects() const { return m_placed; }
    // The subject's places.
    std::pair<PlacedSubjects::const_iterator, PlacedSubjects::const_iterator> GetPlaces(const CString &subjectId) const
    {
        return m_placed.equal_range(subjectId, *this);
    }
    size_t GetPlacedCount(const CString &subjectId) const { return m_placed.count(subjectId, *this); }
    bool IsPlaced(const CString &subjectId) const { return GetPlacedCount(subjectId) > 0; }
    bool IsPlacedTwice(const CString &subjectId) const { return m_placed.HasMany(subjectId, *this); }

private:
    using Row = CGroupNames::ROW;

    // The row, or null beyond the end.
    const Row *rowAt(UINT row) const;
    // The rows to change: the loaded ones are copied out at the first change.
    std::vector<Row> &rowsToChange();
    Row &rowToChange(UINT row);
    POSITION &positionToChange(UINT row, UINT position);
    void place(UINT row, UINT position);
    void unplace(UINT row, UINT position);
    // Enters every subject place anew, after a change that moves many places.
    void placeAll();
    const CString &SubjectAt(const GroupPlace &at) const override
    {
        return GetPosition(at.row, at.position).SubjectKey;
    }

    // The rows as loaded, shared with the names they came from until the first change; then m_rows.
    CGroupNames m_loaded;
    std::vector<Row> m_rows;
    bool m_changed = false;
    PlacedSubjects m_placed;
    bool m_modified = false;
};

// Equal types and, for typed names, equal text, prefix and suffix; for subjects, equal subject,
// prefix and suffix; any two places of another type are equal.
bool PositionsEqual(const CGroupNames::POSITION &a, const CGroupNames::POSITION &b);

// A subject place of the subject with no text, prefix or suffix.
CGroupNames::POSITION SubjectPosition(const CString &subjectId);

// Reads a typed place count: decimal digits only (blanks around allowed), 0 to
// CGroupNamesWorkingCopy::kMaxPositions. Answers false for anything else.
bool ParsePositionCount(const CString &text, UINT &count);

// Writes the copy's rows as the group's in one store. With `autoCopy`, each placed subject whose home
// folder is not the group's folder and that is not a member of it is first linked to that folder (a
// group without a folder links nothing).
void StoreGroupNames(CTheDocument &document, const CString &groupId, const CGroupNamesWorkingCopy &copy, bool autoCopy);
