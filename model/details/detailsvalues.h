#pragma once
// The detail values of one object (the job, a folder, an item, a family or an image): a VARIANT per
// field id, in id order. Copies share their data until one of them changes; reading never changes
// shared data.
#include "foundation/archive/archive.h"
#include "model/objectid.h"
#include "platform/text/cstring.h"
#include "platform/com/variant.h"

#include <memory>
#include <utility>
#include <vector>

class CDetailsValues {
public:
    using Entry = std::pair<CString, Variant>;

    CDetailsValues();

    // The stored value, or an empty VARIANT when the id has no entry.
    const VARIANT &Get(const CString &id) const;
    // Whether the id has an entry, also one that holds an empty VARIANT.
    bool Contains(const CString &id) const;
    bool IsEmpty() const { return m_data->entries.empty(); }
    int GetCount() const { return int(m_data->entries.size()); }
    std::vector<Entry>::const_iterator begin() const { return m_data->entries.cbegin(); }
    std::vector<Entry>::const_iterator end() const { return m_data->entries.cend(); }

    // Inserts the value when the id has no entry (an empty value too); replaces the entry's value,
    // or removes the entry when the value is empty.
    void Set(const CString &id, const VARIANT &value);
    void Remove(const CString &id);
    void Clear();
    // Room for `count` entries, for a reader that knows how many come.
    void Reserve(size_t count);
    // A copy of these values with Set applied; these values are unchanged.
    CDetailsValues With(const CString &id, const VARIANT &value) const;
    // Set for every entry of `other`, in its id order.
    void SetAll(const CDetailsValues &other);

    friend void ReadDetailsValues(Archive &ar, CDetailsValues &values);

private:
    // The entries in IdLess order of their ids, in one block (an object has a few values, read far
    // more often than changed), with each id's rank beside it so a look-up parses only the id asked.
    struct Data {
        std::vector<Entry> entries;
        std::vector<IdRank> ranks;
    };

    // The place of the entry whose id IdLess-equals `id`, or where it would go; `found` tells which.
    size_t find(const CString &id, const IdRank &rank, bool &found) const;
    static const std::shared_ptr<Data> &emptyData();
    // Gives this handle its own copy of the data when it is shared.
    void detach();
    // Set, taking the id and the value over; an id that comes after every held id is appended.
    void take(CString &&id, Variant &&value);

    std::shared_ptr<Data> m_data;
};

// Stored form: schema word 0x0100, the number of entries, then per entry the bare id and the
// VARIANT. Reading gives the values new data holding the entries read, also when it fails part way.
// Writing raises Archive::Exception, after the internal-error report, when the entries written do
// not match the number stated before them.
void ReadDetailsValues(Archive &ar, CDetailsValues &values);
void WriteDetailsValues(Archive &ar, const CDetailsValues &values);
