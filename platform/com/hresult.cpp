#include "platform/com/hresult.h"

#include <algorithm>

namespace {

struct Entry {
    uint32_t value;
    const char *name;
    const char *text;
};

constexpr Entry kEntries[] = {
#define HR(name, value, text) {uint32_t(value), #name, text},
#include "platform/com/hresultcodes.def"
#undef HR
};

// Win32 codes wrapped as HRESULTs carry the plain Win32 name; the "HR_" prefix only keeps the
// constants apart from the Win32 numbers of the same name.
const char *displayName(const Entry &e)
{
    return qstrncmp(e.name, "HR_", 3) == 0 ? e.name + 3 : e.name;
}

const Entry *find(HRESULT hr)
{
    const auto it = std::find_if(std::begin(kEntries), std::end(kEntries),
                                 [hr](const Entry &e) { return e.value == uint32_t(hr); });
    return it == std::end(kEntries) ? nullptr : it;
}

} // namespace

const char *HResultName(HRESULT hr)
{
    const Entry *e = find(hr);
    return e ? displayName(*e) : "";
}

QString HResultText(HRESULT hr)
{
    if (HRESULT_FACILITY(hr) == FACILITY_ITF && HRESULT_CODE(hr) >= 0x200)
        return {};
    const Entry *e = find(hr);
    return e ? QString::fromUtf8(e->text) : QString();
}
