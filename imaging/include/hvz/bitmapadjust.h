#pragma once
// IBitmapAdjust (also known as IBitmapSaturation, whose only method is the first here): the saturation
// of a picture's colours, and what its file recorded about transparency when it was loaded. The
// record stays as loaded while the mask plane (IBitmap::SetMask and the others) changes.
#include "imaging/include/hvz/bitmap.h"

// Kinds of recorded transparency.
constexpr LONG BITMAP_TRANSPARENCY_NONE = 0;
constexpr LONG BITMAP_TRANSPARENCY_KEY_COLOUR = 2; // one colour is transparent (GIF, PNG tRNS)
constexpr LONG BITMAP_TRANSPARENCY_ALPHA = 3;      // an alpha channel

struct IBitmapAdjust : IUnknown {
    static const IID &iid() { return IID_IBitmapAdjust; }

    // Scales every pixel's distance from its luma Y = (77R + 150G + 29B + 128) >> 8 by 1 + factor:
    // c' = clamp(Y + (((c - Y) * m + 128) >> 8)) with m = round(256 (1 + factor)). -1 makes the picture
    // grey, 0 changes nothing (identity included); a grey picture stays as it is. A factor outside
    // [-1, 4] (or not a number) gives E_INVALIDARG; an empty picture E_UNEXPECTED. As a pixel change of
    // IBitmap: new identity, kept file bytes dropped, mask and resolution kept.
    virtual HRESULT SetSaturation(float factor) = 0;

    virtual HRESULT GetTransparencyKind(LONG *kind) = 0;
    // The transparent COLORREF of a key-colour file; -1 for any other kind.
    virtual HRESULT GetTransparencyColour(LONG *colour) = 0;
    // A new grey picture of the recorded mask (0 opaque, 255 transparent); null when none was recorded.
    virtual HRESULT GetTransparencyMask(IBitmap **mask) = 0;
};
