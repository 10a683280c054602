#pragma once
// IBitmapAdjust: what a picture's file recorded about transparency when it was loaded. The record
// stays as loaded while the mask plane (IBitmap::SetMask and the others) changes.
#include "imaging/include/hvz/bitmap.h"

// Kinds of recorded transparency.
constexpr LONG BITMAP_TRANSPARENCY_NONE = 0;
constexpr LONG BITMAP_TRANSPARENCY_KEY_COLOUR = 2; // one colour is transparent (GIF, PNG tRNS)
constexpr LONG BITMAP_TRANSPARENCY_ALPHA = 3;      // an alpha channel

struct IBitmapAdjust : IUnknown {
    static const IID &iid() { return IID_IBitmapAdjust; }

    virtual HRESULT GetTransparencyKind(LONG *kind) = 0;
    // The transparent COLORREF of a key-colour file; -1 for any other kind.
    virtual HRESULT GetTransparencyColour(LONG *colour) = 0;
    // A new grey picture of the recorded mask (0 opaque, 255 transparent); null when none was recorded.
    virtual HRESULT GetTransparencyMask(IBitmap **mask) = 0;
};
