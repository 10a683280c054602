/*
 * Answers the plug-in from two maps: fields by number, and requested texts by their unexpanded
 * wording. The output fills the fields with SetField and the texts with ExpandTexts, which covers
 * only texts requested before it runs. An unknown key still yields a new, empty string, told apart
 * by S_FALSE. The object deletes itself with its last reference.
 */
#include "print/outputs/bmpdumpinfosource.h"

#include "document/subjects/fieldtext.h"
#include "platform/com/bstr.h"

namespace {

// A new text for an out-parameter; E_OUTOFMEMORY when it cannot be had.
HRESULT answer(const CString &text, BSTR *value, HRESULT result)
{
    if (!value)
        return E_POINTER;
    *value = SysAllocStringLen(text.GetString(), UINT(text.GetLength()));
    return *value ? result : E_OUTOFMEMORY;
}

} // namespace

CBmpDumpInfoSource *CBmpDumpInfoSource::Create()
{
    return new CBmpDumpInfoSource;
}

HRESULT CBmpDumpInfoSource::QueryInterface(REFIID iid, void **object)
{
    if (!object)
        return E_POINTER;
    if (iid != IUnknown::iid() && iid != IBmpDumpInfoSource::iid() && iid != IBmpDumpInfoSource2::iid())
        return E_NOINTERFACE;
    // One table serves all three interfaces.
    *object = static_cast<IBmpDumpInfoSource2 *>(this);
    AddRef();
    return S_OK;
}

ULONG CBmpDumpInfoSource::AddRef()
{
    return ++m_refs;
}

ULONG CBmpDumpInfoSource::Release()
{
    // The new count is kept in a local because the member is gone after the delete.
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CBmpDumpInfoSource::GetValue(LONG field, BSTR *value)
{
    const auto found = m_fields.find(field);
    return found == m_fields.end() ? answer(CString(), value, S_FALSE) : answer(found->second, value, S_OK);
}

HRESULT CBmpDumpInfoSource::RequestText(BSTR text)
{
    // emplace leaves an existing entry alone, so asking again for a text keeps the value already
    // worked out.
    m_texts.emplace(BstrToCString(text), CString());
    return S_OK;
}

HRESULT CBmpDumpInfoSource::GetText(BSTR text, BSTR *value)
{
    const auto found = m_texts.find(BstrToCString(text));
    return found == m_texts.end() ? answer(CString(), value, S_FALSE) : answer(found->second, value, S_OK);
}

void CBmpDumpInfoSource::SetField(LONG field, const CString &text)
{
    m_fields[field] = text;
}

void CBmpDumpInfoSource::ExpandTexts(CInfoSource &source)
{
    // Filled apart from m_texts, so an exception during expansion leaves the old values whole. The
    // walk is in key order, which makes the end the right hint.
    std::map<CString, CString> expanded;
    for (const auto &entry : m_texts)
        expanded.emplace_hint(expanded.end(), entry.first, ExpandFieldText(source, entry.first));
    m_texts.swap(expanded);
}

void CBmpDumpInfoSource::Reset()
{
    m_fields.clear();
    for (auto &entry : m_texts)
        entry.second = CString();
}
