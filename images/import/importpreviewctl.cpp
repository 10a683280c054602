#include "images/import/importpreviewctl.h"

#include "foundation/fitsize.h"
#include "foundation/memdc.h"
#include "render/icm.h"
#include "render/renderdevice.h"

namespace {

constexpr int kMarginParts = 15; // each side moves in by the size divided by this

} // namespace

void ImportPreviewCtl::SetPicture(CTheDocument *document, IBitmap *picture)
{
    m_document = document;
    m_picture = picture;
    RedrawCtl();
}

void ImportPreviewCtl::DrawCtl(CDC *dc, const CRect &client, const CRect &)
{
    CMemDC mem(dc, client);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    mem.FillSolidRect(client, face);
    mem.Draw3dRect(client, light, shadow);
    LONG w = 0;
    LONG h = 0;
    if (m_picture && m_document && SUCCEEDED(m_picture->GetWidth(&w)) && SUCCEEDED(m_picture->GetHeight(&h)) && w > 0 &&
        h > 0) {
        const int dx = client.Width() / kMarginParts;
        const int dy = client.Height() / kMarginParts;
        const CRect inner(client.left + dx, client.top + dy, client.right - dx, client.bottom - dy);
        const QRect fitted = FitSizeInside(inner.toQRect(), int(w), int(h));
        const CRect target(fitted.left(), fitted.top(), fitted.left() + fitted.width(), fitted.top() + fitted.height());
        DocSourceSpace space(*m_document);
        DisplayDevice device(mem.GetSafeHdc());
        device.DrawImage(space, m_picture.get(), &target, nullptr, SRCCOPY);
        mem.Draw3dRect(CRect(target.left - 1, target.top - 1, target.right + 1, target.bottom + 1), shadow, light);
    }
    mem.Flush();
}
