/*
 * Mirrors and turns a picture in place, applies its look-up table and sharpening, and makes
 * reduced copies for previews. Whether the picture offers IBitmapTransform picks the route: its
 * own flips before the turn, or raster passes through CBmpProcFlip combined with Rotate. A failed
 * mirror or turn returns false at once, while errors from the table, the sharpener or the copying
 * raise a COM error, so a caller has two kinds of failure to handle.
 */
#include "model/images/applyadjustments.h"

#include "foundation/graphics/bitmapobject.h"
#include "imaging/include/hvz/bitmaptransform.h"
#include "model/images/bmpprocflip.h"
#include "platform/com/comerror.h"

#include <cmath>

namespace {

// The fraction of a turn of a quarter-turn count; 0 for a value that turns nothing.
double turnOf(LONG orientation)
{
    switch (orientation) {
    case 1:
        return 0.25;
    case 2:
        return 0.5;
    case 3:
        return 0.75;
    default:
        return 0;
    }
}

bool turn(IBitmap *picture, LONG orientation)
{
    const double t = turnOf(orientation);
    // A count that turns nothing succeeds without calling Rotate.
    return t == 0 || SUCCEEDED(picture->Rotate(t));
}

constexpr double kThumbnailBytes = 65536;
constexpr double kThumbnailBytesPerPixel = 3;
constexpr LONG kColourBits = 24;

} // namespace

bool MirrorBitmap(IBitmap *picture)
{
    const ComPtr<CBmpProcFlip> flip(new CBmpProcFlip);
    return SUCCEEDED(picture->Process(flip.get(), 1));
}

bool ApplyImageAdjustments(IBitmap *picture, const ImageAdjustments &adjustments)
{
    const ComPtr<IBitmap> held(picture);
    ComPtr<IBitmapTransform> transform;
    const HRESULT asked = held.query(transform);
    if (FAILED(asked) && asked != E_NOINTERFACE)
        RaiseComError(asked);

    if (!transform) {
        const LONG orientation = adjustments.Orientation;
        bool verticalPending = adjustments.FlipVertical != 0;
        // A top-bottom mirror before a quarter turn is a left-right mirror of the turned picture.
        if (verticalPending && (orientation == 1 || orientation == 3)) {
            if (!MirrorBitmap(picture))
                return false;
            verticalPending = false;
        }
        if (!turn(picture, orientation))
            return false;
        if (adjustments.FlipHorizontal && !MirrorBitmap(picture))
            return false;
        // The top-bottom mirror is built from turns and a left-right mirror: A above B becomes a
        // row, the row is reversed, and the last three quarters complete the full turn with B
        // above A.
        if (verticalPending &&
            (FAILED(picture->Rotate(0.25)) || !MirrorBitmap(picture) || FAILED(picture->Rotate(0.75))))
            return false;
    } else {
        if (adjustments.FlipVertical && FAILED(transform->FlipY()))
            return false;
        if (adjustments.FlipHorizontal && FAILED(transform->FlipX()))
            return false;
        if (!turn(picture, adjustments.Orientation))
            return false;
    }
    adjustments.Lut.ApplyTo(picture);
    if (adjustments.Sharpen.On && transform)
        ComCheck(transform->Sharpen(USHORT(adjustments.Sharpen.Kernel), USHORT(adjustments.Sharpen.Strength)));
    return true;
}

ComPtr<IBitmap> MakeImportThumbnail(IBitmap *source, bool resizeDraftOnly)
{
    ComPtr<IBitmap> copy = CreateBitmapObject();
    if (!copy)
        return nullptr;
    ComCheck(copy->Initialize(0));
    ComCheck(copy->CopyFrom(source));
    LONG w = 0;
    LONG h = 0;
    ComCheck(copy->GetWidth(&w));
    ComCheck(copy->GetHeight(&h));
    if (w <= 0 || h <= 0)
        return copy;
    // For 3000 by 2000 the factor is about 0.0603, giving 181 by 120, or 65160 bytes. The product
    // is formed in double because it could overflow a LONG.
    const double x = std::sqrt(kThumbnailBytes / (double(w) * double(h) * kThumbnailBytesPerPixel));
    const LONG tw = LONG(double(w) * x);
    const LONG th = LONG(double(h) * x);
    // A 100 by 100 source gets a factor above 1 and stays at full size.
    if (tw < w && th < h)
        ComCheck(resizeDraftOnly ? copy->Resize(tw, th, kColourBits) : copy->Resample(tw, th, kColourBits));
    return copy;
}
