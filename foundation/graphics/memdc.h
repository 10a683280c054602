#pragma once
// CMemDC: the double buffer of one paint operation. Drawing meant for a rectangle of a target context
// goes into a memory bitmap of the rectangle's size, and Flush copies it to the target in one step.
// When no buffer can be made, drawing goes straight to the target.
#include "platform/graphics/dc.h"

class CMemDC : public CDC {
public:
    // `rect` is the part of the target's client area (its device pixels) that the buffer covers;
    // drawing in the buffer uses the target's logical coordinates. With `copyTarget` the buffer starts
    // with the target's pixels.
    CMemDC(HDC target, const CRect &rect, bool copyTarget = false);
    CMemDC(CDC *target, const CRect &rect, bool copyTarget = false);
    // Does not copy the buffer to the target: call Flush for that.
    ~CMemDC() override;

    // Copies the buffer to the target; true when drawing went straight to the target.
    bool Flush();

private:
    CDC m_target;
    CDC m_memDC;
    CBitmap m_bitmap;
    CBitmap *m_oldBitmap = nullptr;
    CRect m_rect;
};
