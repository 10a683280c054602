/*
 * Draws an item into a new white 24-bit bitmap, and cuts out of a picture the part that a
 * placement shows. RenderPageToDevice only works out the pixel size and hands on to
 * RenderItemToBitmap, which makes the bitmap, borrows its device context, whitens it, places the
 * item with FitItemInto and draws it with DrawItemOnto. The borrowed context has to go back to the
 * bitmap before the bitmap is returned or an error leaves. CropBitmapByPlacement stands apart: it
 * works out a rectangle and leaves the pixels to the component's Crop.
 */
#include "render/devices/renderbitmap.h"

#include "foundation/graphics/bitmapobject.h"
#include "foundation/graphics/fitsize.h"
#include "imaging/include/hvz/bitmaptransform.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/identifiers.h"
#include "platform/com/comerror.h"
#include "platform/graphics/dc.h"
#include "render/colour/icm.h"
#include "render/devices/renderdevice.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr LONG kBitsPerPixel = 24;

// The size fitted into the maximum keeping its proportions: the scale in single precision and
// the sides rounded half up, as FitSizeInside fits whole sizes. The real size is fitted, not its
// whole units, so that a page under one unit or with a fraction keeps its proportions.
bool hasArea(const PageSize &size)
{
    return size.width > 0 && size.height > 0;
}

// A size of 210 x 297 fitted into 100 x 100 has the ratios 0.476 and 0.337; the smaller keeps both
// sides inside and gives 71 x 100. A size without area takes the whole maximum, which also keeps
// zero out of the divisions.
QSize fittedSize(const PageSize &size, int maxWidth, int maxHeight)
{
    if (!hasArea(size))
        return QSize(maxWidth, maxHeight);
    const float k = std::min(float(maxWidth) / float(size.width), float(maxHeight) / float(size.height));
    return QSize(int(double(float(size.width) * k) + 0.5), int(double(float(size.height) * k) + 0.5));
}

void fillWhite(HDC hdc, LONG width, LONG height)
{
    CDC dc;
    dc.Attach(hdc);
    dc.PatBlt(0, 0, width, height, WHITENESS);
    // Lets go of the context, which the caller still has to give back to the bitmap with
    // ReleaseDC.
    dc.Detach();
}

} // namespace

ComPtr<IBitmap> RenderPageToDevice(CTheDocument *document, IImage *item, int maxWidth, int maxHeight)
{
    QSize fitted(maxWidth, maxHeight);
    if (item) {
        PageSize size;
        ComCheck(item->GetSize(&size));
        fitted = fittedSize(size, maxWidth, maxHeight);
    }
    return RenderItemToBitmap(document, item, fitted.width(), fitted.height());
}

ComPtr<IBitmap> RenderItemToBitmap(CTheDocument *document, IImage *item, int width, int height)
{
    ComPtr<IBitmap> bitmap;
    try {
        bitmap = CreateBitmapObject();
    } catch (const _com_error &) {
        return nullptr; // no bitmap object can be made: the null answer of the contract
    }
    if (!bitmap)
        return nullptr;

    PageSize size;
    if (item)
        ComCheck(item->GetSize(&size));
    ComCheck(bitmap->Initialize(0));
    ComCheck(bitmap->Create(width, height, kBitsPerPixel, 0));
    HDC hdc = nullptr;
    if (FAILED(bitmap->GetDC(&hdc)) || !hdc)
        return bitmap;
    // The fill and the fit go by the size the bitmap reports, not by the one asked for. The
    // getters' results are not checked, so both start at a defined 0.
    LONG drawnWidth = 0, drawnHeight = 0;
    bitmap->GetWidth(&drawnWidth);
    bitmap->GetHeight(&drawnHeight);
    fillWhite(hdc, drawnWidth, drawnHeight);
    // An item without area draws nothing (its mapping would have no scale).
    if (!item || !hasArea(size)) {
        ComCheck(bitmap->ReleaseDC(hdc));
        return bitmap;
    }
    // From here on an error would leave with the context still borrowed, so the catch gives it
    // back and raises the same error again.
    try {
        const RECT rect{0, 0, drawnWidth, drawnHeight};
        const RECT placed = FitItemInto(size, rect);
        ImageSourceSpace imageSpace(document);
        sRgbSourceSpace srgbSpace;
        // Both spaces are made in either case; the document only decides which of them the draw
        // uses.
        IcmSourceSpace &space = document ? static_cast<IcmSourceSpace &>(imageSpace) : srgbSpace;
        HRESULT hr;
        {
            // The inner braces end the device's life before the context it draws on is released,
            // and the draw's result is checked only after that.
            sRgbDevice srgbDevice(hdc);
            hr = DrawItemOnto(srgbDevice, space, item, size, rect, placed);
        }
        ComCheck(hr);
    } catch (...) {
        // This result is left unchecked so that the error already under way is the one the caller
        // sees.
        bitmap->ReleaseDC(hdc);
        throw;
    }
    ComCheck(bitmap->ReleaseDC(hdc));
    return bitmap;
}

namespace {

// Frames are held by their centre, so an item whose corner is at 0, 0 has its centre at half its
// width and height.
hvzImage::THvzFrame itemFrame(const PageSize &size)
{
    return {size.units, size.width * 0.5, size.height * 0.5, size.width, size.height, size.rotation};
}

} // namespace

// A 200 x 100 size turned by 0.25 is bounded by a 100 x 200 frame; in a 400 x 400 rectangle at 0,
// 0 that becomes 200 x 400, from x = 100 to x = 300.
RECT FitItemInto(const PageSize &size, const RECT &rect)
{
    const hvzImage::THvzFrame bounds = hvzImage::FrameBoundingFrame(itemFrame(size));
    const hvzImage::THvzFrame device{0,
                                     (rect.left + rect.right) * 0.5,
                                     (rect.top + rect.bottom) * 0.5,
                                     double(rect.right - rect.left),
                                     double(rect.bottom - rect.top),
                                     0};
    return hvzImage::FrameToRect(
        hvzImage::FrameBoundingFrame(hvzImage::FrameFitSize(device, {bounds.units, bounds.w, bounds.h, 0})));
}

HRESULT DrawItemOnto(RenderDevice &device, IcmSourceSpace &space, IImage *item, const PageSize &size, const RECT &area,
                     const RECT &placed)
{
    const hvzImage::THvzFrame source = itemFrame(size);
    DrawingRecord record;
    record.context.deviceRect = area;
    record.context.frame = hvzImage::THvzFrame{0,
                                               (area.left + area.right) * 0.5,
                                               (area.top + area.bottom) * 0.5,
                                               double(area.right - area.left),
                                               double(area.bottom - area.top),
                                               0};
    // Maps the same bounding frame that FitItemInto measures, so a rectangle from there receives a
    // turned item without distortion. The item's own frame, turn included, goes to the draw
    // separately as the source.
    hvzImage::SetFrameMapping(record.context.mapping, hvzImage::FrameBoundingFrame(source), placed);
    record.rect = area;
    hvzImage::THvzRegion region;
    // Kind 1 is a region of a single frame, here the whole item, so no part of it is left out.
    region.kind = 1;
    region.frame = source;
    return device.DrawImageRect(space, item, &record, &source, &region, 0);
}

// Works backwards: it lays the zoomed picture over the picture's own w x h window, then asks which
// picture pixels fall in that window. For 1000 x 500 at zoom 2 without offsets, r is -500, -250 to
// 1500, 750, and the crop is 500 x 250 at 250, 125, the middle half. At zoom 0.5 the crop runs
// from x = -500 to 1500, beyond the picture.
ComPtr<IBitmap> CropBitmapByPlacement(IBitmap *picture, const PicturePlacement &placement, LONG fill)
{
    if (placement.offsetX == 0 && placement.offsetY == 0 && placement.zoom == 1.0 && !placement.trimOn)
        return ComPtr<IBitmap>(picture);
    LONG w = 0, h = 0;
    picture->GetWidth(&w);
    picture->GetHeight(&h);
    if (w == 0 || h == 0)
        return nullptr;
    // The zoomed rectangle: moved by the offsets, then grown (zoom above 1) or shrunk about its centre.
    const int moveX = int(w * placement.offsetX), moveY = int(h * placement.offsetY);
    CRect r(moveX, moveY, w + moveX, h + moveY);
    // Negative for a zoom above 1. As left minus right is negative too, dx then comes out positive
    // and the rectangle grows; a zoom below 1 turns the sign and shrinks it.
    const double shrink = (1 - placement.zoom) * 0.5;
    const int dx = int((r.left - r.right) * shrink);
    const int dy = int((r.top - r.bottom) * shrink);
    r.left -= dx;
    r.right += dx;
    r.top -= dy;
    r.bottom += dy;
    const int64_t rw = r.Width(), rh = r.Height();
    // Both sides are divisors below, so a rectangle shrunk to nothing has to stop here.
    if (rw == 0 || rh == 0)
        return nullptr;
    // The part of the picture that rectangle shows, in 64 bits as w times a side may pass 2^31.
    const int64_t x0 = -(int64_t(w) * r.left / rw), x1 = int64_t(w) * (w - r.left) / rw;
    const int64_t y0 = -(int64_t(h) * r.top / rh), y1 = int64_t(h) * (h - r.top) / rh;
    QRect crop(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
    if (placement.trimOn) {
        // The trim is turned to lie as the picture does: 60 x 90 is used as 90 x 60 for a picture
        // wider than high. A square picture takes the upright form. Fractions of the trim sides
        // are cut off.
        const int longer = int(std::max(placement.trimX, placement.trimY));
        const int shorter = int(std::min(placement.trimX, placement.trimY));
        crop = w > h ? FitSizeInside(crop, longer, shorter) : FitSizeInside(crop, shorter, longer);
    }
    if (crop.width() <= 0 || crop.height() <= 0)
        return nullptr;
    ComPtr<IBitmapTransform> transform;
    if (FAILED(ComPtr<IBitmap>(picture).query(transform)) || !transform)
        return nullptr;
    const CRect rect(crop.left(), crop.top(), crop.left() + crop.width(), crop.top() + crop.height());
    ComPtr<IBitmap> cropped;
    // A picture without IBitmapTransform gave null above, but a Crop that fails raises its COM
    // error.
    ComCheck(transform->Crop(&rect, fill, cropped.put()));
    return cropped;
}
