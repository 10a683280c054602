#pragma once
// CProofMemDC: the off-screen context of one paint of the picture view. It covers the update
// rectangle with a bitmap of the target's pixel format, its window origin set so that drawing uses
// the target's logical coordinates, and copies the result to the target when it ends. When it
// cannot be made, drawing goes straight to the target. (A palette target would take a 16-bit section
// and a halftone palette; no Qt screen is a palette device, so there is none here.)
#include "platform/graphics/dc.h"

#include <QImage>

class CProofMemDC : public CDC {
public:
    CProofMemDC(CDC &target, const CRect &update);
    // Copies the drawn pixels to the target over the update rectangle (nothing when drawing went
    // straight to the target).
    ~CProofMemDC() override;
    CProofMemDC(const CProofMemDC &) = delete;
    CProofMemDC &operator=(const CProofMemDC &) = delete;

    // The context to draw into: this one, or the target when the off-screen one could not be made.
    CDC &Drawing() { return m_offscreen ? *this : m_target; }
    bool IsOffscreen() const { return m_offscreen; }
    // A copy of what has been drawn so far, the update rectangle's size; null when not off-screen.
    QImage Pixels() const;

private:
    CDC &m_target;
    CRect m_update;
    CBitmap m_bitmap;
    CBitmap *m_replaced = nullptr;
    bool m_offscreen = false;
};
