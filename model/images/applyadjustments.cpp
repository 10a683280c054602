#include "model/images/applyadjustments.h"

#include "imaging/include/hvz/bitmapprocess.h"
#include "imaging/include/hvz/bitmaptransform.h"
#include "platform/comerror.h"

#include <algorithm>

namespace {

// Reverses the order of the 3-byte pixels of every line it is given.
class FlipProcessor : public ComObject<IBitmapProcess, IBitmapProcessRaster> {
public:
    HRESULT GetName(BSTR *name) override
    {
        *name = SysAllocString(u"Flip");
        return S_OK;
    }
    HRESULT GetProperty(SHORT id, VARIANT *value) override
    {
        value->vt = VT_EMPTY;
        if (id == 0) {
            value->vt = VT_I2;
            value->iVal = 1; // the lines are written back
        }
        return S_OK;
    }
    HRESULT Reserved1() override { return S_OK; }
    HRESULT Reserved2() override { return S_OK; }
    HRESULT GetRasterFlags(LONG *flags) override
    {
        *flags = 0;
        return S_OK;
    }
    HRESULT GetChannels(RasterChannels *channels) override
    {
        *channels = RasterChannels{2, 1, 0};
        return S_OK;
    }
    HRESULT GetRasterOptions(LONG *options) override
    {
        *options = 0;
        return S_OK;
    }
    HRESULT ProcessRaster(LONG, BYTE *line) override
    {
        const int count = line[0] | (line[1] << 8);
        BYTE *pixels = line + 2;
        for (int left = 0, right = count / 3 - 1; left < right; ++left, --right)
            std::swap_ranges(pixels + 3 * left, pixels + 3 * left + 3, pixels + 3 * right);
        return S_OK;
    }
};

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
    return t == 0 || SUCCEEDED(picture->Rotate(t));
}

} // namespace

bool MirrorBitmap(IBitmap *picture)
{
    const ComPtr<FlipProcessor> flip(new FlipProcessor);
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
