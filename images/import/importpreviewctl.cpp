#include "images/import/importpreviewctl.h"

#include "foundation/graphics/fitsize.h"
#include "platform/graphics/dc.h"
#include "render/colour/icm.h"
#include "render/devices/renderdevice.h"

namespace {

constexpr int kMarginParts = 15; // each side moves in by the size divided by this

// Where a picture of width x height is drawn in the client rectangle: inside the margin, centred.
QRect pictureRect(const CRect &client, int width, int height)
{
    const int dx = client.Width() / kMarginParts;
    const int dy = client.Height() / kMarginParts;
    const CRect inner(client.left + dx, client.top + dy, client.right - dx, client.bottom - dy);
    return FitSizeInside(inner.toQRect(), width, height);
}

} // namespace

QSize ImportPreviewCtl::ShownSize(int width, int height) const
{
    return pictureRect(GetClientRect(), width, height).size();
}

void ImportPreviewCtl::SetPicture(CTheDocument *document, IBitmap *picture)
{
    m_document = document;
    m_picture = picture;
    RedrawCtl();
}

void ImportPreviewCtl::DrawCtl(CDC *dc, const CRect &client, const CRect &)
{
    // Straight on the paint's context, which Qt already buffers: a display device takes only a
    // display context, and a memory context is not one.
    CDC &paint = *dc;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    paint.FillSolidRect(client, face);
    paint.Draw3dRect(client, light, shadow);
    LONG w = 0;
    LONG h = 0;
    if (m_picture && m_document && SUCCEEDED(m_picture->GetWidth(&w)) && SUCCEEDED(m_picture->GetHeight(&h)) && w > 0 &&
        h > 0) {
        const QRect fitted = pictureRect(client, int(w), int(h));
        const CRect target(fitted.left(), fitted.top(), fitted.left() + fitted.width(), fitted.top() + fitted.height());
        DocSourceSpace space(*m_document);
        DisplayDevice device(paint.GetSafeHdc());
        const CRect whole(0, 0, w, h);
        device.DrawImage(space, m_picture.get(), &target, &whole, SRCCOPY);
        paint.Draw3dRect(CRect(target.left - 1, target.top - 1, target.right + 1, target.bottom + 1), shadow, light);
    }
}
