#include "model/details/detailsvalues.h"

#include "model/internalerror.h"

namespace {

const Variant &EmptyValue()
{
    static const Variant empty;
    return empty;
}

} // namespace

CDetailsValues::CDetailsValues() : m_data(std::make_shared<Map>()) {}

void CDetailsValues::detach()
{
    if (m_data.use_count() != 1)
        m_data = std::make_shared<Map>(*m_data);
}

const VARIANT &CDetailsValues::Get(const CString &id) const
{
    const auto it = m_data->find(id);
    return it == m_data->end() ? EmptyValue() : it->second;
}

void CDetailsValues::Set(const CString &id, const VARIANT &value)
{
    const auto it = m_data->find(id);
    if (it == m_data->end()) {
        detach();
        m_data->emplace(id, Variant(value));
        return;
    }
    detach();
    if (value.vt == VT_EMPTY)
        m_data->erase(id);
    else
        (*m_data)[id] = value;
}

void CDetailsValues::Remove(const CString &id)
{
    detach();
    m_data->erase(id);
}

void CDetailsValues::Clear() { m_data = std::make_shared<Map>(); }

CDetailsValues CDetailsValues::With(const CString &id, const VARIANT &value) const
{
    CDetailsValues copy = *this;
    copy.Set(id, value);
    return copy;
}

void CDetailsValues::SetAll(const CDetailsValues &other)
{
    // Holding the other's data keeps it alive and unchanged when it is this handle's own.
    const std::shared_ptr<Map> source = other.m_data;
    for (const auto &[id, value] : *source)
        Set(id, value);
}

void ReadDetailsValues(Archive &ar, CDetailsValues &values)
{
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    values.Clear();
    DWORD count;
    ar.ReadDword(count);
    for (DWORD i = 0; i < count; ++i) {
        CString id;
        ReadId(ar, id);
        Variant value;
        ar.ReadVariant(value);
        values.Set(id, value);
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
