#pragma once
// IBitmapChromaKey: keying a picture with a chroma-key profile (the text of IChromaKeyer), and
// IBitmapChromaKeySamples (IID_IBitmapChromaKeyRegions, also called IBitmapChromaKeyRegions): the
// protect and garbage areas forced on the key. As pixel changes of IBitmap: new identity, kept file
// bytes dropped, resolution kept; an empty picture gives E_UNEXPECTED.
#include "imaging/include/hvz/identifiers.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

struct IBitmapChromaKey : IUnknown {
    static const IID &iid() { return IID_IBitmapChromaKey; }

    // Keys the picture by the profile: the mask becomes 255 − round(255α) and the colours are un-mixed
    // from the key colour and spill-corrected. A text that is not one of our profiles (another keyer's,
    // empty or null) gives S_FALSE and leaves the picture unchanged.
    virtual HRESULT ApplyProfile(BSTR profile) = 0;
};

struct IBitmapChromaKeySamples : IUnknown {
    static const IID &iid() { return IID_IBitmapChromaKeyRegions; }

    // Forces areas on the key: each text is groups " shape left top right bottom" (shape 1 ellipse, 0
    // rectangle inside the box; coordinates in thousandths of the picture, clamped to 0 to 1000), read
    // up to the first group that does not fit and at most 256 groups. Garbage areas become transparent;
    // protect areas (opaque) then become opaque with the colours the last ApplyProfile found. Last,
    // with turns ≠ 0, the pixels outside the picture's rectangle turned by turns + 1 turns
    // counter-clockwise on screen about its centre become transparent.
    virtual HRESULT ApplySamples(BSTR opaque, BSTR garbage, double turns) = 0;
};
