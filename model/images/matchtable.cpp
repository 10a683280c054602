/*
 * Keeps match entries in a linked list and finds them through indexes by id, by object and by
 * image number that hold list positions, which stay good while other entries come and go. A single
 * addition enters the indexes at once; a bulk addition leaves the number index unsorted until its
 * entries are in. Removal and update take an entry out of an index while it still holds its old
 * values, because those are the search keys. The archive reader gathers entries first and adds
 * them in bulk, and the writer walks the entry order.
 */
#include "model/images/matchtable.h"

#include "foundation/errors/myexception.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr WORD MatchTableSchema = 0x0100;

// A stored count sizes the entries read up to this many: a damaged count must not claim memory the
// stream cannot fill.
constexpr ULONG kEntriesReservedAtMost = 1 << 20;

void readEntryVersion1(Archive &ar)
{
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
}

// Folders, subjects and families are named by id; other objects have none.
bool hasObjectId(LONG type)
{
    return type == CMatchTable::ObjectFolder || type == CMatchTable::ObjectSubject || type == CMatchTable::ObjectFamily;
}

[[noreturn]] void raise(HRESULT hr, const char *name, int line)
{
    throw CMyException(hr, name, __FILE__, line);
}

// The first place of a number index whose number is not less than `number`.
template <class Index> auto numberBound(Index &index, LONG number)
{
    // The binary search relies on the index being in ascending order. It answers the end when the
    // numbers are all smaller, so a caller must rule that out before reading the place.
    return std::lower_bound(index.begin(), index.end(), number,
                            [](const auto &indexed, LONG n) { return indexed.first < n; });
}

} // namespace

// The image id takes part although it is not stored, so an entry that has one differs from its
// copy read back from an archive.
bool operator==(const CMatchTable::ENTRY &a, const CMatchTable::ENTRY &b)
{
    return a.id == b.id && a.imageId == b.imageId && a.imageNumber == b.imageNumber && a.objectType == b.objectType &&
           a.objectId == b.objectId && a.text == b.text && a.flags == b.flags && a.furtherText == b.furtherText;
}

bool operator==(const CMatchTable::Iterator &a, const CMatchTable::Iterator &b)
{
    if (!a.valid || !b.valid)
        return a.valid == b.valid;
    // Iterators of different kinds hold different iterator types, so both are brought down to the
    // address of the list node they stand on.
    const auto node = [](const CMatchTable::Iterator &it) -> const void * {
        switch (it.kind) {
        case CMatchTable::EntryOrder:
            return &*it.entry;
        case CMatchTable::ObjectOrder:
            return &*it.object->second;
        case CMatchTable::NumberOrder:
            return &*it.number->second;
        default:
            return nullptr;
        }
    };
    const void *na = node(a);
    // A kind outside the three orders gives null, so a valid iterator of such a kind equals no
    // valid iterator, not even itself.
    return na && na == node(b);
}

// Leaves the number index to the caller: insert enters the number straight away, AddAll appends it
// and sorts later.
CMatchTable::Pos CMatchTable::place(Pos before, ENTRY entry)
{
    const LONG type = entry.objectType;
    const Pos pos = m_nodes.insert(before, Node{std::move(entry), type});
    // The id is read from the new node because the parameter has been moved from.
    m_ids.insert(pos->entry.id, pos);
    enterObject(pos);
    return pos;
}

void CMatchTable::insert(Pos before, const ENTRY &entry)
{
    enterNumber(place(before, entry));
    m_changed = true;
}

void CMatchTable::AddAll(std::vector<ENTRY> entries)
{
    m_ids.reserve(m_ids.size() + entries.size());
    m_numbers.reserve(m_numbers.size() + entries.size());
    // Where the new part of the number index starts; the part before it is already sorted.
    const size_t indexed = m_numbers.size();
    for (ENTRY &entry : entries) {
        const Pos pos = place(m_nodes.end(), std::move(entry));
        if (pos->entry.imageNumber != 0)
            m_numbers.emplace_back(pos->entry.imageNumber, pos);
    }
    // The new numbers in order, those of one number in adding order and after an equal one indexed
    // before; then the first of each number stays.
    const auto byNumber = [](const NumberIndex::value_type &a, const NumberIndex::value_type &b) {
        return a.first < b.first;
    };
    const auto added = m_numbers.begin() + long(indexed);
    // The sort must be stable: among equal numbers the entry added first has to stay in front,
    // since the duplicates behind it are dropped below.
    if (!std::is_sorted(added, m_numbers.end(), byNumber))
        std::stable_sort(added, m_numbers.end(), byNumber);
    // Merging is needed only when the old part's last number is not below the first new one. With
    // 2 and 5 indexed and 7, 5, 3 added, the new part sorts to 3, 5, 7 and the merge gives 2, 3,
    // 5, 5, 7 with the old 5 first; the later 5 is then erased.
    if (added != m_numbers.begin() && added != m_numbers.end() && !byNumber(*std::prev(added), *added))
        std::inplace_merge(m_numbers.begin(), added, m_numbers.end(), byNumber);
    const auto sameNumber = [](const NumberIndex::value_type &a, const NumberIndex::value_type &b) {
        return a.first == b.first;
    };
    m_numbers.erase(std::unique(m_numbers.begin(), m_numbers.end(), sameNumber), m_numbers.end());
    m_changed = true;
}

// An entry without an object id is not indexed, so a search by object does not find it.
void CMatchTable::enterObject(Pos pos)
{
    if (pos->entry.objectId.IsEmpty())
        return;
    // Remembered in the node because the entry's type may change later without the index entry
    // moving; eraseObject needs the type it was entered under.
    pos->indexedType = pos->entry.objectType;
    // A multimap puts an equal key behind those already there, so the entries of one object stay
    // in the order they were entered.
    m_objectStarts[pos->indexedType].added(
        m_objects.emplace(std::make_pair(pos->indexedType, pos->entry.objectId), pos));
}

void CMatchTable::eraseObject(Pos pos)
{
    if (pos->entry.objectId.IsEmpty())
        return;
    // Searches under the remembered type, not the entry's present one. An entry entered as a
    // folder (1) and then updated to a subject (2) with the same object id is still found under 1.
    auto [it, end] = m_objects.equal_range({pos->indexedType, pos->entry.objectId});
    for (; it != end; ++it) {
        // Several entries can share one object, so the position decides which is taken out.
        if (it->second == pos) {
            // The starts are told first, while the iterator still points to a live index entry.
            m_objectStarts[pos->indexedType].erasing(m_objects, it);
            m_objects.erase(it);
            return;
        }
    }
}

void CMatchTable::enterNumber(Pos pos)
{
    const LONG number = pos->entry.imageNumber;
    if (number == 0)
        return;
    // Entries mostly come in ascending numbers: the end is tried first.
    if (m_numbers.empty() || m_numbers.back().first < number) {
        m_numbers.emplace_back(number, pos);
        return;
    }
    // The last number is not below this one here, so the search cannot answer the end.
    const auto at = numberBound(m_numbers, number);
    // With 2 and 5 indexed, 4 goes in before 5, while a second 5 is left out and the first keeps
    // its place.
    if (at->first != number)
        m_numbers.emplace(at, number, pos);
}

void CMatchTable::eraseNumber(Pos pos)
{
    const LONG number = pos->entry.imageNumber;
    if (number == 0)
        return;
    const auto it = numberBound(m_numbers, number);
    // The index may hold another entry under the same number; that one is left alone.
    if (it != m_numbers.end() && it->first == number && it->second == pos)
        m_numbers.erase(it);
}

void CMatchTable::eraseId(Pos pos)
{
    const Pos *indexed = m_ids.find(pos->entry.id);
    // The id is taken out only when the index leads to this very entry.
    if (indexed && *indexed == pos)
        m_ids.erase(pos->entry.id);
}

void CMatchTable::Add(const ENTRY &entry)
{
    insert(m_nodes.end(), entry);
}

void CMatchTable::InsertBefore(const Iterator &before, const ENTRY &entry)
{
    // An end iterator is refused, so this cannot append; Add does that.
    if (!before.valid)
        raise(E_INVALIDARG, "E_INVALIDARG", __LINE__);
    insert(positionOf(before, __LINE__), entry);
}

void CMatchTable::Remove(const CString &id)
{
    const Pos pos = find(id, __LINE__);
    // The index entries go before the node, because the erase methods read their keys from it.
    eraseId(pos);
    eraseObject(pos);
    eraseNumber(pos);
    m_nodes.erase(pos);
    m_changed = true;
}

void CMatchTable::update(Pos pos, const ENTRY &entry)
{
    ENTRY &old = pos->entry;
    // Only the id is compared: a change of type alone leaves the object index as it is.
    const bool objectChanged = old.objectId != entry.objectId;
    const bool numberChanged = old.imageNumber != entry.imageNumber;
    // The old keys must leave the indexes before the assignment below overwrites them; afterwards
    // the searches would look for the new values and miss the old places.
    eraseId(pos);
    if (objectChanged)
        eraseObject(pos);
    if (numberChanged)
        eraseNumber(pos);
    old = entry;
    m_ids.insert(old.id, pos);
    if (objectChanged)
        enterObject(pos);
    if (numberChanged)
        enterNumber(pos);
    m_changed = true;
}

void CMatchTable::Update(const CString &id, const ENTRY &entry)
{
    update(find(id, __LINE__), entry);
}

void CMatchTable::Update(const Iterator &it, const ENTRY &entry)
{
    if (!it.valid)
        raise(E_INVALIDARG, "E_INVALIDARG", __LINE__);
    update(positionOf(it, __LINE__), entry);
}

void CMatchTable::Clear()
{
    m_ids.clear();
    m_objects.clear();
    m_objectStarts.clear();
    m_numbers.clear();
    m_nodes.clear();
    m_locked = false;
    // ReadMatchTable clears the table first, so a table just read counts as changed.
    m_changed = true;
}

const CMatchTable::ENTRY &CMatchTable::GetEntry(const CString &id) const
{
    return find(id, __LINE__)->entry;
}

// The line is the calling method's, so the exception tells which public method was given the
// unknown id.
CMatchTable::Pos CMatchTable::find(const CString &id, int line) const
{
    const Pos *pos = m_ids.find(id);
    if (!pos)
        raise(E_INVALIDARG, "E_INVALIDARG", line);
    return *pos;
}

const CMatchTable::Node &CMatchTable::nodeOf(const Iterator &it, int line)
{
    if (!it.valid)
        raise(E_HANDLE, "E_HANDLE", line);
    switch (it.kind) {
    case EntryOrder:
        return *it.entry;
    case ObjectOrder:
        return *it.object->second;
    case NumberOrder:
        return *it.number->second;
    default:
        raise(E_UNEXPECTED, "E_UNEXPECTED", line);
    }
}

CMatchTable::Pos CMatchTable::positionOf(const Iterator &it, int line)
{
    nodeOf(it, line); // raises for an iterator that is not valid or of an unknown kind
    Nodes::const_iterator place = it.entry;
    if (it.kind == ObjectOrder)
        place = it.object->second;
    else if (it.kind == NumberOrder)
        place = it.number->second;
    // Erasing an empty range removes nothing, but the list takes constant iterators and answers a
    // writable one, which spares a walk from the start.
    return m_nodes.erase(place, place); // the same place, writable
}

CMatchTable::Iterator CMatchTable::at(Nodes::const_iterator pos) const
{
    Iterator it;
    it.kind = EntryOrder;
    it.entry = pos;
    it.valid = pos != m_nodes.end();
    return it;
}

CMatchTable::Iterator CMatchTable::Begin() const
{
    return at(m_nodes.begin());
}

CMatchTable::Iterator CMatchTable::Last() const
{
    // An empty list has no place before its end, so it is tested first.
    return m_nodes.empty() ? End() : at(std::prev(m_nodes.end()));
}

CMatchTable::Iterator CMatchTable::Find(const CString &id) const
{
    const Pos *pos = m_ids.find(id);
    return pos ? at(*pos) : End();
}

// The type selects a table of starts and the id its first entry there; without one the iterator
// stands at the index's end and is not valid.
CMatchTable::Iterator CMatchTable::FindByObject(LONG objectType, const CString &objectId) const
{
    Iterator it;
    it.kind = ObjectOrder;
    const auto starts = m_objectStarts.find(objectType);
    const ObjectIndex::const_iterator *first = starts == m_objectStarts.end() ? nullptr : starts->second.find(objectId);
    it.object = first ? *first : m_objects.end();
    it.valid = first != nullptr;
    return it;
}

CMatchTable::Iterator CMatchTable::FindByNumber(LONG imageNumber) const
{
    Iterator it;
    it.kind = NumberOrder;
    it.number = numberBound(m_numbers, imageNumber);
    // The search may stop at a larger number, so equality is tested too.
    it.valid = it.number != m_numbers.end() && it.number->first == imageNumber;
    return it;
}

std::vector<CString> CMatchTable::GetObjectEntries(LONG objectType, const CString &objectId) const
{
    // The ids are copied out, so a caller can remove or update the entries while going through the
    // result.
    std::vector<CString> ids;
    const auto starts = m_objectStarts.find(objectType);
    if (starts != m_objectStarts.end())
        starts->second.forEachOf(m_objects, objectId, [&ids](const ObjectIndex::value_type &entry) {
            ids.push_back(entry.second->entry.id);
        });
    return ids;
}

// With 3 and 7 indexed, asking for 5 gives the entry of 7, where FindByNumber gives an iterator
// that is not valid. Next then follows the entry order, not the numbers.
CMatchTable::Iterator CMatchTable::LowerBoundByNumber(LONG imageNumber) const
{
    const auto it = numberBound(m_numbers, imageNumber);
    return it == m_numbers.end() ? End() : at(it->second);
}

void CMatchTable::Next(Iterator &it) const
{
    switch (it.kind) {
    case EntryOrder:
        // An iterator that is not valid is left alone, as stepping on from the end is undefined.
        if (it.valid)
            it.valid = ++it.entry != m_nodes.end();
        break;
    case ObjectOrder:
        if (it.valid)
            it.valid = ++it.object != m_objects.end();
        break;
    case NumberOrder:
        if (it.valid)
            it.valid = ++it.number != m_numbers.end();
        break;
    default:
        raise(E_UNEXPECTED, "E_UNEXPECTED", __LINE__);
    }
}

// An iterator from End is not valid and stays so here; a backward walk starts from Last.
void CMatchTable::Prev(Iterator &it) const
{
    // Stepping back from the first place leaves the iterator not valid.
    const auto back = [&it](auto &place, const auto &container) {
        if (!it.valid)
            return;
        it.valid = place != container.begin();
        if (it.valid)
            --place;
    };
    switch (it.kind) {
    case EntryOrder:
        back(it.entry, m_nodes);
        break;
    case ObjectOrder:
        back(it.object, m_objects);
        break;
    case NumberOrder:
        back(it.number, m_numbers);
        break;
    default:
        raise(E_UNEXPECTED, "E_UNEXPECTED", __LINE__);
    }
}

const CString &CMatchTable::Current(const Iterator &it) const
{
    return nodeOf(it, __LINE__).entry.id;
}

const CMatchTable::ENTRY &CMatchTable::CurrentEntry(const Iterator &it) const
{
    return nodeOf(it, __LINE__).entry;
}

void ReadMatchTable(Archive &ar, CMatchTable &table)
{
    // Read before the table is cleared, so a failure here leaves the old entries in place.
    readEntryVersion1(ar);
    table.Clear();
    BYTE locked = 0;
    ar.ReadByte(locked);
    // Comes after Clear, which unlocks the table.
    table.SetLocked(locked != 0);
    ULONG count = 0;
    ar.ReadDword(count);
    std::vector<CMatchTable::ENTRY> entries;
    // A count of 2,000,000 reserves 1,048,576 places; the vector grows by itself if more entries
    // really follow.
    entries.reserve(std::min<ULONG>(count, kEntriesReservedAtMost));
    try {
        for (ULONG i = 0; i < count; ++i) {
            CMatchTable::ENTRY entry;
            readEntryVersion1(ar);
            ReadId(ar, entry.id);
            ar.ReadDword(entry.imageNumber);
            readEntryVersion1(ar);
            ar.ReadDword(entry.objectType);
            // Must be the same test as in WriteMatchTable, or the fields after it would be read
            // from the wrong place.
            if (hasObjectId(entry.objectType))
                ReadId(ar, entry.objectId);
            ar.ReadString(entry.text);
            ar.ReadDword(entry.flags);
            ar.ReadString(entry.furtherText);
            // Reached only by a complete entry; one cut short by a failure is dropped.
            entries.push_back(std::move(entry));
        }
    } catch (...) {
        table.AddAll(std::move(entries)); // the entries read before the failure stay
        throw;
    }
    table.AddAll(std::move(entries));
}

void WriteMatchTable(Archive &ar, const CMatchTable &table)
{
    ar.WriteSchema(MatchTableSchema);
    ar.WriteByte(BYTE(table.IsLocked()));
    ar.WriteDword(DWORD(table.GetCount()));
    // Written in entry order, so reading and appending restores that order.
    for (auto it = table.Begin(); it.valid; table.Next(it)) {
        const CMatchTable::ENTRY &entry = table.CurrentEntry(it);
        ar.WriteSchema(MatchTableSchema);
        WriteId(ar, entry.id);
        ar.WriteDword(entry.imageNumber);
        ar.WriteSchema(MatchTableSchema);
        ar.WriteDword(entry.objectType);
        // An object id held by an entry of another type is not written and is gone after reading
        // back.
        if (hasObjectId(entry.objectType))
            WriteId(ar, entry.objectId);
        ar.WriteString(entry.text);
        ar.WriteDword(entry.flags);
        ar.WriteString(entry.furtherText);
    }
}
