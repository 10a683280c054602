#pragma once
// Making objects of the image component as the template code does: CoCreateInstance for all
// contexts asking for IUnknown, OleRun, then the interface wanted.
#include "platform/com/comclasses.h"

// The HRESULT of the first failing step; `out` stays empty then.
template <class T> HRESULT CreateImagingObject(REFCLSID clsid, ComPtr<T> &out)
{
    out.reset();
    ComPtr<IUnknown> object;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(object.put()));
    if (SUCCEEDED(hr))
        hr = OleRun(object.get());
    if (SUCCEEDED(hr))
        hr = object.query(out);
    return hr;
}
