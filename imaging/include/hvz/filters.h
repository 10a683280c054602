#pragma once
// The colour filters a holder or hole applies to the picture it shows (IItemFilter, itemlayers.h):
// CLSID_BlackWhiteFilter (IBlackWhiteFilter, IBlackWhiteFilterTone), CLSID_SepiaFilter (ISepiaFilter,
// ISepiaFilterTone) and CLSID_CrossProcessFilter (ICrossProcessFilter). They are design items, so
// they also answer IImage: an item stores, clones and compares its filter with itself. Rendering feeds
// their parameters to the content digest of a design.
//
// The values: A, the intensity, is the gamma of the master curve (1 neutral; 0 counts as 1); B, the
// contrast, narrows its input window (0 to 1) or its output window (-1 to 0); C, the saturation, moves
// every channel from the luma by 1 + C (-1 to 4). The black-and-white and sepia filters set A and B
// through their Tone interfaces, as intensity and contrast. New filters are neutral: A 1, B 0, C 0,
// hue 30.
// - Black and white: every pixel becomes its luma (77R + 150G + 29B + 128) >> 8 through the master
//   curve.
// - Sepia: that grey level L is coloured at the hue (degrees, taken modulo 360) with HSL saturation
//   0.35 and lightness L.
// - Cross processing: red and green through S-curves (smoothstep in full for red, half for green), blue
//   lifted to 24 and capped at 224; each channel then through the master curve; then the saturation.
// A value out of its range, or not a number, is refused with E_INVALIDARG and changes nothing.
#include "imaging/include/hvz/identifiers.h"
#include "platform/com/unknown.h"

struct IBlackWhiteFilter : IUnknown {
    static const IID &iid() { return IID_IBlackWhiteFilter; }
    virtual HRESULT GetParameterA(float *intensity) = 0;
    virtual HRESULT GetParameterB(float *contrast) = 0;
};

struct ISepiaFilter : IUnknown {
    static const IID &iid() { return IID_ISepiaFilter; }
    virtual HRESULT GetParameterA(float *intensity) = 0;
    virtual HRESULT GetParameterB(float *contrast) = 0;
    // The hue in degrees as it was set; drawing takes it modulo 360.
    virtual HRESULT GetHue(SHORT *hue) = 0;
    virtual HRESULT SetHue(SHORT hue) = 0;
};

struct ICrossProcessFilter : IUnknown {
    static const IID &iid() { return IID_ICrossProcessFilter; }
    virtual HRESULT GetParameterA(float *intensity) = 0;
    virtual HRESULT GetParameterB(float *contrast) = 0;
    virtual HRESULT GetParameterC(float *saturation) = 0;
    virtual HRESULT SetParameterA(float intensity) = 0;
    virtual HRESULT SetParameterB(float contrast) = 0;
    virtual HRESULT SetParameterC(float saturation) = 0;
};

// The tone values of the black-and-white and sepia filters: A and B by another name.
struct IFilterTone : IUnknown {
    virtual HRESULT GetIntensity(float *intensity) = 0;
    virtual HRESULT SetIntensity(float intensity) = 0;
    virtual HRESULT GetContrast(float *contrast) = 0;
    virtual HRESULT SetContrast(float contrast) = 0;
};

struct IBlackWhiteFilterTone : IFilterTone {
    static const IID &iid() { return IID_IBlackWhiteFilterTone; }
};

struct ISepiaFilterTone : IFilterTone {
    static const IID &iid() { return IID_ISepiaFilterTone; }
};
