#pragma once
// The detail values of one object (the job, a folder, an item, a family or an image): a VARIANT per
// field id, in id order. Copies share their data until one of them changes; reading never changes
// shared data.
#include "foundation/archive.h"
#include "model/objectid.h"
#include "platform/cstring.h"
#include "platform/variant.h"

#include <map>
#include <memory>

class CDetailsValues {
public:
    using Map = std::map<CString, Variant, IdLess>;

    CDetailsValues();

    // The stored value, or an empty VARIANT when the id has no entry.
    const VARIANT &Get(const CString &id) const;
    // Whether the id has an entry, also one that holds an empty VARIANT.
    bool Contains(const CString &id) const { return m_data->count(id) != 0; }
    bool IsEmpty() const { return m_data->empty(); }
    int GetCount() const { return int(m_data->size()); }
    Map::const_iterator begin() const { return m_data->cbegin(); }
    Map::const_iterator end() const { return m_data->cend(); }

    // Inserts the value when the id has no entry (an empty value too); replaces the entry's value,
    // or removes the entry when the value is empty.
    void Set(const CString &id, const VARIANT &value);
    void Remove(const CString &id);
    void Clear();
    // A copy of these values with Set applied; these values are unchanged.
    CDetailsValues With(const CString &id, const VARIANT &value) const;
    // Set for every entry of `other`, in its id order.
    void SetAll(const CDetailsValues &other);

private:
    // Gives this handle its own copy of the data when it is shared.
    void detach();

    std::shared_ptr<Map> m_data;
};

// Stored form: schema word 0x0100, the number of entries, then per entry the bare id and the
// VARIANT. Reading gives the values new data holding the entries read, also when it fails part way.
// Writing raises Archive::Exception, after the internal-error report, when the entries written do
// not match the number stated before them.
void ReadDetailsValues(Archive &ar, CDetailsValues &values);
void WriteDetailsValues(Archive &ar, const CDetailsValues &values);
