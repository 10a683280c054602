/*
 * Creates the picture object as a plain IUnknown, starts it, and only then asks for IBitmap, so
 * that a missing interface can be told apart from a failed creation.
 */
#include "foundation/graphics/bitmapobject.h"

#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"

ComPtr<IBitmap> CreateBitmapObject()
{
    ComPtr<IUnknown> object;
    HRESULT hr =
        CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(object.put()));
    if (SUCCEEDED(hr))
        hr = OleRun(object.get());
    if (FAILED(hr))
        RaiseComError(hr);
    ComPtr<IBitmap> picture;
    hr = object.query(picture);
    if (hr == E_NOINTERFACE)
        return nullptr;
    if (FAILED(hr))
        RaiseComError(hr);
    return picture;
}
