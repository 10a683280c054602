#pragma once
// The colour filters a holder or hole can carry (itemlayers.h): black and white, sepia and cross
// processing. Each answers its own interface, which gives its parameters as floats: A the intensity
// factor (1 is neutral), B the contrast and, for cross processing, C the saturation. Rendering feeds
// them to the content digest of a design.
#include "imaging/include/hvz/identifiers.h"
#include "platform/unknown.h"

struct IBlackWhiteFilter : IUnknown {
    static const IID &iid() { return IID_IBlackWhiteFilter; }
    virtual HRESULT GetParameterA(float *intensity) = 0;
    virtual HRESULT GetParameterB(float *contrast) = 0;
};

struct ISepiaFilter : IUnknown {
    static const IID &iid() { return IID_ISepiaFilter; }
    virtual HRESULT GetParameterA(float *intensity) = 0;
    virtual HRESULT GetParameterB(float *contrast) = 0;
};

struct ICrossProcessFilter : IUnknown {
    static const IID &iid() { return IID_ICrossProcessFilter; }
    virtual HRESULT GetParameterA(float *intensity) = 0;
    virtual HRESULT GetParameterB(float *contrast) = 0;
    virtual HRESULT GetParameterC(float *saturation) = 0;
};
