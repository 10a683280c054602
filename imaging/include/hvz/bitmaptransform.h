#pragma once
// IBitmapTransform: mirrors, sharpening and crops of a picture. IBitmapRotator (IID_IBitmapRotateFill): turns
// with a chosen colour for the uncovered corners. Each call changes the pixels as IBitmap's calls do
// (new identity, kept file bytes dropped, resolution and colour profile kept); an empty picture gives
// E_UNEXPECTED.
#include "imaging/include/hvz/identifiers.h"
#include "platform/graphics/rect.h"
#include "platform/com/unknown.h"

struct IBitmap;

struct IBitmapTransform : IUnknown {
    static const IID &iid() { return IID_IBitmapTransform; }

    // Mirrors top-bottom; the mask alike.
    virtual HRESULT FlipY() = 0;
    // Mirrors left-right; the mask alike.
    virtual HRESULT FlipX() = 0;
    // Unsharp mask, per channel: blur = the picture blurred by a kernel x kernel Gaussian (sigma
    // 0.3((kernel - 1)/2 - 1) + 0.8, edges mirrored without repeating the edge pixel), and each value
    // becomes clamp(c + floor((c - blur) * strength / 100)) in integer arithmetic (weights in 1/65536).
    // The mask is not touched; a grey picture stays grey. A kernel other than 3, 5 or 7 gives
    // E_INVALIDARG; strength 0 changes nothing (identity included).
    virtual HRESULT Sharpen(USHORT kernel, USHORT strength) = 0;
    // A new picture of the part rect (right and bottom edges outside), which may reach beyond the
    // picture: what lies outside takes fill (a COLORREF) and is opaque. The mask, the resolution and the
    // colour profile come along; the identity is derived from this picture's. The picture itself does
    // not change. An empty rect or a fill that is not a colour gives E_INVALIDARG, a rect above the
    // picture limit E_OUTOFMEMORY, an empty picture E_UNEXPECTED.
    virtual HRESULT Crop(const CRect *rect, LONG fill, IBitmap **cropped) = 0;
};

struct IBitmapRotator : IUnknown {
    static const IID &iid() { return IID_IBitmapRotateFill; }

    // As IBitmap::Rotate, but the uncovered corners of a free turn take fill (a COLORREF, 0x00BBGGRR)
    // and are transparent (255) in the mask when there is one. reserved must be 0 (E_INVALIDARG).
    virtual HRESULT RotateFill(double t, LONG reserved, LONG fill) = 0;
};
