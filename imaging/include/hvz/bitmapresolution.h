#pragma once
// IBitmapResolution: setting the resolution a picture's files are written with.
#include "platform/unknown.h"

struct IBitmapResolution : IUnknown {
    TESSALIN_IID(IBitmapResolution, "{2D7C8C7E-5C56-4626-8204-BA3C5C77BF7D}")

    // Dots per inch across and down, kept to a thousandth. Each must be above 0 and at most 4,000,000;
    // E_INVALIDARG otherwise, leaving the resolution as it was. The pixels are not touched.
    virtual HRESULT SetResolution(double x, double y) = 0;
};
