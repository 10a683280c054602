#include "images/chromakey/keyerobject.h"

#include "platform/com/bstr.h"
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <new>

namespace keyer {

namespace {

constexpr OLECHAR kFirstNonAscii = 0x80;

HRESULT create(ComPtr<IChromaKeyerTuning> &keyer)
{
    ComPtr<IUnknown> object;
    HRESULT hr = CoCreateInstance(CLSID_ChromaKeyer, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                  reinterpret_cast<void **>(object.put()));
    if (SUCCEEDED(hr))
        hr = OleRun(object.get());
    if (SUCCEEDED(hr))
        hr = object.query(keyer);
    if (SUCCEEDED(hr) && !keyer)
        hr = E_NOINTERFACE;
    return hr;
}

} // namespace

ComPtr<IChromaKeyerTuning> TryCreateKeyer()
{
    ComPtr<IChromaKeyerTuning> keyer;
    return SUCCEEDED(create(keyer)) ? keyer : nullptr;
}

ComPtr<IChromaKeyerTuning> CreateKeyer()
{
    ComPtr<IChromaKeyerTuning> keyer;
    ComCheck(create(keyer));
    return keyer;
}

HRESULT PutProfile(IChromaKeyerTuning *keyer, const std::string &profile)
{
    // Latin-1 up to the first NUL, widened unit by unit.
    const size_t length = std::strlen(profile.c_str());
    const Bstr text = Bstr::attach(SysAllocStringLen(nullptr, UINT(length)));
    if (!text.get())
        throw std::bad_alloc();
    std::transform(profile.begin(), profile.begin() + std::ptrdiff_t(length), text.get(),
                   [](char c) { return OLECHAR(uchar(c)); });
    return keyer->SetProfile(text.get());
}

std::string TakeProfile(IChromaKeyerTuning *keyer)
{
    BSTR text = nullptr;
    ComCheck(keyer->GetProfile(&text));
    const Bstr owned = Bstr::attach(text);
    // Our profiles are ASCII: narrowed unit by unit. Any other text up to its first NUL, a leading
    // byte-order mark dropped and what Latin-1 lacks as '?'.
    const OLECHAR *const begin = owned.get(), *const end = begin + (begin ? SysStringLen(owned.get()) : 0);
    if (std::all_of(begin, end, [](OLECHAR unit) { return unit != 0 && unit < kFirstNonAscii; }))
        return std::string(begin, end);
    return CString(owned.get()).qstring().toLatin1().toStdString();
}

} // namespace keyer
