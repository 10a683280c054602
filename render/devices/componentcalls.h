#pragma once
// How the renderer calls the image component: creation failures of its objects raised as the
// renderer's CMyException with its source name and line, optional interfaces asked for without
// failing, and required objects that must not come back null.
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"
#include "platform/com/unknown.h"

class CString;
struct IImage;

namespace rendercalls {

// Raises CMyException(hr, name, "render", line).
[[noreturn]] void RaiseRenderError(HRESULT hr, const char *name, int line);

// Sets the image's property `name` to the text; a failure raises the COM error.
void SetTextProperty(IImage *image, const char16_t *name, const CString &text);
// Whether the image's property `name` holds a text, and that text into `text` (else `text` stays as
// it was); a failed read raises the COM error.
bool GetTextProperty(IImage &image, const char16_t *name, CString &text);

// A new object of the component's class, run and asked for I; a failure of any step raises
// CMyException E_NOINTERFACE at `line`.
template <class I> ComPtr<I> CreateComponentObject(REFCLSID clsid, int line);

// The object's I, or null when it lacks it (E_NOINTERFACE); another failure raises the COM error.
template <class I, class From> ComPtr<I> QueryOptional(const ComPtr<From> &object)
{
    ComPtr<I> result;
    if (!object)
        return result;
    const HRESULT hr = object.query(result);
    if (hr == E_NOINTERFACE)
        return nullptr;
    ComCheck(hr);
    return result;
}

// Raises the COM error E_POINTER for a missing required object.
template <class T> T &Required(const ComPtr<T> &object)
{
    if (!object)
        RaiseComError(E_POINTER);
    return *object;
}

// The object's I, which it must have: a null object or one without I raises the COM error E_POINTER.
template <class I, class From> ComPtr<I> QueryRequired(const ComPtr<From> &object)
{
    ComPtr<I> result = QueryOptional<I>(object);
    Required(result);
    return result;
}

template <class I> ComPtr<I> CreateComponentObject(REFCLSID clsid, int line)
{
    ComPtr<IUnknown> object;
    ComPtr<I> result;
    if (FAILED(
            CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(object.put()))) ||
        FAILED(OleRun(object.get())) || FAILED(object.query(result)) || !result)
        RaiseRenderError(E_NOINTERFACE, "E_NOINTERFACE", line);
    return result;
}

} // namespace rendercalls
