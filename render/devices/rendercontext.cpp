/*
 * Builds starting contexts and does plain arithmetic on frames, which are held as centre, size and
 * rotation. The functions share no state and change none of their arguments. Overlaps are worked
 * out on edges and turned back into a centre and size at the end.
 */
#include "render/devices/rendercontext.h"

#include "imaging/include/hvz/framemaths.h"
#include "render/devices/frameunits.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double kInchSteps = 1000;
constexpr double kMillimetreSteps = 100;

struct Extent {
    double w;
    double h;
};

// The frame's extent along the page's axes, for the rotations that keep it a rectangle there.
std::optional<Extent> axisExtent(const hvzImage::THvzFrame &frame)
{
    // The comparisons are exact, without tolerance. A quarter turn swaps the sides, so 30 x 20 at
    // 0.25 counts as 20 x 30.
    if (frame.rotation == 0 || frame.rotation == 0.5)
        return Extent{frame.w, frame.h};
    if (frame.rotation == 0.25 || frame.rotation == 0.75)
        return Extent{frame.h, frame.w};
    return std::nullopt;
}

// For values from 0 up, adding 0.5 before the cut rounds half up: 8.26772 in steps of 1000 becomes
// 8267.72, then 8268, then 8.268.
double roundTo(double value, double steps)
{
    return std::trunc(value * steps + 0.5) / steps;
}

} // namespace

RenderContext MakeRenderContext(const RECT &device)
{
    RenderContext context;
    context.deviceRect = device;
    context.frame = {1, 0, 0, 1.0, 1.0, 0};
    context.mapping = hvzImage::kNeverSetFrameMapping;
    return context;
}

hvzImage::THvzFrame FrameFromRect(const RECT &r, double rotation)
{
    // In double, where the difference of any two 32-bit edges is exact.
    const double w = double(r.right) - double(r.left);
    const double h = double(r.bottom) - double(r.top);
    return {0, w * 0.5 + r.left, h * 0.5 + r.top, w, h, rotation};
}

// When a is in units 0 to 2 the given frame's numbers are compared as they stand, whatever its
// units. Along one axis, centre 5 with width 10 spans 0 to 10 and centre 12 with width 8 spans 8
// to 16, so the overlap is 8 to 10: centre 9, width 2.
hvzImage::THvzFrame IntersectFrames(const hvzImage::THvzFrame &a, const hvzImage::THvzFrame &given)
{
    // Converted only when the units differ: the digest's walk compares every part with its view.
    const hvzImage::THvzFrame b =
        a.units > kRelativeUnits && given.units != a.units ? hvzImage::ConvertRectUnits(given, a.units) : given;
    const std::optional<Extent> ea = axisExtent(a);
    const std::optional<Extent> eb = axisExtent(b);
    if (!ea || !eb)
        return {kRelativeUnits, 0, 0, 1.0, 1.0, 0};
    const double ax = a.cx - ea->w * 0.5;
    const double ay = a.cy - ea->h * 0.5;
    const double bx = b.cx - eb->w * 0.5;
    const double by = b.cy - eb->h * 0.5;
    const double xs = std::max(ax, bx);
    const double xe = std::min(ax + ea->w, bx + eb->w);
    const double ys = std::max(ay, by);
    const double ye = std::min(ay + ea->h, by + eb->h);
    // Equal edges count as no overlap, so a result with an area has both sides above zero.
    if (xe <= xs || ye <= ys)
        return {a.units, 0, 0, 0, 0, 0};
    return {a.units, (xe - xs) * 0.5 + xs, (ye - ys) * 0.5 + ys, xe - xs, ye - ys, 0};
}

hvzImage::THvzFrame RoundFrameSize(const hvzImage::THvzFrame &frame)
{
    hvzImage::THvzFrame rounded = frame;
    if (frame.units == kInches || frame.units == kMillimetres) {
        const double steps = frame.units == kInches ? kInchSteps : kMillimetreSteps;
        rounded.w = roundTo(frame.w, steps);
        rounded.h = roundTo(frame.h, steps);
    }
    return rounded;
}
