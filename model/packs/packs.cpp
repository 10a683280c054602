/*
 * Maintains a catalogue of layouts, plates and sets that copies share until one changes it.
 * Changes go through Detach, which gives this object its own data first, while lookups go through
 * GetData and copy nothing. A lookup turns a key into an index with findRecord, and recordAt then
 * checks that index, so an unknown key ends in an exception there. Searches are linear and ignore
 * case.
 */
#include "model/packs/packs.h"

#include "model/details/details.h"

#include <algorithm>
#include <stdexcept>

namespace {

bool sameText(const CString &a, const CString &b)
{
    return a.CompareNoCase(b) == 0;
}

template <class Record> void setRecord(std::vector<Record> &records, const Record &record)
{
    // Replacing in place keeps the record's index, and takes over the new spelling of the key:
    // "a1" replaces "A1".
    for (Record &existing : records) {
        if (sameText(existing.key, record.key)) {
            existing = record;
            return;
        }
    }
    records.push_back(record);
}

template <class Record> LONG findRecord(const std::vector<Record> &records, const CPacks::KEY &key)
{
    if (key.key.IsEmpty())
        return key.index;
    for (size_t i = 0; i < records.size(); ++i)
        if (sameText(records[i].key, key.key))
            return LONG(i);
    return -1;
}

template <class Record> const Record &recordAt(const std::vector<Record> &records, LONG index)
{
    if (index < 0 || size_t(index) >= records.size())
        throw std::out_of_range("pack catalogue index");
    return records[size_t(index)];
}

template <class Record> void removeSource(std::vector<Record> &records, const CString &source)
{
    // The remaining records keep their order but move up: with the second of three removed, the
    // third goes from index 2 to 1, so indexes held elsewhere may no longer fit.
    records.erase(
        std::remove_if(records.begin(), records.end(), [&](const Record &r) { return sameText(r.source, source); }),
        records.end());
}

bool isEmptyKey(const CPacks::KEY &key)
{
    // Index 0 with an empty text is not the empty key; it selects the first record.
    return key.index == -1 && key.key.IsEmpty();
}

} // namespace

CPacks::DATA &CPacks::Detach()
{
    // Data held by this object alone is changed directly; a use count above 1 means another
    // holder, who must not see the change.
    if (!m_data)
        m_data = std::make_shared<DATA>();
    else if (m_data.use_count() > 1)
        m_data = std::make_shared<DATA>(*m_data);
    return *m_data;
}

const CPacks::DATA &CPacks::GetData() const
{
    if (!m_data)
        m_data = std::make_shared<DATA>();
    return *m_data;
}

void CPacks::SetLayout(const LAYOUT &layout)
{
    setRecord(Detach().layouts, layout);
}

void CPacks::SetPlate(const PLATE &plate)
{
    setRecord(Detach().plates, plate);
}

void CPacks::RemoveSource(const CString &source)
{
    const DATA &data = GetData();
    const auto has = [&](const auto &r) { return sameText(r.source, source); };
    if (std::none_of(data.layouts.begin(), data.layouts.end(), has) &&
        std::none_of(data.plates.begin(), data.plates.end(), has))
        return; // nothing to remove: a shared catalogue stays shared
    // Detach may have switched to a private copy, so from here on the removal works on `own`;
    // `data` may still refer to the shared one.
    DATA &own = Detach();
    removeSource(own.layouts, source);
    removeSource(own.plates, source);
}

void CPacks::ClearLayouts()
{
    Detach().layouts.clear();
}

void CPacks::ClearPlates()
{
    Detach().plates.clear();
}

void CPacks::ClearSets()
{
    Detach().sets.clear();
}

void CPacks::AddSet(const CSet &set)
{
    Detach().sets.push_back(set);
}

LONG CPacks::FindLayout(const KEY &key) const
{
    return findRecord(GetData().layouts, key);
}

LONG CPacks::FindPlate(const KEY &key) const
{
    return findRecord(GetData().plates, key);
}

bool CPacks::HasPlate(const KEY &key) const
{
    return isEmptyKey(key) || FindPlate(key) != -1;
}

const CPacks::LAYOUT &CPacks::GetEntry(const KEY &key) const
{
    return recordAt(GetData().layouts, FindLayout(key));
}

const CPacks::PLATE &CPacks::GetPlate(const KEY &key) const
{
    // Static so that the returned reference stays valid after the call.
    static const PLATE empty;
    if (isEmptyKey(key))
        return empty;
    return recordAt(GetData().plates, FindPlate(key));
}

void ReadPacks(Archive &ar, CPacks &packs)
{
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    packs.ClearSets();
    LONG count = 0;
    ar.ReadInt32(count);
    for (LONG i = 0; i < count; ++i) {
        CPacks::CSet set;
        ReadPackSet(ar, set);
        if (set.key.IsEmpty())
            set.key = MakeNewKey();
        // Appended only once fully read, so a failure inside ReadPackSet adds no partial set.
        packs.AddSet(set);
    }
}
