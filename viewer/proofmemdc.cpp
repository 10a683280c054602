/*
 * Prepares a bitmap for the update rectangle, lets the caller draw into it and copies it to the
 * target on destruction, so the target must outlive this object.
 */
#include "viewer/proofmemdc.h"

CProofMemDC::CProofMemDC(CDC &target, const CRect &update) : m_target(target), m_update(update)
{
    if (update.IsRectEmpty() || !CreateCompatibleDC(&target) ||
        !m_bitmap.CreateCompatibleBitmap(&target, update.Width(), update.Height()))
        return;
    m_replaced = SelectObject(&m_bitmap);
    const CPoint origin = target.GetWindowOrg();
    // With a target origin of (0, 0) and an update starting at (30, 40), logical point (30, 40)
    // lands on the bitmap's first pixel.
    SetWindowOrg(update.left + origin.x, update.top + origin.y);
    m_offscreen = true;
}

CProofMemDC::~CProofMemDC()
{
    if (!m_offscreen)
        return;
    const CPoint origin = GetWindowOrg();
    m_target.BitBlt(m_update.left, m_update.top, m_update.Width(), m_update.Height(), this, origin.x, origin.y,
                    SRCCOPY);
    // Deselects m_bitmap before it is destroyed, which happens right after this body.
    SelectObject(m_replaced);
}

QImage CProofMemDC::Pixels() const
{
    return m_offscreen ? m_bitmap.GetImage().copy() : QImage();
}
