#pragma once
// The layer effects an item draws with (ILayerEffects, itemlayers.h): CLSID_DropShadowEffect,
// CLSID_OuterGlowEffect, CLSID_InnerGlowEffect, CLSID_OutlineEffect and CLSID_BevelEmbossEffect, each
// answering ILayerEffect and its own interface below. They are not design items: an item's Clone
// shares them with the copy, so an effect is changed by putting a new object in its place, never in
// place. Each property has a write and a read operation, in that order.
//
// Lengths are in the effect's unit code: 0 device pixels, 1 abstract units, 2 a fraction of the
// item's larger side on the device, 3 inches, 4 millimetres, 5 twips. An item draws its effects
// from its own alpha at device resolution, in the order of its list:
// - drop shadow: the alpha moved by distance · (cos 2πa, −sin 2πa) on the device (y down, so the
//   angle −0.125 puts it down to the right), dilated by the spread, blurred with σ = size / 3; below;
// - outer glow: the alpha dilated by the spread and blurred with σ = size / 3; below;
// - inner glow: the alpha eroded by the choke, inverted and blurred with σ = size / 3, shown only
//   inside the item's alpha; over;
// - outline: the ring the alpha gains when dilated by the size; over;
// - bevel and emboss: the alpha blurred with σ = size / 3 and lit from 135° (up to the left): the
//   lit slopes in the highlight colour, the others in the shadow colour, inside the item's alpha; over.
// Each with its opacity, its colours through the device context's colour management.
// A value out of its range (opacity outside 0 to 1, a negative or not finite length, a unit code
// outside 0 to 5, an angle not finite) is refused with E_INVALIDARG and changes nothing. The values
// marked "kept" are stored and handed back but do not change the drawing.
#include "imaging/include/hvz/identifiers.h"
#include "platform/com/unknown.h"
#include "platform/types.h"

// What every effect object answers, so that a list can hold any kind.
struct ILayerEffect : IUnknown {
    static const IID &iid() { return IID_ILayerEffect; }
};

// New: opacity 0.5, angle −0.125, black, unit code 2, distance 0.16, size 0.16, spread 0.
struct IDropShadowEffect : IUnknown {
    static const IID &iid() { return IID_IDropShadowEffect; }
    virtual HRESULT SetOpacity(float opacity) = 0;
    virtual HRESULT GetOpacity(float *opacity) = 0;
    // In turns, counter-clockwise from the right.
    virtual HRESULT SetAngle(float turns) = 0;
    virtual HRESULT GetAngle(float *turns) = 0;
    virtual HRESULT SetColor(COLORREF colour) = 0;
    virtual HRESULT GetColor(COLORREF *colour) = 0;
    virtual HRESULT SetUnits(LONG units) = 0;
    virtual HRESULT GetUnits(LONG *units) = 0;
    virtual HRESULT SetDistance(float distance) = 0;
    virtual HRESULT GetDistance(float *distance) = 0;
    virtual HRESULT SetSize(float size) = 0;
    virtual HRESULT GetSize(float *size) = 0;
    virtual HRESULT SetSpread(float spread) = 0;
    virtual HRESULT GetSpread(float *spread) = 0;
};

// New: opacity 0.8, RGB(255, 255, 224), unit code 2, size 0.16, spread 0.16.
struct IOuterGlowEffect : IUnknown {
    static const IID &iid() { return IID_IOuterGlowEffect; }
    virtual HRESULT SetOpacity(float opacity) = 0;
    virtual HRESULT GetOpacity(float *opacity) = 0;
    virtual HRESULT SetColor(COLORREF colour) = 0;
    virtual HRESULT GetColor(COLORREF *colour) = 0;
    virtual HRESULT SetUnits(LONG units) = 0;
    virtual HRESULT GetUnits(LONG *units) = 0;
    virtual HRESULT SetSize(float size) = 0;
    virtual HRESULT GetSize(float *size) = 0;
    virtual HRESULT SetSpread(float spread) = 0;
    virtual HRESULT GetSpread(float *spread) = 0;
};

// New: opacity 0.8, RGB(255, 255, 224), reserved 0 (kept), unit code 2, choke 0.16, size 0.16.
struct IInnerGlowEffect : IUnknown {
    static const IID &iid() { return IID_IInnerGlowEffect; }
    virtual HRESULT SetOpacity(float opacity) = 0;
    virtual HRESULT GetOpacity(float *opacity) = 0;
    virtual HRESULT SetColor(COLORREF colour) = 0;
    virtual HRESULT GetColor(COLORREF *colour) = 0;
    virtual HRESULT SetReserved(SHORT value) = 0;
    virtual HRESULT GetReserved(SHORT *value) = 0;
    virtual HRESULT SetUnits(LONG units) = 0;
    virtual HRESULT GetUnits(LONG *units) = 0;
    virtual HRESULT SetChoke(float choke) = 0;
    virtual HRESULT GetChoke(float *choke) = 0;
    virtual HRESULT SetSize(float size) = 0;
    virtual HRESULT GetSize(float *size) = 0;
};

// New: reserved 0 (kept), opacity 1, RGB(255, 255, 224), unit code 2, size 0.16.
struct IOutlineEffect : IUnknown {
    static const IID &iid() { return IID_IOutlineEffect; }
    virtual HRESULT SetReserved(SHORT value) = 0;
    virtual HRESULT GetReserved(SHORT *value) = 0;
    virtual HRESULT SetOpacity(float opacity) = 0;
    virtual HRESULT GetOpacity(float *opacity) = 0;
    virtual HRESULT SetColor(COLORREF colour) = 0;
    virtual HRESULT GetColor(COLORREF *colour) = 0;
    virtual HRESULT SetUnits(LONG units) = 0;
    virtual HRESULT GetUnits(LONG *units) = 0;
    virtual HRESULT SetSize(float size) = 0;
    virtual HRESULT GetSize(float *size) = 0;
};

// New: reserved A 0 (kept), opacity 0.8, reserved B 0 (kept), unit code 2, size 0.16, depth 0.16
// (kept), soften 0 (kept), white highlight, black shadow.
struct IBevelEmbossEffect : IUnknown {
    static const IID &iid() { return IID_IBevelEmbossEffect; }
    virtual HRESULT SetReservedA(SHORT value) = 0;
    virtual HRESULT GetReservedA(SHORT *value) = 0;
    virtual HRESULT SetOpacity(float opacity) = 0;
    virtual HRESULT GetOpacity(float *opacity) = 0;
    virtual HRESULT SetReservedB(SHORT value) = 0;
    virtual HRESULT GetReservedB(SHORT *value) = 0;
    virtual HRESULT SetUnits(LONG units) = 0;
    virtual HRESULT GetUnits(LONG *units) = 0;
    virtual HRESULT SetSize(float size) = 0;
    virtual HRESULT GetSize(float *size) = 0;
    virtual HRESULT SetDepth(float depth) = 0;
    virtual HRESULT GetDepth(float *depth) = 0;
    virtual HRESULT SetSoften(float soften) = 0;
    virtual HRESULT GetSoften(float *soften) = 0;
    virtual HRESULT SetHighlightColor(COLORREF colour) = 0;
    virtual HRESULT GetHighlightColor(COLORREF *colour) = 0;
    virtual HRESULT SetShadowColor(COLORREF colour) = 0;
    virtual HRESULT GetShadowColor(COLORREF *colour) = 0;
};
