/*
 * Converts between page pixels and design units, and between a turned frame and the box around it.
 * The mapping and the pixel conversion both start from the design's size and the page rectangle,
 * and both guard against a page without extent. FrameFromBounds builds on FrameBounds, applying
 * only the difference between the old and new box.
 */
#include "designer/framemapping.h"

#include "designer/designunits.h"
#include "imaging/include/hvz/framemaths.h"

#include <cmath>

namespace {

// |cos| and |sin| of a turn, exact at every quarter turn (where the library's cosine is not).
struct TurnFactors {
    double c = 1;
    double s = 0;
};

TurnFactors turnFactors(double turns)
{
    constexpr double kPi = 3.141592653589793;
    constexpr double kQuartersPerTurn = 4;
    // Whole turns drop out and the sign is kept; a turn of -0.25 gives -1 quarter, whose absolute
    // value is odd, so width and height swap.
    const double fraction = turns - std::trunc(turns);
    const double quarters = fraction * kQuartersPerTurn;
    if (quarters == std::trunc(quarters)) {
        const bool odd = std::fmod(std::fabs(quarters), 2.0) == 1.0;
        return odd ? TurnFactors{0, 1} : TurnFactors{1, 0};
    }
    const double angle = fraction * 2 * kPi;
    return {std::fabs(std::cos(angle)), std::fabs(std::sin(angle))};
}

} // namespace

std::optional<FrameMapping> GetRenderMapping(const PageSize &design, const CRect &page)
{
    if (page.Width() == 0 || page.Height() == 0)
        return std::nullopt;
    FrameMapping mapping;
    mapping.deviceRect = {page.left, page.top, page.right, page.bottom};
    if (design.units == kRelativeUnits) {
        const double w = page.Width();
        const double h = page.Height();
        // The mapping is set from the full page, not from the design frame, which keeps one unit
        // equal to one pixel. On a 200 by 100 page a design of 0.5 by 1 becomes a 100 by 100 frame
        // centred at (100, 50).
        hvzImage::SetFrameMapping(mapping.mapping, {kAbstractUnits, w / 2, h / 2, w, h, 0}, mapping.deviceRect);
        mapping.frame = {kAbstractUnits, w / 2, h / 2, w * design.width, h * design.height, 0};
    } else {
        mapping.frame = {design.units, design.width / 2, design.height / 2, design.width, design.height, 0};
        hvzImage::SetFrameMapping(mapping.mapping, mapping.frame, mapping.deviceRect);
    }
    return mapping;
}

hvzImage::THvzPoint PixelToDesign(const PageSize &design, const CRect &page, CPoint pixel)
{
    if (page.Width() == 0 || page.Height() == 0)
        return {design.units, 0, 0};
    // Not clamped: pixels left of or above the page give negative values. With width 8 on a
    // 400-pixel page starting at 10, pixel 210 gives 4.
    return {design.units, design.width / page.Width() * (pixel.x - page.left),
            design.height / page.Height() * (pixel.y - page.top)};
}

FrameBox FrameBounds(const hvzImage::THvzFrame &frame)
{
    const hvzImage::THvzFrame box = hvzImage::FrameBoundingFrame(frame);
    return {box.cx - box.w / 2, box.cx + box.w / 2, box.cy - box.h / 2, box.cy + box.h / 2};
}

void FrameFromBounds(hvzImage::THvzFrame &frame, const FrameBox &box)
{
    const FrameBox old = FrameBounds(frame);
    const TurnFactors f = turnFactors(frame.rotation);
    const double dW = (box.right - box.left) - (old.right - old.left);
    const double dH = (box.bottom - box.top) - (old.bottom - old.top);
    // At a quarter turn the factors are 0 and 1: a 4 by 2 frame has a 2 by 4 box, and widening
    // that box to 3 adds 1 to the frame's height.
    frame.w += f.c * dW + f.s * dH;
    frame.h += f.s * dW + f.c * dH;
    frame.cx = box.left + (box.right - box.left) / 2;
    frame.cy = box.top + (box.bottom - box.top) / 2;
}

void ChangeFrameUnits(hvzImage::THvzFrame &frame, int32_t units)
{
    if (frame.units != units)
        frame = hvzImage::ConvertRectUnits(frame, units);
}
