#include "images/chromakey/keyerobject.h"

#include "platform/bstr.h"
#include "platform/comclasses.h"
#include "platform/comerror.h"

#include <QString>

namespace keyer {

namespace {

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
    const Bstr text(CString(QString::fromLatin1(profile.c_str())));
    return keyer->SetProfile(text.get());
}

std::string TakeProfile(IChromaKeyerTuning *keyer)
{
    BSTR text = nullptr;
    ComCheck(keyer->GetProfile(&text));
    const Bstr owned = Bstr::attach(text);
    return CString(owned.get()).qstring().toLatin1().toStdString();
}

} // namespace keyer
