#pragma once
// The answer of the pack pages to an info lookup for a picture.
#include "imaging/include/hvz/image.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// The picture as VT_UNKNOWN in `value`; false, with `value` untouched, for none.
inline bool AnswerPicture(VARIANT *value, const ComPtr<IImage> &picture)
{
    if (!picture)
        return false;
    *value = Variant(static_cast<IUnknown *>(picture.get())).detach();
    return true;
}
