/*
 * Draws the group windows' picture cells. The thumbnail goes through three nested rectangles: the
 * guide's shape fitted inside the target, the whole picture covering that shape, and the cover
 * moved and scaled by the image's crop.
 */
#include "groups/images/groupthumbnail.h"

#include "document/document.h"
#include "foundation/graphics/fitsize.h"
#include "platform/graphics/dc.h"
#include "render/devices/renderdevice.h"

#include <cmath>

namespace {

// The picture size class the thumbnails use.
constexpr int kThumbnailSize = 4;
constexpr COLORREF kFrameDark = 0x404040;
constexpr COLORREF kFrameLight = 0xFFFFFF;
constexpr COLORREF kCellGrey = 0xC0C0C0;

CRect fromQRect(const QRect &r)
{
    // QRect::right() is left + width - 1, while CRect wants the edge past the last pixel, so the
    // width is added instead.
    return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

} // namespace

void DrawRaisedCell(CDC &dc, const CRect &cell)
{
    dc.FillSolidRect(cell, kCellGrey);
    dc.Draw3dRect(cell, kFrameLight, kFrameDark);
}

void DrawCroppedThumbnail(CDC &dc, CTheDocument &document, const CString &imageId, const CRect &target)
{
    const IBitmapPtr picture = document.GetImagePicture(imageId, kThumbnailSize);
    if (!picture)
        return;
    LONG w = 0, h = 0;
    picture->GetWidth(&w);
    picture->GetHeight(&h);
    const GuideSize guide = document.GetAspectRatios(-1).GuideForSize({w, h}, true);
    const QRect frame = FitSizeInside(target.toQRect(), int(guide.cx), int(guide.cy));
    const QRect cover = FitSizeOutside(frame, int(w), int(h));

    const CImageCropScale crop = document.GetImageCropScale(imageId, CString());
    // With a cover from 0 to 200, scale 1.5 and crop.x 0.1, the width is 300 and the centre 120,
    // so the picture runs from -30 to 270.
    const double width = cover.width() * crop.scale, height = cover.height() * crop.scale;
    const double centreX = cover.left() + cover.width() * (0.5 + crop.x);
    const double centreY = cover.top() + cover.height() * (0.5 + crop.y);
    const CRect placed(int(std::lround(centreX - width / 2)), int(std::lround(centreY - height / 2)),
                       int(std::lround(centreX + width / 2)), int(std::lround(centreY + height / 2)));

    const CRect clip = fromQRect(frame);
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(clip);
    {
        DisplayDevice device(dc.GetSafeHdc());
        DocSourceSpace source(document);
        const CRect whole(0, 0, int(w), int(h));
        device.DrawImage(source, picture.get(), &placed, &whole, SRCCOPY);
    }
    // The clip must go before the frame is drawn, as the frame lies one pixel outside it.
    dc.RestoreDC(saved);
    dc.Draw3dRect(CRect(clip.left - 1, clip.top - 1, clip.right + 1, clip.bottom + 1), kFrameDark, kFrameLight);
}
