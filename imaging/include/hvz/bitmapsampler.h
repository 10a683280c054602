#pragma once
// IBitmapSampler: the colours of a part of a picture, as the chroma keyer's samples.
#include "imaging/include/hvz/identifiers.h"
#include "platform/graphics/rect.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// Larger parts are subsampled with a fixed stride to at most this many colours.
constexpr LONG BITMAP_SAMPLE_PIXELS = 65536;

struct IBitmapSampler : IUnknown {
    static const IID &iid() { return IID_IBitmapSampler; }

    // The colours of rect clipped to the picture as a VT_ARRAY | VT_I4 of two dimensions, the first
    // across (varying fastest), the second down, each 0x00BBGGRR. A clipped rect above 65,536 pixels
    // is taken every k-th pixel across and down from its top left corner, k the smallest stride that
    // gives at most that many. 0 when taken; E_INVALIDARG when nothing of the rect lies in the
    // picture; E_UNEXPECTED for an empty picture.
    virtual HRESULT GetSample(const CRect *rect, VARIANT *sample) = 0;
};
