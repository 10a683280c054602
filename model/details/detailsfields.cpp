/*
 * Holds an ordered set of detail-field definitions with indexes by id, upper-cased name and
 * special role, in a data block that copies of the set share. Look-ups read the block directly.
 * Add and the removing methods first check their arguments, then call detach so that other holders
 * keep their version, then update the list and the indexes together. Merge is built from those
 * steps, and the archive functions store the list alone, as Add rebuilds the indexes on reading.
 */
#include "model/details/detailsfields.h"

#include "foundation/errors/myexception.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace {

[[noreturn]] void InvalidArgument(int line)
{
    throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, line);
}

constexpr char16_t kUpperAsciiEnd = 0x80;
constexpr char16_t kUpperCaseOffset = u'a' - u'A';

CString Upper(const CString &name)
{
    CString upper = name;
    return upper.MakeUpper();
}

template <class Map, class Key> CDetailsField *Find(const Map &index, const Key &key)
{
    const auto it = index.find(key);
    return it == index.end() ? nullptr : it->second;
}

} // namespace

bool operator==(const CDetailsField &a, const CDetailsField &b)
{
    // Scope counts although it is not stored, so a definition of scope 1 differs from its own copy
    // written and read back, which has 2.
    return a.scope == b.scope && a.id == b.id && a.name == b.name && a.type == b.type && a.extra1 == b.extra1 &&
           a.extra2 == b.extra2 && a.special == b.special;
}

CDetailsFields::Data::Data(const Data &other)
{
    // Maps each old definition to its copy, so the indexes carry over without upper-casing the
    // names again. The source maps are walked in order, which makes end() the right hint for each
    // insertion.
    std::unordered_map<const CDetailsField *, CDetailsField *> copies;
    fields.reserve(other.fields.size());
    for (const auto &field : other.fields) {
        fields.push_back(std::make_unique<CDetailsField>(*field));
        copies.emplace(field.get(), fields.back().get());
    }
    for (const auto &[id, field] : other.byId)
        byId.emplace_hint(byId.end(), id, copies.at(field));
    for (const auto &[name, field] : other.byName)
        byName.emplace_hint(byName.end(), name, copies.at(field));
    for (const auto &[special, field] : other.bySpecial)
        bySpecial.emplace_hint(bySpecial.end(), special, copies.at(field));
}

// Empty sets share one data block, which the first change gives up: most sets made empty are
// replaced before they are changed.
CDetailsFields::CDetailsFields()
{
    // The static keeps its own reference, so use_count is never 1 for a set on this block and
    // detach copies it before a change.
    static const std::shared_ptr<Data> empty = std::make_shared<Data>();
    m_data = empty;
}

void CDetailsFields::detach()
{
    // After a copy, pointers to definitions taken earlier still point into the old block, so the
    // removing methods carry an index across this call.
    if (m_data.use_count() != 1)
        m_data = std::make_shared<Data>(*m_data);
}

const CDetailsField &CDetailsFields::GetAt(int index) const
{
    if (index < 0)
        throw std::out_of_range("CDetailsFields::GetAt");
    return *m_data->fields.at(size_t(index));
}

bool CDetailsFields::Contains(const CString &id) const
{
    return Find(m_data->byId, id) != nullptr;
}

const CDetailsField &CDetailsFields::Lookup(const CString &id) const
{
    if (const CDetailsField *field = Find(m_data->byId, id))
        return *field;
    InvalidArgument(__LINE__);
}

bool CDetailsFields::ContainsKey(const CString &name) const
{
    return FindKey(name) != nullptr;
}

const CDetailsField &CDetailsFields::LookupKey(const CString &name) const
{
    if (const CDetailsField *field = FindKey(name))
        return *field;
    InvalidArgument(__LINE__);
}

const CDetailsField *CDetailsFields::FindKey(const CString &name) const
{
    // Field references are looked up per value asked for, and their names are nearly always ASCII:
    // those are upper-cased, as MakeUpper maps ASCII, into one text per thread that keeps its memory
    // between look-ups. A name with any other unit takes MakeUpper itself.
    thread_local CString upper;
    const int length = name.GetLength();
    const char16_t *in = name.GetString();
    char16_t *out = upper.GetBufferSetLength(length);
    for (int i = 0; i < length; ++i) {
        const char16_t unit = in[i];
        if (unit >= kUpperAsciiEnd)
            return Find(m_data->byName, Upper(name));
        // For example 'e' (0x65) less 0x20 gives 'E' (0x45); digits and signs pass through.
        out[i] = unit >= u'a' && unit <= u'z' ? char16_t(unit - kUpperCaseOffset) : unit;
    }
    return Find(m_data->byName, upper);
}

bool CDetailsFields::ContainsNumber(int special) const
{
    return Find(m_data->bySpecial, special) != nullptr;
}

const CDetailsField &CDetailsFields::LookupNumber(int special) const
{
    if (const CDetailsField *field = Find(m_data->bySpecial, special))
        return *field;
    InvalidArgument(__LINE__);
}

bool CDetailsFields::canAdd(const CDetailsField &field, const CString &upperName) const
{
    // The id is not checked: definitions may repeat an id, while names and non-zero specials must
    // be unique.
    return !m_data->byName.count(upperName) &&
           (field.special == SpecialNone || !m_data->bySpecial.count(field.special));
}

void CDetailsFields::Add(const CDetailsField &field)
{
    const CString upperName = Upper(field.name);
    // Checked before detach, so a refused field changes nothing and costs no copy.
    if (!canAdd(field, upperName))
        InvalidArgument(__LINE__);
    detach();
    Data &data = *m_data;
    // Each definition is allocated on its own, so the pointers in the indexes stay valid when the
    // vector grows.
    data.fields.push_back(std::make_unique<CDetailsField>(field));
    CDetailsField *added = data.fields.back().get();
    data.byId.emplace(added->id, added); // a repeated id keeps the first definition indexed
    data.byName.emplace(upperName, added);
    if (added->special != SpecialNone)
        data.bySpecial.emplace(added->special, added);
}

CDetailsFields CDetailsFields::With(const CDetailsField &field) const
{
    CDetailsFields copy = *this;
    if (canAdd(field, Upper(field.name)))
        copy.Add(field);
    return copy;
}

size_t CDetailsFields::indexOf(const CDetailsField *field) const
{
    // Compares addresses, so `field` must be one of the present block's definitions and the call
    // must come before detach.
    size_t index = 0;
    while (m_data->fields[index].get() != field)
        ++index;
    return index;
}

void CDetailsFields::eraseAt(size_t index)
{
    Data &data = *m_data;
    CDetailsField *field = data.fields.at(index).get();
    const auto byId = data.byId.find(field->id);
    // Another definition may own the index entry. When two share an id, removing the later one
    // leaves the entry on the first; removing the first hands it to the later one.
    if (byId != data.byId.end() && byId->second == field) {
        data.byId.erase(byId);
        // A later definition with the same id takes the place in the index.
        for (const auto &other : data.fields)
            if (other.get() != field && other->id == field->id) {
                data.byId.emplace(other->id, other.get());
                break;
            }
    }
    data.byName.erase(Upper(field->name));
    if (field->special != SpecialNone)
        data.bySpecial.erase(field->special);
    // Comes last, because it frees the definition that the index updates above still read.
    data.fields.erase(data.fields.begin() + std::ptrdiff_t(index));
}

void CDetailsFields::Remove(const CString &id)
{
    const CDetailsField *field = Find(m_data->byId, id);
    if (!field)
        InvalidArgument(__LINE__);
    // Taken before detach, which may leave `field` pointing into a block this set no longer uses.
    const size_t index = indexOf(field);
    detach();
    eraseAt(index);
}

void CDetailsFields::RemoveAt(int index)
{
    if (index < 0 || size_t(index) >= m_data->fields.size())
        throw std::out_of_range("CDetailsFields::RemoveAt");
    detach();
    eraseAt(size_t(index));
}

void CDetailsFields::Merge(const CDetailsFields &other)
{
    // Holding the other's data keeps it alive and unchanged when it is this set's own.
    const std::shared_ptr<Data> source = other.m_data;
    for (const auto &field : source->fields) {
        if (Contains(field->id))
            Remove(field->id);
        // Looked up only after the id's definition is gone, since one definition may match on
        // both. If this set holds id 1 "Name" and id 2 "Email", merging id 1 "Email" removes both
        // and leaves only the new one.
        if (const CDetailsField *named = FindKey(field->name)) {
            const size_t index = indexOf(named);
            detach();
            eraseAt(index);
        }
        Add(*field);
    }
}

// Other holders of the old data keep it; this set moves to the shared empty block.
void CDetailsFields::Clear()
{
    // Empty data stays: readers clear every record's fields, which are mostly empty already.
    if (!m_data->fields.empty())
        m_data = CDetailsFields().m_data;
}

bool operator==(const CDetailsFields &a, const CDetailsFields &b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (int i = 0; i < a.GetCount(); ++i)
        if (a.GetAt(i) != b.GetAt(i))
            return false;
    return true;
}

void ReadDetailsFields(Archive &ar, CDetailsFields &fields)
{
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    fields.Clear();
    LONG count;
    ar.ReadInt32(count);
    for (LONG i = 0; i < count; ++i) {
        ar.ReadKnownSchema(1, __FILE__, __LINE__);
        CDetailsField field;
        ReadId(ar, field.id);
        ar.ReadString(field.name);
        ar.ReadInt32(field.type);
        ar.ReadString(field.extra1);
        ar.ReadString(field.extra2);
        ar.ReadInt32(field.special);
        // Add raises E_INVALIDARG for a repeated name or non-zero special, which ends the read
        // there.
        fields.Add(field);
    }
}

void WriteDetailsFields(Archive &ar, const CDetailsFields &fields)
{
    ar.WriteSchema(0x0100);
    ar.WriteDword(LONG(fields.GetCount()));
    for (int i = 0; i < fields.GetCount(); ++i) {
        // Scope and value are left out, so neither survives writing and reading back.
        const CDetailsField &field = fields.GetAt(i);
        ar.WriteSchema(0x0100);
        WriteId(ar, field.id);
        ar.WriteString(field.name);
        ar.WriteDword(LONG(field.type));
        ar.WriteString(field.extra1);
        ar.WriteString(field.extra2);
        ar.WriteDword(LONG(field.special));
    }
}
