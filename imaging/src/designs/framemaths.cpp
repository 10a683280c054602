/*
 * Computes with frames given by centre, size and rotation in turns: corners, bounding frames,
 * whole-unit rectangles, fitting and filling, and mapping to device units or through a placement.
 * Corners are found unrotated and then turned about the centre. SetFrameMapping or
 * SetFrameMappingFromFrames must fill a mapping before MapFrameToRelative and MapFrameToDevice
 * read it. Its scale is source units per device unit, which is why those two divide by it. Several
 * functions throw on units or rotations they cannot work with.
 */
#include "imaging/include/hvz/framemaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace hvzImage {

namespace {

using namespace frameMathsDetail;

// The integer nearest to v, halves away from zero, as a 64-bit value: far beyond any 32-bit edge,
// so the steps after it cannot overflow. Out-of-range values are held within +-2^62 and NaN is 0.
int64_t nearest(double v)
{
    constexpr double kLimit = 4611686018427387904.0; // 2^62
    const double rounded = std::trunc(v >= 0 ? v + 0.5 : v - 0.5);
    // Tested before the clamp, which would let NaN through to an integer conversion that is
    // undefined for it.
    if (std::isnan(rounded))
        return 0;
    return int64_t(std::clamp(rounded, -kLimit, kLimit));
}

LONG clampToLong(int64_t v)
{
    return LONG(std::clamp<int64_t>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

// A rounded length of 0 counts as one unit in the direction of the unrounded extent.
int64_t roundedLength(double length, double extent)
{
    // A length of 0.3 gives 1 and -0.3 gives -1. The extent is the distance between the computed
    // edges, so a tiny length lost beside a huge coordinate stays 0.
    const int64_t rounded = nearest(length);
    if (rounded != 0)
        return rounded;
    return extent > 0 ? 1 : extent < 0 ? -1 : 0;
}

THvzPoint turnedCorner(const THvzFrame &f, double x, double y)
{
    const PlanePoint p = RotatePoint(x, y, f.cx, f.cy, f.rotation);
    return {f.units, p.x, p.y};
}

THvzPoint frameTopRight(const THvzFrame &f)
{
    return turnedCorner(f, (f.w - f.w * 0.5) + f.cx, f.cy - f.h * 0.5);
}

enum class Scaling { Fit, Fill };

THvzFrame scaleSizeInto(const THvzFrame &c, const THvzSize &s, Scaling scaling)
{
    if (c.units == kRelative)
        throw IllegalParentFrameUnits();
    double w = s.w;
    double h = s.h;
    // A relative size is a fraction of the container. A size that is neither relative nor
    // converted keeps its own numbers: its unit cancels out in k * w, so only its proportions
    // count.
    if (s.units == kRelative) {
        w = c.w * s.w;
        h = c.h * s.h;
    } else if (isPhysical(s.units) && c.units != kDevice && c.units != kAbstract) {
        w = ConvertUnits(s.w, s.units, c.units);
        h = ConvertUnits(s.h, s.units, c.units);
    }
    const double rx = c.w / w;
    const double ry = c.h / h;
    // For a 200 by 100 container and a 50 by 50 size, rx is 4 and ry is 2. Fit takes 2 and gives
    // 100 by 100, all inside; Fill takes 4 and gives 200 by 200, covering the container.
    const double k = scaling == Scaling::Fit ? (rx < ry ? rx : ry) : (rx > ry ? rx : ry);
    return {c.units, c.cx, c.cy, k * w, k * h, c.rotation};
}

} // namespace

// Lays the frame out as 4 bytes of units and five doubles of 8 bytes, 44 in all, so
// kFrameDigestSize must be at least that. The shifts put the low byte first on every host. Doubles
// go in by bit pattern, so 0.0 and -0.0 give different bytes although they compare equal.
std::array<uint8_t, kFrameDigestSize> FrameDigestBytes(const THvzFrame &frame)
{
    std::array<uint8_t, kFrameDigestSize> bytes{};
    auto put = [&bytes](size_t at, uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = uint8_t(value >> (8 * i));
    };
    put(0, uint32_t(frame.units), 4);
    size_t at = 4;
    for (const double d : {frame.cx, frame.cy, frame.w, frame.h, frame.rotation}) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        put(at, bits, 8);
        at += 8;
    }
    return bytes;
}

THvzPoint FrameTopLeft(const THvzFrame &f)
{
    return turnedCorner(f, f.cx - f.w * 0.5, f.cy - f.h * 0.5);
}

THvzPoint FrameBottomLeft(const THvzFrame &f)
{
    return turnedCorner(f, f.cx - f.w * 0.5, (f.h - f.h * 0.5) + f.cy);
}

THvzPoint FrameBottomRight(const THvzFrame &f)
{
    return turnedCorner(f, (f.w - f.w * 0.5) + f.cx, (f.h - f.h * 0.5) + f.cy);
}

THvzFrame FrameBoundingFrame(const THvzFrame &f)
{
    // Half and quarter turns are answered without trigonometry, so their sizes carry no rounding
    // error. The comparisons are exact: a rotation such as 1 or -0.25 goes through the corners
    // instead.
    if (f.rotation == 0 || f.rotation == 0.5)
        return {f.units, f.cx, f.cy, f.w, f.h, 0};
    if (f.rotation == 0.25 || f.rotation == 0.75)
        return {f.units, f.cx, f.cy, f.h, f.w, 0};
    const THvzPoint corners[] = {FrameTopLeft(f), frameTopRight(f), FrameBottomRight(f), FrameBottomLeft(f)};
    double left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
    for (const THvzPoint &p : corners) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // A turned rectangle stays symmetric about its centre, so the bounding frame keeps the same
    // centre.
    return {f.units, f.cx, f.cy, right - left, bottom - top, 0};
}

RECT FrameToRect(const THvzFrame &f)
{
    const double L = f.cx - f.w * 0.5;
    const double T = f.cy - f.h * 0.5;
    const double R = f.w + L;
    const double B = f.h + T;
    // Rounding the edges and the length separately can disagree, and the length wins, so that
    // frames of equal size do not vary with position. For L = 0.25 and R = 1.5 the edges round to
    // 0 and 2, but the length 1.25 rounds to 1; the right edge has the larger error and moves to
    // 1. For coordinates within the range of LONG the gap is at most one unit, so a single step
    // closes it.
    int64_t l = nearest(L), t = nearest(T), r = nearest(R), b = nearest(B);
    const int64_t W = roundedLength(f.w, R - L);
    const int64_t H = roundedLength(f.h, B - T);

    // The edge with the larger rounding error moves; ties as the header says.
    if (r - l > W) {
        if ((L - double(l)) > (double(r) - R))
            ++l;
        else
            --r;
    }
    if (r - l < W) {
        if ((double(l) - L) < (R - double(r)))
            ++r;
        else
            --l;
    }
    // Ties differ between the axes. Across, the right edge moves in or the left edge moves out;
    // down, the top edge moves in or the bottom edge moves out. Making the comparisons alike would
    // shift rectangles by a unit.
    if (b - t > H) {
        if ((T - double(t)) >= (double(b) - B))
            ++t;
        else
            --b;
    }
    if (b - t < H) {
        if ((double(t) - T) > (B - double(b)))
            --t;
        else
            ++b;
    }
    // Clamping comes last, so the steps above cannot wrap at the ends of LONG; a rectangle
    // reaching past them loses length.
    return {clampToLong(l), clampToLong(t), clampToLong(r), clampToLong(b)};
}

THvzFrame FrameFitSize(const THvzFrame &container, const THvzSize &size)
{
    return scaleSizeInto(container, size, Scaling::Fit);
}

THvzFrame FrameFillSize(const THvzFrame &container, const THvzSize &size)
{
    return scaleSizeInto(container, size, Scaling::Fill);
}

THvzFrame ConvertRectUnits(const THvzFrame &f, int32_t toUnits)
{
    if (f.units == toUnits)
        return f;
    return {toUnits,
            ConvertUnits(f.cx, f.units, toUnits),
            ConvertUnits(f.cy, f.units, toUnits),
            ConvertUnits(f.w, f.units, toUnits),
            ConvertUnits(f.h, f.units, toUnits),
            f.rotation};
}

void SetFrameMapping(THvzFrameMapping &mapping, const THvzFrame &frame, const RECT &device)
{
    // A mapping has one scale per axis and two centres, which cannot express a turn.
    if (frame.rotation != 0)
        throw IllegalMappingParameter();
    // The differences in 64 bits: a rectangle spanning more than 2^31 units would overflow 32.
    const double dw = double(int64_t(device.right) - device.left);
    const double dh = double(int64_t(device.bottom) - device.top);
    // A frame 210 units wide on 420 pixels gives a scale of 0.5 units per pixel. The rectangle
    // needs a width and height other than 0, as both are divisors.
    mapping.scale = {frame.units, frame.w / dw, frame.h / dh, 0};
    mapping.sourceCentre = {frame.units, frame.cx, frame.cy, 0};
    mapping.deviceCentre = {kDevice, dw * 0.5 + device.left, dh * 0.5 + device.top, 0};
}

void SetFrameMappingFromFrames(THvzFrameMapping &mapping, const THvzFrame &source, const THvzFrame &destination)
{
    if (source.rotation != 0 || destination.rotation != 0)
        throw IllegalMappingParameter();
    // The destination's own units are not looked at: its numbers are taken as device pixels.
    mapping.scale = {source.units, source.w / destination.w, source.h / destination.h, 0};
    mapping.sourceCentre = {source.units, source.cx, source.cy, 0};
    mapping.deviceCentre = {kDevice, destination.cx, destination.cy, 0};
}

THvzSize MapFrameToRelative(const THvzFrameMapping &mapping, const THvzSize &size)
{
    const double a = ConvertUnits(size.w, size.units, mapping.scale.units);
    const double b = ConvertUnits(size.h, size.units, mapping.scale.units);
    // After a quarter turn the width runs along the device's y axis, so the scales swap. With
    // scales 0.5 and 0.25, a size of 10 by 20 becomes 10 / 0.25 = 40 by 20 / 0.5 = 40.
    if (size.rotation == 0.25 || size.rotation == 0.75)
        return {kDevice, a / mapping.scale.y, b / mapping.scale.x, size.rotation};
    return {kDevice, a / mapping.scale.x, b / mapping.scale.y, size.rotation};
}

THvzFrame MapFrameToDevice(const THvzFrameMapping &mapping, const THvzFrame &frame)
{
    const THvzSize size = MapFrameToRelative(mapping, {frame.units, frame.w, frame.h, frame.rotation});
    const int32_t units = mapping.scale.units;
    const double dx = ConvertUnits(frame.cx, frame.units, units) - mapping.sourceCentre.x;
    const double dy = ConvertUnits(frame.cy, frame.units, units) - mapping.sourceCentre.y;
    // The centre's offset is passed as a size with rotation 0, because the scales must not swap
    // for a position even when the frame itself is turned.
    const THvzSize offset = MapFrameToRelative(mapping, {units, dx, dy, 0});
    return {kDevice,       mapping.deviceCentre.x + offset.w, mapping.deviceCentre.y + offset.h, size.w, size.h,
            frame.rotation};
}

THvzFrame MapFrameThroughPlacement(const THvzFrame &child, const PageSize &page, const THvzFrame &placement)
{
    double a = page.width;
    double b = page.height;
    // An empty page would be a divisor of 0 below. This result ignores both child and placement,
    // and applies to relative children as well.
    if (a == 0 || b == 0)
        return THvzFrame{kRelative, 0, 0, 1, 1, 0};

    // The child as fractions of the page: its size, and its centre's offset from the page's centre.
    double sx, sy, ex, ey;
    if (child.units == kRelative) {
        sx = child.w;
        sy = child.h;
        ex = child.cx - 0.5;
        ey = child.cy - 0.5;
    } else {
        if (child.units == kDevice || child.units == kAbstract) {
            // Device and abstract units are not converted here, so the page must be in the same
            // unit as the child.
            if (page.units != child.units)
                throw IllegalChildFrameUnits();
        } else if (isPhysical(child.units)) {
            if (page.units == kAbstract || page.units == kRelative)
                throw IllegalParentFrameUnits();
            a = ConvertUnits(a, page.units, child.units);
            b = ConvertUnits(b, page.units, child.units);
        } else {
            throw IllegalChildFrameUnits();
        }
        sx = child.w / a;
        sy = child.h / b;
        // On a page 200 wide, a child 50 wide centred at 150 has sx = 0.25 and ex = (150 - 100) /
        // 200 = 0.25. In an unturned placement 400 wide centred at 300 it becomes 100 wide,
        // centred at 400.
        ex = (child.cx - a / 2) / a;
        ey = (child.cy - b / 2) / b;
    }

    const double gx = placement.cx;
    const double gy = placement.cy;
    const double r = placement.rotation;
    // The offset is scaled along the placement's unturned axes first and then turned about its
    // centre; the other order would distort it when width and height scale differently.
    const PlanePoint p = RotatePoint(placement.w * ex + gx, placement.h * ey + gy, gx, gy, r);
    const double turns = child.rotation + r;
    return THvzFrame{
        placement.units, p.x, p.y, placement.w * sx, placement.h * sy, turns == 0 ? 0 : fractionOfTurn(turns)};
}

} // namespace hvzImage
