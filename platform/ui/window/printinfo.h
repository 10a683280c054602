#pragma once
// CPrintInfo: what a window's print operations share with whoever drives the printing (the
// framework's print protocol): the page being printed, the page count the window finds, and the
// rectangle a part of the page is drawn into.
#include "platform/graphics/rect.h"
#include "platform/types.h"

struct CPrintInfo {
    UINT m_nCurPage = 1;
    CRect m_rectDraw;

    void SetMaxPage(UINT page) { m_nMaxPage = page; }
    UINT GetMaxPage() const { return m_nMaxPage; }

private:
    UINT m_nMaxPage = 0xFFFF;
};
