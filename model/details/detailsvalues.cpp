#include "model/details/detailsvalues.h"

#include "model/internalerror.h"

#include <algorithm>

namespace {

constexpr DWORD kReservedAtMost = 256;

const Variant &EmptyValue()
{
    static const Variant empty;
    return empty;
}

} // namespace

// Every empty handle shares one block, which is never changed: it always has another holder, so the
// first change of a handle gives that handle its own.
const std::shared_ptr<CDetailsValues::Data> &CDetailsValues::emptyData()
{
    static const std::shared_ptr<Data> empty = std::make_shared<Data>();
    return empty;
}

CDetailsValues::CDetailsValues() : m_data(emptyData()) {}

void CDetailsValues::detach()
{
    if (m_data.use_count() != 1)
        m_data = std::make_shared<Data>(*m_data);
}

size_t CDetailsValues::find(const CString &id, const IdRank &rank, bool &found) const
{
    const std::vector<Entry> &entries = m_data->entries;
    const std::vector<IdRank> &ranks = m_data->ranks;
    const auto order = [&](size_t at) { return IdLess::Compare(rank, id, ranks[at], entries[at].first); };
    found = false;
    size_t low = 0, high = entries.size();
    // Entries mostly come in order (a read, a copy): the end is the usual place of a new one, and
    // an object with one value is answered by this one comparison.
    if (high > 0) {
        const int last = order(high - 1);
        if (last >= 0) {
            found = last == 0;
            return found ? high - 1 : high;
        }
        --high;
    }
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const int step = order(middle);
        if (step == 0) {
            found = true;
            return middle;
        }
        if (step > 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

const VARIANT &CDetailsValues::Get(const CString &id) const
{
    bool found = false;
    const size_t at = find(id, IdRank::Of(id), found);
    return found ? m_data->entries[at].second : EmptyValue();
}

bool CDetailsValues::Contains(const CString &id) const
{
    bool found = false;
    find(id, IdRank::Of(id), found);
    return found;
}

void CDetailsValues::Set(const CString &id, const VARIANT &value)
{
    const IdRank rank = IdRank::Of(id);
    bool found = false;
    const size_t at = find(id, rank, found);
    detach();
    Data &data = *m_data;
    if (!found) {
        data.entries.emplace(data.entries.begin() + ptrdiff_t(at), id, Variant(value));
        data.ranks.insert(data.ranks.begin() + ptrdiff_t(at), rank);
    } else if (value.vt == VT_EMPTY) {
        data.entries.erase(data.entries.begin() + ptrdiff_t(at));
        data.ranks.erase(data.ranks.begin() + ptrdiff_t(at));
    } else {
        data.entries[at].second = value;
    }
}

void CDetailsValues::Remove(const CString &id)
{
    bool found = false;
    const size_t at = find(id, IdRank::Of(id), found);
    detach();
    if (!found)
        return;
    m_data->entries.erase(m_data->entries.begin() + ptrdiff_t(at));
    m_data->ranks.erase(m_data->ranks.begin() + ptrdiff_t(at));
}

void CDetailsValues::Clear()
{
    // Empty data stays: readers clear every record's values, which are mostly empty already.
    if (!m_data->entries.empty())
        m_data = emptyData();
}

void CDetailsValues::Reserve(size_t count)
{
    if (count <= size_t(GetCount()))
        return;
    detach();
    m_data->entries.reserve(count);
    m_data->ranks.reserve(count);
}

void CDetailsValues::take(CString &&id, Variant &&value)
{
    const IdRank rank = IdRank::Of(id);
    const std::vector<Entry> &entries = m_data->entries;
    if (m_data.use_count() != 1 ||
        (!entries.empty() && !IdLess::Less(m_data->ranks.back(), entries.back().first, rank, id))) {
        Set(id, value);
        return;
    }
    m_data->entries.emplace_back(std::move(id), std::move(value));
    m_data->ranks.push_back(rank);
}

CDetailsValues CDetailsValues::With(const CString &id, const VARIANT &value) const
{
    CDetailsValues copy = *this;
    copy.Set(id, value);
    return copy;
}

void CDetailsValues::SetAll(const CDetailsValues &other)
{
    // Holding the other's data keeps it alive and unchanged when it is this handle's own.
    const std::shared_ptr<Data> source = other.m_data;
    for (const auto &[id, value] : source->entries)
        Set(id, value);
}

void ReadDetailsValues(Archive &ar, CDetailsValues &values)
{
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    values.Clear();
    DWORD count;
    ar.ReadDword(count);
    // The stated count sizes the block, up to what a record plausibly holds: a damaged count must
    // not claim memory the stream cannot fill.
    values.Reserve(std::min<DWORD>(count, kReservedAtMost));
    // The objects of a list mostly hold the same fields in the same order: an id equal to the one
    // the last values read had at the same place shares its text, so that each id is held once.
    thread_local std::vector<CString> lastIds;
    for (DWORD i = 0; i < count; ++i) {
        CString id;
        ReadId(ar, id);
        if (i < lastIds.size() && lastIds[i] == id)
            id = lastIds[i];
        else if (i < lastIds.size())
            lastIds[i] = id;
        else if (i < kReservedAtMost)
            lastIds.push_back(id);
        Variant value;
        ar.ReadVariant(value);
        values.take(std::move(id), std::move(value));
    }
}

void WriteDetailsValues(Archive &ar, const CDetailsValues &values)
{
    // The count and the entries come from one copy of the handle: any change made meanwhile through
    // another handle goes to new data, so the entries walked are the ones counted.
    const CDetailsValues snapshot = values;
    const DWORD size = DWORD(snapshot.GetCount());
    ar.WriteSchema(0x0100);
    ar.WriteDword(size);
    DWORD count = 0;
    for (const auto &[id, value] : snapshot) {
        WriteId(ar, id);
        ar.WriteVariant(value);
        ++count;
    }
    if (count != size) {
        CString text;
        text.Format(u"count[%lu] != size[%lu]", count, size);
        WriteInternalErrorReport(__FILE__, __LINE__, text);
        // The stream states more entries than it holds: fail the save rather than keep it.
        throw Archive::Exception(text.toUtf8().c_str(), __FILE__, __LINE__);
    }
}
