/*
 * The object itself is attached to the memory context when there is one, otherwise to the target,
 * so callers draw the same way in both cases. The target's handle is only borrowed, and m_memDC
 * being empty is what marks the unbuffered case.
 */
#include "foundation/graphics/memdc.h"

CMemDC::CMemDC(CDC *target, const CRect &rect, bool copyTarget)
    : CMemDC(target ? target->GetSafeHdc() : nullptr, rect, copyTarget)
{
}

CMemDC::CMemDC(HDC target, const CRect &rect, bool copyTarget)
{
    m_target.Attach(target);
    if (m_memDC.CreateCompatibleDC(&m_target)) {
        if (m_bitmap.CreateCompatibleBitmap(&m_target, rect.Width(), rect.Height())) {
            m_oldBitmap = m_memDC.SelectObject(&m_bitmap);
            // The buffer's first pixel is the target's device pixel (left, top).
            CPoint origin = m_target.GetWindowOrg();
            // With a target origin of (0, 0) and a rectangle at (50, 20), logical point (50, 20)
            // lands on buffer pixel (0, 0).
            m_memDC.SetWindowOrg(rect.left + origin.x, rect.top + origin.y);
            m_rect = rect;
        } else {
            m_memDC.DeleteDC();
        }
    }
    if (!Attach(m_memDC.GetSafeHdc()))
        Attach(target);
    if (copyTarget && m_memDC.GetSafeHdc()) {
        // The buffer's origin is the rectangle's corner in logical coordinates, so it serves for
        // both contexts.
        CPoint origin = m_memDC.GetWindowOrg();
        m_memDC.BitBlt(origin.x, origin.y, m_rect.Width(), m_rect.Height(), &m_target, origin.x, origin.y, SRCCOPY);
    }
}

CMemDC::~CMemDC()
{
    // This object shares its handle with m_memDC or the caller, so it lets go before the base
    // destructor runs.
    Detach();
    if (m_memDC.GetSafeHdc()) {
        m_memDC.SetWindowOrg(0, 0);
        m_memDC.SelectObject(m_oldBitmap);
        m_bitmap.DeleteObject();
        m_memDC.DeleteDC();
    }
    m_target.Detach();
}

bool CMemDC::Flush()
{
    if (!m_memDC.GetSafeHdc())
        return true;
    CPoint origin = m_memDC.GetWindowOrg();
    return m_target.BitBlt(origin.x, origin.y, m_rect.Width(), m_rect.Height(), &m_memDC, origin.x, origin.y, SRCCOPY);
}
