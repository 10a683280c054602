/*
 * Holds one group's rows while they are edited, together with an index of the places where each
 * subject stands. Reads come from the loaded rows until the first change and from m_rows after it;
 * rowAt hides the difference. The index keeps places and hashes but no subject ids, and asks this
 * class for the subject at a place. A place must therefore leave the index while its old value is
 * still in the row, and enter it once the new value is there. Edits that shift places rebuild the
 * index instead.
 */
#include "groups/names/groupnamesworkingcopy.h"

#include "document/document.h"
#include "foundation/errors/myexception.h"

#include <algorithm>

namespace {

constexpr const char *SourceFile = "groupnamesworkingcopy.cpp";

// Handed out by reference for reads beyond the end, so it must live as long as the program; its
// Text doubles as the empty caption.
const CGroupNames::POSITION kEmptyPosition{};

} // namespace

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

bool ParsePositionCount(const CString &text, UINT &count)
{
    const QString digits = text.qstring().trimmed();
    if (digits.isEmpty())
        return false;
    UINT value = 0;
    // Only the ASCII digits pass; QChar::isDigit would let in the digits of other scripts too.
    for (const QChar c : digits) {
        if (c < '0' || c > '9')
            return false;
        // "12000" goes 1, 12, 120, 1200 and is refused at 12000. The count is written only on
        // success.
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
    m_loaded = names;
    placeAll();
}

void CGroupNamesWorkingCopy::Clear()
{
    m_loaded = CGroupNames();
    m_rows.clear();
    m_changed = false;
    m_placed.Clear();
    m_modified = false;
}

CGroupNames CGroupNamesWorkingCopy::Build() const
{
    if (!m_changed) {
        CGroupNames names = m_loaded;
        // Empty names get the same Clear that the rebuilt ones below start with.
        if (names.IsEmpty())
            names.Clear();
        return names;
    }
    CGroupNames names;
    names.Clear();
    for (const Row &row : m_rows) {
        const UINT index = names.AddRow(row.Description, row.Type);
        for (const POSITION &position : row.Positions)
            names.AddPosition(index, position);
    }
    return names;
}

const CGroupNamesWorkingCopy::Row *CGroupNamesWorkingCopy::rowAt(UINT row) const
{
    // The pointer serves only until the next change: the first one moves reading over to m_rows,
    // and growing that vector may move its rows.
    if (row >= GetRowCount())
        return nullptr;
    return m_changed ? &m_rows[row] : &m_loaded.GetRow(row);
}

const CString &CGroupNamesWorkingCopy::GetRowDescription(UINT row) const
{
    const Row *r = rowAt(row);
    return r ? r->Description : kEmptyPosition.Text;
}

UINT CGroupNamesWorkingCopy::GetPositionCount(UINT row) const
{
    const Row *r = rowAt(row);
    return r ? UINT(r->Positions.size()) : 0;
}

const CGroupNames::POSITION &CGroupNamesWorkingCopy::GetPosition(UINT row, UINT position) const
{
    const Row *r = rowAt(row);
    if (!r || position >= r->Positions.size())
        return kEmptyPosition;
    return r->Positions[position];
}

const std::vector<CGroupNames::POSITION> &CGroupNamesWorkingCopy::GetPositions(UINT row) const
{
    static const std::vector<POSITION> none;
    const Row *r = rowAt(row);
    return r ? r->Positions : none;
}

// Leaves the modified flag alone, unlike the setters, yet the added rows do appear in Build.
// m_changed tells which rows are read, m_modified whether an edit was made.
void CGroupNamesWorkingCopy::EnsureRow(UINT row)
{
    rowToChange(row);
}

std::vector<CGroupNamesWorkingCopy::Row> &CGroupNamesWorkingCopy::rowsToChange()
{
    // m_rows is empty here, because Clear empties it whenever it resets m_changed. The index stays
    // valid through the copy, since it holds row and position numbers, not pointers.
    if (!m_changed) {
        m_rows.reserve(m_loaded.GetRowCount());
        for (UINT r = 0; r < m_loaded.GetRowCount(); ++r)
            m_rows.push_back(m_loaded.GetRow(r));
        // The loaded rows stay until the next load: a caller may hold one of their places.
        m_changed = true;
    }
    return m_rows;
}

CGroupNamesWorkingCopy::Row &CGroupNamesWorkingCopy::rowToChange(UINT row)
{
    std::vector<Row> &rows = rowsToChange();
    // Asking for row 4 of two rows makes five. References to rows taken earlier may dangle after
    // that.
    if (row >= rows.size())
        rows.resize(size_t(row) + 1);
    return rows[row];
}

CGroupNames::POSITION &CGroupNamesWorkingCopy::positionToChange(UINT row, UINT position)
{
    std::vector<POSITION> &positions = rowToChange(row).Positions;
    if (position >= positions.size())
        positions.resize(size_t(position) + 1);
    return positions[position];
}

void CGroupNamesWorkingCopy::SetRowDescription(UINT row, const CString &description)
{
    rowToChange(row).Description = description;
    m_modified = true;
}

bool CGroupNamesWorkingCopy::SetPosition(UINT row, UINT position, const POSITION &value)
{
    // The row may grow here even if the value turns out equal: an empty value set beyond the end
    // adds the place and still answers false.
    POSITION &current = positionToChange(row, position);
    m_modified = true;
    if (PositionsEqual(current, value))
        return false;
    unplace(row, position);
    current = value;
    place(row, position);
    return true;
}

UINT CGroupNamesWorkingCopy::SetPositionCount(UINT row, UINT count)
{
    // Checked before rowToChange, which could already add rows.
    if (count > kMaxPositions)
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", SourceFile, __LINE__);
    std::vector<POSITION> &positions = rowToChange(row).Positions;
    // Take ten places, the last non-empty one at index 6: a count of 8 keeps 8, a count of 4 keeps
    // 7.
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
    std::vector<POSITION> &positions = rowToChange(row).Positions;
    position = std::min(position, UINT(positions.size()));
    positions.insert(positions.begin() + position, POSITION());
    // The later places of the row now have higher indexes, so their entries are all out of date.
    placeAll();
    m_modified = true;
}

void CGroupNamesWorkingCopy::DeletePositions(UINT row, const std::set<UINT> &indexes)
{
    std::vector<POSITION> &positions = rowToChange(row).Positions;
    m_modified = true;
    // The set is sorted: if its smallest index is beyond the end, so are the others.
    if (indexes.empty() || *indexes.begin() >= positions.size())
        return;
    const UINT from = *indexes.begin();
    // Places A, B, C, D with indexes 1 and 3: A is copied here, the loop adds only C.
    std::vector<POSITION> kept(positions.begin(), positions.begin() + from);
    for (UINT p = from; p < positions.size(); ++p)
        if (!indexes.count(p))
            kept.push_back(positions[p]);
    positions.swap(kept);
    placeAll();
}

void CGroupNamesWorkingCopy::SwapPositions(UINT row, UINT a, UINT b)
{
    m_modified = true;
    // A place swapped with itself would be entered twice.
    if (a == b)
        return;
    // Both are copies, as GetPosition answers references into the row that is about to be
    // overwritten.
    POSITION first = GetPosition(row, a);
    const POSITION second = GetPosition(row, b);
    // Both places leave the index before either is written; otherwise an entry's hash would no
    // longer match the subject at its place, and the search for it could miss.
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
    // Making the higher row exist makes the lower one exist too, and moves the rows into m_rows,
    // which the next line uses directly.
    rowToChange(std::max(a, b));
    std::swap(m_rows[a], m_rows[b]);
    placeAll();
}

void CGroupNamesWorkingCopy::RemoveRow(UINT row)
{
    m_modified = true;
    // A row beyond the end sets only the flag.
    if (row >= GetRowCount())
        return;
    std::vector<Row> &rows = rowsToChange();
    rows.erase(rows.begin() + row);
    placeAll();
}

std::vector<CGroupNamesWorkingCopy::Place> CGroupNamesWorkingCopy::RemoveSubject(const CString &subjectId)
{
    std::vector<Place> places;
    const auto range = GetPlaces(subjectId);
    // Copied out first, because each SetPosition below erases from the index and so invalidates
    // its iterators. Emptying a place shifts no other, so the copied places stay right.
    places.assign(range.first, range.second);
    for (const Place &at : places)
        SetPosition(at.row, at.position, POSITION());
    return places;
}

void CGroupNamesWorkingCopy::place(UINT row, UINT position)
{
    const POSITION &value = GetPosition(row, position);
    if (value.Type == POSITION::TypeSubject)
        m_placed.Add(value.SubjectKey, Place{row, position}, *this);
}

// Must run before the place is overwritten, since it takes the subject to look up from the row
// itself.
void CGroupNamesWorkingCopy::unplace(UINT row, UINT position)
{
    const POSITION &value = GetPosition(row, position);
    if (value.Type == POSITION::TypeSubject)
        m_placed.Remove(value.SubjectKey, Place{row, position}, *this);
}

void CGroupNamesWorkingCopy::placeAll()
{
    m_placed.Clear();
    for (UINT r = 0; r < GetRowCount(); ++r) {
        // Entering a place leaves the rows as they are: their places are read through a pointer and
        // counted once, not looked up again after every entry.
        const std::vector<POSITION> &positions = rowAt(r)->Positions;
        const POSITION *places = positions.data();
        const UINT count = UINT(positions.size());
        for (UINT p = 0; p < count; ++p)
            if (places[p].Type == POSITION::TypeSubject)
                m_placed.Append(places[p].SubjectKey, Place{r, p});
    }
    // Comes after the last Append, as it goes over the whole list to find the subjects placed more
    // than once.
    m_placed.EndAppend(*this);
}

void StoreGroupNames(CTheDocument &document, const CString &groupId, const CGroupNamesWorkingCopy &copy, bool autoCopy)
{
    const CString folderId = document.GetGroupPageFolder(groupId);
    if (autoCopy && !folderId.IsEmpty()) {
        // In the order of their ids, so the links and their events come in a fixed order.
        std::set<CString> placed;
        // The set also merges repeats, so a subject placed three times is linked at most once.
        for (const GroupPlace &at : copy.GetPlacedSubjects())
            placed.insert(copy.GetPosition(at.row, at.position).SubjectKey);
        for (const CString &subjectId : placed)
            if (document.GetItemHomeFolder(subjectId) != folderId && !document.GetItemFolders(subjectId, folderId))
                document.AddItemToFolder(subjectId, folderId);
    }
    document.SetGroupPageRow(groupId, copy.Build());
}
