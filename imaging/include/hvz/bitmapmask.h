#pragma once
// IBitmapMask: a picture's transparency mask handed out as a picture of its own.
#include "imaging/include/hvz/bitmap.h"

struct IBitmapMask : IUnknown {
    static const IID &iid() { return IID_IBitmapMask; }

    // A new grey picture of the mask plane in mask polarity (0 opaque, 255 transparent) with the
    // picture's resolution; *mask is null and the result S_OK when the picture has no mask.
    virtual HRESULT GetMask(IBitmap **mask) = 0;
};
