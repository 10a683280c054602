#pragma once
// IBitmapResolution: setting the resolution a picture's files are written with.
#include "imaging/include/hvz/identifiers.h"
#include "platform/com/unknown.h"

struct IBitmapResolution : IUnknown {
    static const IID &iid() { return IID_IBitmapResolution; }

    // Dots per inch across and down, kept to a thousandth. Each must be above 0 and at most 4,000,000;
    // E_INVALIDARG otherwise, leaving the resolution as it was. The pixels are not touched.
    virtual HRESULT SetResolution(double x, double y) = 0;
};
