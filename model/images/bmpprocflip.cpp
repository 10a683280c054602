/*
 * Answers the image component's queries with fixed values and mirrors a line by swapping whole
 * pixels from both ends inward. The queries refuse a null out-pointer with E_POINTER, and nothing
 * is remembered from one line to the next.
 */
#include "model/images/bmpprocflip.h"

#include "platform/com/bstr.h"

#include <algorithm>

namespace {

constexpr SHORT kPropertyWritesBack = 0;
constexpr SHORT kPropertyOne = 1;
constexpr SHORT kWritesBack = 1;
constexpr SHORT kPropertyOneAnswer = 5;
constexpr int kPixelBytes = 3;

} // namespace

HRESULT CBmpProcFlip::GetName(BSTR *name)
{
    if (!name)
        return E_POINTER;
    *name = SysAllocString(u"");
    return S_OK;
}

HRESULT CBmpProcFlip::GetProperty(SHORT id, VARIANT *value)
{
    if (!value)
        return E_POINTER;
    value->vt = VT_EMPTY;
    if (id == kPropertyWritesBack || id == kPropertyOne) {
        value->vt = VT_I2;
        value->iVal = id == kPropertyWritesBack ? kWritesBack : kPropertyOneAnswer;
    }
    return S_OK;
}

HRESULT CBmpProcFlip::GetRasterFlags(LONG *flags)
{
    if (!flags)
        return E_POINTER;
    *flags = 0;
    return S_OK;
}

HRESULT CBmpProcFlip::GetChannels(RasterChannels *channels)
{
    if (!channels)
        return E_POINTER;
    *channels = RasterChannels{2, 1, 0};
    return S_OK;
}

HRESULT CBmpProcFlip::GetRasterOptions(LONG *options)
{
    if (!options)
        return E_POINTER;
    *options = 0;
    return S_OK;
}

HRESULT CBmpProcFlip::ProcessRaster(LONG, BYTE *line)
{
    const int count = line[0] | (line[1] << 8);
    BYTE *pixels = line + 2;
    // With a count of 10 there are 3 whole pixels: 0 and 2 change places, 1 stays, and the tenth
    // byte is not touched. A count below 6 gives no pair, and 0 makes right -1, so nothing moves.
    for (int left = 0, right = count / kPixelBytes - 1; left < right; ++left, --right)
        std::swap_ranges(pixels + kPixelBytes * left, pixels + kPixelBytes * (left + 1), pixels + kPixelBytes * right);
    return S_OK;
}
