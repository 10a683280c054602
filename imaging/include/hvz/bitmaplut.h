#pragma once
// IBitmapLut: a colour table applied to a picture's pixels.
#include "imaging/include/hvz/identifiers.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

struct IBitmapLut : IUnknown {
    static const IID &iid() { return IID_IBitmapLut; }

    // Applies a table of 256 rows by 4 columns (a two-dimensional VT_ARRAY|VT_UI1, column-major:
    // master, red, green, blue). Each channel goes through its own column first, then through the
    // master column. Any other shape or type gives E_INVALIDARG and leaves the picture unchanged.
    virtual HRESULT ApplyTable(VARIANT table) = 0;
};
