/*
 * Holds a group's names grid for editing: rows with a description, a type and a list of positions,
 * plus m_placed, which records where each subject stands. Load fills both from a CGroupNames, the
 * edits change them together, and Build makes a CGroupNames again for StoreGroupNames to put into
 * the document. An entry in m_placed is found through the position's present content and index, so
 * an edit that changes or moves a subject must call unplace before it and place after it. Writing
 * past the end grows the grid, while reading there yields empty values.
 */
#include "groups/groupnamesworkingcopy.h"

#include "document/document.h"
#include "foundation/myexception.h"

#include <algorithm>

namespace {

constexpr const char *SourceFile = "groupnamesworkingcopy.cpp";

// GetPosition returns a reference, so an index outside the grid needs an object that outlives the
// call.
const CGroupNames::POSITION kEmptyPosition{};

} // namespace

// Compares just the fields that count for the type. Text left in a subject position, or a subject
// key left in a text position, makes no difference.
bool PositionsEqual(const CGroupNames::POSITION &a, const CGroupNames::POSITION &b)
{
    if (a.Type != b.Type)
        return false;
    switch (a.Type) {
    case CGroupNames::POSITION::TypeText:
        return a.Text == b.Text && a.Prefix == b.Prefix && a.Suffix == b.Suffix;
    case CGroupNames::POSITION::TypeSubject:
        return a.SubjectKey == b.SubjectKey && a.Prefix == b.Prefix && a.Suffix == b.Suffix;
    default:
        return true;
    }
}

CGroupNames::POSITION SubjectPosition(const CString &subjectId)
{
    CGroupNames::POSITION position;
    position.Type = CGroupNames::POSITION::TypeSubject;
    position.SubjectKey = subjectId;
    return position;
}

// Accepts ASCII digits with optional blanks around them, so "12" goes from 1 to 1 * 10 + 2 = 12,
// while a sign or a decimal point is refused. Zero passes. On failure the caller's count stays as
// it was.
bool ParsePositionCount(const CString &text, UINT &count)
{
    const QString digits = text.qstring().trimmed();
    if (digits.isEmpty())
        return false;
    UINT value = 0;
    for (const QChar c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + UINT(c.unicode() - '0');
        // Stopping here also keeps the sum from wrapping on a long run of digits.
        if (value > CGroupNamesWorkingCopy::kMaxPositions)
            return false;
    }
    count = value;
    return true;
}

void CGroupNamesWorkingCopy::Load(const CGroupNames &names)
{
    Clear();
    for (UINT r = 0; r < names.GetRowCount(); ++r) {
        const CGroupNames::ROW &row = names.GetRow(r);
        m_rows.push_back({row.Description, row.Type, row.Positions});
        // The rows start out empty, so r is also the index of the row just added. It must be in
        // m_rows by now, because placeRow reads it from there.
        placeRow(r);
    }
}

void CGroupNamesWorkingCopy::Clear()
{
    m_rows.clear();
    m_placed.clear();
    m_modified = false;
}

CGroupNames CGroupNamesWorkingCopy::Build() const
{
    CGroupNames names;
    names.Clear();
    for (const Row &row : m_rows) {
        const UINT index = names.AddRow(row.description, row.type);
        for (const POSITION &position : row.positions)
            names.AddPosition(index, position);
    }
    return names;
}

CString CGroupNamesWorkingCopy::GetRowDescription(UINT row) const
{
    return row < m_rows.size() ? m_rows[row].description : CString();
}

UINT CGroupNamesWorkingCopy::GetPositionCount(UINT row) const
{
    return row < m_rows.size() ? UINT(m_rows[row].positions.size()) : 0;
}

const CGroupNames::POSITION &CGroupNamesWorkingCopy::GetPosition(UINT row, UINT position) const
{
    if (row >= m_rows.size() || position >= m_rows[row].positions.size())
        return kEmptyPosition;
    return m_rows[row].positions[position];
}

// Adds the missing rows without setting m_modified, unlike the edits below.
void CGroupNamesWorkingCopy::EnsureRow(UINT row)
{
    rowToChange(row);
}

// Asking for row 4 of an empty copy creates rows 0 to 4. The returned reference holds until m_rows
// next grows or shrinks.
CGroupNamesWorkingCopy::Row &CGroupNamesWorkingCopy::rowToChange(UINT row)
{
    if (row >= m_rows.size())
        m_rows.resize(size_t(row) + 1);
    return m_rows[row];
}

CGroupNames::POSITION &CGroupNamesWorkingCopy::positionToChange(UINT row, UINT position)
{
    std::vector<POSITION> &positions = rowToChange(row).positions;
    if (position >= positions.size())
        positions.resize(size_t(position) + 1);
    return positions[position];
}

void CGroupNamesWorkingCopy::SetRowDescription(UINT row, const CString &description)
{
    rowToChange(row).description = description;
    m_modified = true;
}

// Returns whether the content changed. The row may have grown and m_modified is set even when the
// result is false.
bool CGroupNamesWorkingCopy::SetPosition(UINT row, UINT position, const POSITION &value)
{
    POSITION &current = positionToChange(row, position);
    m_modified = true;
    if (PositionsEqual(current, value))
        return false;
    // unplace reads the subject from the position itself, so it has to run while the old value is
    // still there.
    unplace(row, position);
    current = value;
    place(row, position);
    return true;
}

// Returns the count really set, which is higher than asked when filled places stand in the way.
// With six places, the last filled one at index 3 and a count of 2, kept falls from 6 to 4 and
// stops there.
UINT CGroupNamesWorkingCopy::SetPositionCount(UINT row, UINT count)
{
    if (count > kMaxPositions)
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", SourceFile, __LINE__);
    std::vector<POSITION> &positions = rowToChange(row).positions;
    UINT kept = count;
    if (count < positions.size()) {
        kept = UINT(positions.size());
        while (kept > count && positions[kept - 1].Type == POSITION::TypeEmpty)
            --kept;
    }
    // Only empty places are dropped, so no map entry points at them.
    positions.resize(kept);
    m_modified = true;
    return kept;
}

void CGroupNamesWorkingCopy::InsertPosition(UINT row, UINT position)
{
    std::vector<POSITION> &positions = rowToChange(row).positions;
    // An index past the end appends instead of leaving a gap.
    position = std::min(position, UINT(positions.size()));
    // The places from here on move up by one, so their entries are taken out under the old indexes
    // and entered again under the new ones.
    unplaceRow(row, position);
    positions.insert(positions.begin() + position, POSITION());
    placeRow(row, position);
    m_modified = true;
}

void CGroupNamesWorkingCopy::DeletePositions(UINT row, const std::set<UINT> &indexes)
{
    std::vector<POSITION> &positions = rowToChange(row).positions;
    m_modified = true;
    if (indexes.empty() || *indexes.begin() >= positions.size())
        return;
    // The set is ordered, so its first index is the lowest one. Places before it keep their index
    // and their entries. Deleting 1 and 3 of five places moves 2 and 4 to 1 and 2; indexes past
    // the end are ignored.
    const UINT from = *indexes.begin();
    unplaceRow(row, from);
    std::vector<POSITION> kept(positions.begin(), positions.begin() + from);
    for (UINT p = from; p < positions.size(); ++p)
        if (!indexes.count(p))
            kept.push_back(positions[p]);
    positions.swap(kept);
    placeRow(row, from);
}

void CGroupNamesWorkingCopy::SwapPositions(UINT row, UINT a, UINT b)
{
    m_modified = true;
    // A place swapped with itself would be entered twice.
    if (a == b)
        return;
    // These are copies because positionToChange may grow the row and move its elements, which
    // would leave references dangling.
    POSITION first = GetPosition(row, a);
    const POSITION second = GetPosition(row, b);
    unplace(row, a);
    unplace(row, b);
    positionToChange(row, a) = second;
    positionToChange(row, b) = first;
    place(row, a);
    place(row, b);
}

void CGroupNamesWorkingCopy::SwapRows(UINT a, UINT b)
{
    m_modified = true;
    if (a == b)
        return;
    // Growing to the larger index makes both rows exist before either is touched.
    rowToChange(std::max(a, b));
    unplaceRow(a);
    unplaceRow(b);
    std::swap(m_rows[a], m_rows[b]);
    placeRow(a);
    placeRow(b);
}

void CGroupNamesWorkingCopy::RemoveRow(UINT row)
{
    m_modified = true;
    if (row >= m_rows.size())
        return;
    // Each later row moves up by one, so all of their entries change, not just those of the
    // removed row.
    for (UINT r = row; r < m_rows.size(); ++r)
        unplaceRow(r);
    m_rows.erase(m_rows.begin() + row);
    for (UINT r = row; r < m_rows.size(); ++r)
        placeRow(r);
}

std::vector<CGroupNamesWorkingCopy::Place> CGroupNamesWorkingCopy::RemoveSubject(const CString &subjectId)
{
    // The places are collected first because SetPosition erases entries from m_placed, which would
    // invalidate the iterators of the range.
    std::vector<Place> places;
    const auto range = m_placed.equal_range(subjectId);
    for (auto it = range.first; it != range.second; ++it)
        places.push_back(it->second);
    for (const Place &at : places)
        SetPosition(at.row, at.position, POSITION());
    return places;
}

void CGroupNamesWorkingCopy::place(UINT row, UINT position)
{
    const POSITION &value = GetPosition(row, position);
    if (value.Type == POSITION::TypeSubject)
        m_placed.emplace(value.SubjectKey, Place{row, position});
}

void CGroupNamesWorkingCopy::unplace(UINT row, UINT position)
{
    const POSITION &value = GetPosition(row, position);
    if (value.Type != POSITION::TypeSubject)
        return;
    const auto range = m_placed.equal_range(value.SubjectKey);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == Place{row, position}) {
            // A subject may stand in several places, so just the entry for this one goes. The
            // erase ends the use of the iterator, hence the immediate return.
            m_placed.erase(it);
            return;
        }
}

void CGroupNamesWorkingCopy::unplaceRow(UINT row, UINT from)
{
    for (UINT p = from; p < GetPositionCount(row); ++p)
        unplace(row, p);
}

void CGroupNamesWorkingCopy::placeRow(UINT row, UINT from)
{
    for (UINT p = from; p < GetPositionCount(row); ++p)
        place(row, p);
}

// With autoCopy, a placed subject that is neither at home in the group's page folder nor already
// in it is added there before the row is stored. An empty folder id skips this step, but the names
// are stored all the same.
void StoreGroupNames(CTheDocument &document, const CString &groupId, const CGroupNamesWorkingCopy &copy, bool autoCopy)
{
    const CString folderId = document.GetGroupPageFolder(groupId);
    if (autoCopy && !folderId.IsEmpty()) {
        for (const auto &[subjectId, at] : copy.GetPlacedSubjects()) {
            (void)at;
            if (document.GetItemHomeFolder(subjectId) != folderId && !document.GetItemFolders(subjectId, folderId))
                document.AddItemToFolder(subjectId, folderId);
        }
    }
    document.SetGroupPageRow(groupId, copy.Build());
}
