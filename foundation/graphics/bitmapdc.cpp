/*
 * Keeps a memory context and the 24-bit DIB section selected into it as one unit. Create builds
 * both and fills the bitmap, and Release takes them apart, also on destruction and before each new
 * Create.
 */
#include "foundation/graphics/bitmapdc.h"

#include <cmath>

namespace {

// Pixels per metre of a resolution in dots per inch, to the nearest integer.
LONG pixelsPerMetre(int dpi)
{
    // An inch is 0.0254 metres, so 96 dpi gives 3779.53, stored as 3780.
    return LONG(std::lround(dpi * 10000.0 / 254.0));
}

} // namespace

CBitmapDC::~CBitmapDC()
{
    Release();
}

bool CBitmapDC::Create(CDC *reference, int xDpi, int yDpi, int width, int height)
{
    Release();
    if (!CreateCompatibleDC(reference))
        return false;
    m_header = BITMAPINFOHEADER();
    m_header.biSize = sizeof(BITMAPINFOHEADER);
    m_header.biWidth = width;
    m_header.biHeight = height;
    m_header.biPlanes = 1;
    m_header.biBitCount = 24;
    m_header.biCompression = BI_RGB;
    m_header.biXPelsPerMeter = pixelsPerMetre(xDpi);
    m_header.biYPelsPerMeter = pixelsPerMetre(yDpi);
    if (!m_bitmap.CreateDIBSection(m_header)) {
        DeleteDC();
        return false;
    }
    m_oldBitmap = SelectObject(&m_bitmap);
    // The background is read only here, so a derived class has to set it before calling Create.
    if (m_background == White)
        PatBlt(0, 0, width, height, WHITENESS);
    else if (m_background != NoFill)
        FillSolidRect(0, 0, width, height, m_background);
    m_xDpi = xDpi;
    m_yDpi = yDpi;
    return true;
}

bool CBitmapDC::CreateForScreen(int xDpi, int yDpi, int width, int height)
{
    return Create(nullptr, xDpi, yDpi, width, height);
}

void CBitmapDC::Release(CBitmap *target)
{
    if (m_hDC) {
        // Selecting the old bitmap back frees ours from the context, so that it can be handed on
        // or deleted afterwards.
        SelectObject(m_oldBitmap);
        DeleteDC();
    }
    m_oldBitmap = nullptr;
    if (target)
        target->Attach(m_bitmap.Detach());
    else
        m_bitmap.DeleteObject();
}
