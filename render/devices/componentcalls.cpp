/*
 * Helpers for render component calls: raising an error labelled with the render module, and
 * passing text properties through variants.
 */
#include "render/devices/componentcalls.h"

#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/image.h"
#include "platform/com/variant.h"

namespace rendercalls {

void RaiseRenderError(HRESULT hr, const char *name, int line)
{
    throw CMyException(hr, name, "render", line);
}

void SetTextProperty(IImage *image, const char16_t *name, const CString &text)
{
    const Variant value(text);
    ComCheck(image->SetProperty(name, &value));
}

bool GetTextProperty(IImage &image, const char16_t *name, CString &text)
{
    Variant value;
    ComCheck(image.GetProperty(name, &value));
    // Text is left untouched when the property holds another type; a failed call goes to ComCheck
    // instead of answering false.
    if (value.vt != VT_BSTR)
        return false;
    text = CString(value.bstrVal);
    return true;
}

} // namespace rendercalls
