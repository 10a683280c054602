#pragma once
// IBitmapTransform: mirrors and sharpening of a picture. IBitmapRotator (IID_IBitmapRotateFill): turns
// with a chosen colour for the uncovered corners. Each call changes the pixels as IBitmap's calls do
// (new identity, kept file bytes dropped, resolution and colour profile kept); an empty picture gives
// E_UNEXPECTED.
#include "imaging/include/hvz/identifiers.h"
#include "platform/unknown.h"

struct IBitmapTransform : IUnknown {
    static const IID &iid() { return IID_IBitmapTransform; }

    // Mirrors left-right; the mask alike.
    virtual HRESULT FlipX() = 0;
    // Mirrors top-bottom; the mask alike.
    virtual HRESULT FlipY() = 0;
};

struct IBitmapRotator : IUnknown {
    static const IID &iid() { return IID_IBitmapRotateFill; }

    // As IBitmap::Rotate, but the uncovered corners of a free turn take fill (a COLORREF, 0x00BBGGRR)
    // and are transparent (255) in the mask when there is one. reserved must be 0 (E_INVALIDARG).
    virtual HRESULT RotateFill(double t, LONG reserved, LONG fill) = 0;
};
