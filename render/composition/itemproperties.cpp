#include "render/composition/itemproperties.h"

#include "platform/com/bstr.h"
#include "platform/com/comerror.h"
#include "platform/com/taskmem.h"

#include <QStringView>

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
        const std::unique_ptr<OLECHAR, TaskMemFree> name(raw);
        ComCheck(hr);
        if (hr != S_OK || fetched != 1)
            break;
        if (!name || !*name)
            continue;
        // The names come in order, so each entry goes at the end; its value is read in place.
        Variant &value = properties.emplace_hint(properties.end(), CString(name.get()), Variant())->second;
        value.clear();
        ComCheck(item->GetProperty(name.get(), &value));
    }
    return properties;
}

const Variant *FindItemProperty(const ItemProperties &properties, const char16_t *name)
{
    // An item has a handful of properties: a walk in name order that stops past the name costs less
    // than making a key to search with.
    const QStringView wanted(name);
    for (const auto &[key, value] : properties) {
        const int order = QStringView(key.qstring()).compare(wanted);
        if (order == 0)
            return &value;
        if (order > 0)
            break;
    }
    return nullptr;
}

CString ItemPropertiesToText(const ItemProperties &properties)
{
    QString text;
    for (const auto &[name, value] : properties) {
        text += name.qstring();
        text += QLatin1Char('=');
        Variant converted;
        if (SUCCEEDED(VariantChangeType(&converted, &value, 0, VT_BSTR)) && converted.vt == VT_BSTR)
            text += BstrToCString(converted.bstrVal).qstring();
        text += QLatin1Char('|');
    }
    return CString(text);
}
