/*
 * Reads a design item's named properties into an ordered map, pulling names one by one from the
 * item's enumerator and fetching each value by its name, and writes such a map out as name=value|
 * text.
 */
#include "render/itemproperties.h"

#include "platform/bstr.h"
#include "platform/comerror.h"
#include "platform/taskmem.h"

#include <memory>

namespace {

struct TaskMemFree {
    void operator()(LPOLESTR text) const { CoTaskMemFree(text); }
};

} // namespace

ItemProperties GetItemProperties(IImage *item)
{
    ItemProperties properties;
    if (!item)
        return properties;
    ComPtr<IEnumString> names;
    ComCheck(item->EnumPropertyNames(names.put()));
    if (!names)
        RaiseComError(E_POINTER);
    for (;;) {
        LPOLESTR raw = nullptr;
        ULONG fetched = 0;
        const HRESULT hr = names->Next(1, &raw, &fetched);
        // Takes ownership before the result is checked, so that the name is freed however this
        // round ends.
        const std::unique_ptr<OLECHAR, TaskMemFree> name(raw);
        ComCheck(hr);
        // S_FALSE, the enumerator's normal end, is a success code, so this test has to end the
        // loop.
        if (hr != S_OK || fetched != 1)
            break;
        if (!name || !*name)
            continue;
        Variant value;
        ComCheck(item->GetProperty(name.get(), &value));
        properties[CString(name.get())] = value;
    }
    return properties;
}

CString ItemPropertiesToText(const ItemProperties &properties)
{
    QString text;
    for (const auto &[name, value] : properties) {
        text += name.qstring();
        text += QLatin1Char('=');
        Variant converted;
        // A value without a text form leaves its place empty: 3 under A and an unconvertible B
        // give "A=3|B=|".
        if (SUCCEEDED(VariantChangeType(&converted, &value, 0, VT_BSTR)) && converted.vt == VT_BSTR)
            text += BstrToCString(converted.bstrVal).qstring();
        text += QLatin1Char('|');
    }
    return CString(text);
}
