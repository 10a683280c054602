#pragma once
// Frame maths of the image component: pure functions on the frame records of records.h and the
// exceptions they throw. Every page, the renderer, the print paths, the composite layout and its
// arrangement worker compute with them, so each rounding step and tie-break below is part of the
// contract: two ways of computing that differ in one step lay a page out one device pixel apart.
// The code is built without fused multiply-add (-ffp-contract=off, also for every library that
// links imaging: the operations a layout calls per item are inline below) so no compiler choice
// changes a rounding. Nothing here keeps state or needs a component object, so any thread may call
// it.
// The exceptions are thrown by value and carry only their fixed text; the component's COM methods
// turn them into E_INVALIDARG, callers above the interfaces let them pass.
//
// Unit codes: 0 device units (everything a frame mapping produces), 1 abstract units (never mixed
// with 0), 2 relative to a parent (1.0 = its full width or height), 3 inches, 4 millimetres, 5 twips.
// Only 3 to 5 convert into each other; codes above 5 are outside the domain.
#include "imaging/include/hvz/records.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace hvzImage {

// The base of the frame helpers' exceptions; never thrown by itself.
class hvzimage_exception : public std::exception {};

// A parent page in device-dependent or relative units where absolute units are needed.
class IllegalParentFrameUnits : public hvzimage_exception {
public:
    const char *what() const noexcept override { return "Illegal parent frame units"; }
};

// A child frame in units the parent page cannot take.
class IllegalChildFrameUnits : public hvzimage_exception {
public:
    const char *what() const noexcept override { return "Illegal child frame units"; }
};

// A rotated frame or page where a mapping needs an unrotated one.
class IllegalMappingParameter : public hvzimage_exception {
public:
    const char *what() const noexcept override { return "Illegal mapping parameter"; }
};

// The mapping a render context holds before anything set it: source centre {1, 0, 0}, device
// centre {0, 0, 0}, scale {0, 1.0, 1.0}.
inline constexpr THvzFrameMapping kNeverSetFrameMapping{{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 1.0, 1.0, 0}};

// The bytes a frame feeds to a digest, the form every cache key of rendering uses: the unit code
// (4 bytes), then cx, cy, w, h and rotation as IEEE doubles (8 bytes each), all little-endian.
inline constexpr size_t kFrameDigestSize = 44;
std::array<uint8_t, kFrameDigestSize> FrameDigestBytes(const THvzFrame &frame);

// A length converted between the unit codes 3 inches, 4 millimetres and 5 twips; any other pair is
// left unchanged. Inches and millimetres convert directly, so that 25.4 comes out exact.
inline double ConvertUnits(double length, int32_t fromUnit, int32_t toUnit);

// The value rounded to five decimal places, halves away from zero (0.123455 gives 0.12346). It
// rounds alike at any magnitude (no 32-bit intermediate that would overflow from 21474.83647 on).
inline double RoundTo5Places(double value);

// A point without a unit code, as RotatePoint answers it.
struct PlanePoint {
    double x = 0;
    double y = 0;
};

// (x, y) turned by `turns` (a fraction of a full turn; 0.25 takes (1, 0) to (0, -1) about the
// origin, counter-clockwise as a page with y down is seen) about (cx, cy). The turns 0, 0.25, 0.5
// and 0.75 are exact and unrounded; any other turn, a whole one or a negative one included, goes
// through cosine and sine and both coordinates are rounded to five places.
inline PlanePoint RotatePoint(double x, double y, double cx, double cy, double turns);

// The frame's corners in its units, turned with it: top-left, bottom-left, bottom-right.
THvzPoint FrameTopLeft(const THvzFrame &frame);
THvzPoint FrameBottomLeft(const THvzFrame &frame);
THvzPoint FrameBottomRight(const THvzFrame &frame);

// The unrotated frame that bounds the frame: a half turn just drops the rotation, a quarter or
// three-quarter turn exchanges width and height, any other turn spans the four turned corners. The
// centre and units stay the frame's own.
THvzFrame FrameBoundingFrame(const THvzFrame &frame);

// The device rectangle {left, top, right, bottom} of a frame in device units; the rotation is
// ignored. Each edge is rounded to the nearest integer, halves away from zero; then the edge with
// the larger rounding error moves by one so that the rectangle's width and height equal the frame's
// rounded width and height. A size that rounds to 0 counts as one unit in the direction of its sign.
// Ties: a width shrinks at the right and grows at the left, a height shrinks at the top and grows at
// the bottom. Edges beyond the 32-bit range are clamped to it (where the size can no longer hold).
RECT FrameToRect(const THvzFrame &frame);

// The largest frame of the size's proportions that fits inside the container (Fit), or the
// smallest that covers it (Fill), with the container's units, centre and rotation. A relative size
// is a fraction of the container; a physical size converts into a physical container and is taken
// as it stands by a container in units 0 or 1; a size in units 0, 1 or outside the domain is taken
// as it stands. The size's rotation is not used. A container in relative units throws
// IllegalParentFrameUnits.
THvzFrame FrameFitSize(const THvzFrame &container, const THvzSize &size);
THvzFrame FrameFillSize(const THvzFrame &container, const THvzSize &size);

// A point measured from the parent's unrotated top-left corner, placed in the parent's units and
// turned with the parent (RotatePoint about the parent's centre).
//   Parent in relative units: IllegalParentFrameUnits.
//   Point in 0 or 1: the parent must be in the same units, else IllegalChildFrameUnits.
//   Point in 2: fractions of the parent's width and height.
//   Point in 3 to 5: a parent in 1 throws IllegalParentFrameUnits; a parent in 0 takes the lengths
//   as they stand, a physical one converts them.
//   Point in any other units: {parent units, 0, 0}.
inline THvzPoint MapPointIntoParent(const THvzFrame &parent, const THvzPoint &point);

// A size in the parent's units, under the same unit rules as MapPointIntoParent; a size in units
// outside the domain becomes 1 x 1. Its rotation is parent's + size's, reduced into (-1, 1) with
// the sign of the sum (0.75 + 0.5 gives 0.25, -0.25 - 0.5 gives -0.75).
inline THvzSize MapSizeIntoParent(const THvzFrame &parent, const THvzSize &size);

// A child frame in the parent's units: its centre by MapPointIntoParent, its size and rotation by
// MapSizeIntoParent, with their exceptions.
inline THvzFrame MapFrameIntoParent(const THvzFrame &parent, const THvzFrame &child);

// The frame in other units: itself when the codes are equal, else centre, width and height each
// through ConvertUnits and the rotation unchanged.
THvzFrame ConvertRectUnits(const THvzFrame &frame, int32_t toUnits);

// Sets the mapping so that the unrotated frame lands on the device rectangle: its centre on the
// rectangle's centre, its width and height on the rectangle's. A rotated frame throws
// IllegalMappingParameter and leaves the mapping as it was. An empty rectangle gives infinite or
// NaN scales, which callers avoid.
void SetFrameMapping(THvzFrameMapping &mapping, const THvzFrame &frame, const RECT &device);

// As SetFrameMapping, onto a destination frame in device units (its unit code is not kept). A
// rotated source or destination throws IllegalMappingParameter and leaves the mapping as it was.
void SetFrameMappingFromFrames(THvzFrameMapping &mapping, const THvzFrame &source, const THvzFrame &destination);

// A size converted into the mapping's input units and then into device units (code 0), rotation
// kept; at a quarter or three-quarter turn width and height divide by the other axis's scale.
THvzSize MapFrameToRelative(const THvzFrameMapping &mapping, const THvzSize &size);

// A frame in device units (code 0) through the mapping; its rotation is kept.
THvzFrame MapFrameToDevice(const THvzFrameMapping &mapping, const THvzFrame &frame);

// Places a frame given on a page into the frame `placement` that the whole page is put into: the
// result is in the placement's units, scaled from the page onto the placement's size and turned
// with it about the placement's centre (RotatePoint), its rotation the fraction of a turn of
// child + placement (within (-1, 1)). A page of zero width or height gives the relative frame
// {2, 0, 0, 1 x 1, 0}.
// Units: a child in units 0 or 1 needs a page in the same units, else IllegalChildFrameUnits; a
// relative child (2) is a fraction of the page; a child in inches, millimetres or twips (3 to 5)
// needs a page in those units or device units (0), else IllegalParentFrameUnits, and the page is
// converted into the child's units first. A child in any other units throws
// IllegalChildFrameUnits. The page's own rotation is not used.
THvzFrame MapFrameThroughPlacement(const THvzFrame &child, const PageSize &page, const THvzFrame &placement);

// Inline definitions ------------------------------------------------------------------------------

namespace frameMathsDetail {

constexpr int32_t kDevice = 0;
constexpr int32_t kAbstract = 1;
constexpr int32_t kRelative = 2;
constexpr int32_t kInches = 3;
constexpr int32_t kMillimetres = 4;
constexpr int32_t kTwips = 5;

inline bool isPhysical(int32_t units)
{
    return units >= kInches && units <= kTwips;
}

// The fraction of a turn, within (-1, 1) with the sign of the turns. Truncated in double rather
// than through a 32-bit integer, which would overflow for large sums.
inline double fractionOfTurn(double turns)
{
    return turns - std::trunc(turns);
}

// The unit rules shared by points and sizes placed into a parent: false for a child in units
// outside the domain, which the callers answer each in their own way.
inline bool checkChildUnits(const THvzFrame &parent, int32_t childUnits)
{
    if (parent.units == kRelative)
        throw IllegalParentFrameUnits();
    if (childUnits == kDevice || childUnits == kAbstract) {
        if (parent.units != childUnits)
            throw IllegalChildFrameUnits();
        return true;
    }
    if (isPhysical(childUnits)) {
        if (parent.units == kAbstract)
            throw IllegalParentFrameUnits();
        return true;
    }
    return childUnits == kRelative;
}

// A child's length along one axis in the parent's units, once checkChildUnits has passed: a
// fraction of the parent's length, a physical length converted (or as it stands in device units),
// a device or abstract length as it stands.
inline double lengthInParent(int32_t childUnits, double length, int32_t parentUnits, double parentLength)
{
    if (childUnits == kRelative)
        return length * parentLength;
    if (isPhysical(childUnits))
        return ConvertUnits(length, childUnits, parentUnits);
    return length;
}

// The rotation of a child placed into a parent: the fraction of the summed turns, 0 for a sum of 0.
inline double sumOfTurns(double parentTurns, double childTurns)
{
    const double turns = parentTurns + childTurns;
    return turns == 0 ? 0 : fractionOfTurn(turns);
}

} // namespace frameMathsDetail

inline double ConvertUnits(double length, int32_t fromUnit, int32_t toUnit)
{
    using namespace frameMathsDetail;
    constexpr double kMillimetresPerInch = 25.4;
    constexpr double kTwipsPerInch = 1440;
    constexpr double kTwipsPerMillimetre = 56.69291338582677;
    // Most lengths are placed into a parent of their own units: answered before the six pairs.
    if (fromUnit == toUnit)
        return length;
    if (fromUnit == kInches && toUnit == kMillimetres)
        return length * kMillimetresPerInch;
    if (fromUnit == kInches && toUnit == kTwips)
        return length * kTwipsPerInch;
    if (fromUnit == kMillimetres && toUnit == kInches)
        return length / kMillimetresPerInch;
    if (fromUnit == kMillimetres && toUnit == kTwips)
        return length * kTwipsPerMillimetre;
    if (fromUnit == kTwips && toUnit == kInches)
        return length / kTwipsPerInch;
    if (fromUnit == kTwips && toUnit == kMillimetres)
        return length / kTwipsPerMillimetre;
    return length;
}

inline double RoundTo5Places(double value)
{
    // Truncated in double: the same as a 64-bit integer wherever one holds the value, and no
    // overflow beyond.
    constexpr double kHundredThousandths = 100000;
    return std::trunc(value * kHundredThousandths + (value >= 0 ? 0.5 : -0.5)) / kHundredThousandths;
}

inline PlanePoint RotatePoint(double x, double y, double cx, double cy, double turns)
{
    if (turns == 0)
        return {x, y};
    if (turns == 0.25)
        return {(cx - cy) + y, (cx + cy) - x};
    if (turns == 0.5)
        return {(cx + cx) - x, (cy + cy) - y};
    if (turns == 0.75)
        return {(cx + cy) - y, (cy - cx) + x};
    constexpr double kPi = 3.141592653589793;
    const double f = frameMathsDetail::fractionOfTurn(turns);
    const double theta = (f + f) * kPi;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double dx = x - cx;
    const double dy = y - cy;
    return {RoundTo5Places((dx * c + cx) + dy * s), RoundTo5Places((dy * c + cy) - dx * s)};
}

inline THvzPoint MapPointIntoParent(const THvzFrame &p, const THvzPoint &q)
{
    using namespace frameMathsDetail;
    if (!checkChildUnits(p, q.units))
        return {p.units, 0, 0};
    const PlanePoint turned =
        RotatePoint((p.cx - p.w * 0.5) + lengthInParent(q.units, q.x, p.units, p.w),
                    (p.cy - p.h * 0.5) + lengthInParent(q.units, q.y, p.units, p.h), p.cx, p.cy, p.rotation);
    return {p.units, turned.x, turned.y};
}

inline THvzSize MapSizeIntoParent(const THvzFrame &p, const THvzSize &z)
{
    using namespace frameMathsDetail;
    const bool inDomain = checkChildUnits(p, z.units);
    return {p.units, inDomain ? lengthInParent(z.units, z.w, p.units, p.w) : 1.0,
            inDomain ? lengthInParent(z.units, z.h, p.units, p.h) : 1.0, sumOfTurns(p.rotation, z.rotation)};
}

// MapPointIntoParent and MapSizeIntoParent in one pass, the units checked once.
inline THvzFrame MapFrameIntoParent(const THvzFrame &p, const THvzFrame &c)
{
    using namespace frameMathsDetail;
    if (!checkChildUnits(p, c.units))
        return {p.units, 0, 0, 1.0, 1.0, sumOfTurns(p.rotation, c.rotation)};
    const PlanePoint centre =
        RotatePoint((p.cx - p.w * 0.5) + lengthInParent(c.units, c.cx, p.units, p.w),
                    (p.cy - p.h * 0.5) + lengthInParent(c.units, c.cy, p.units, p.h), p.cx, p.cy, p.rotation);
    return {p.units,
            centre.x,
            centre.y,
            lengthInParent(c.units, c.w, p.units, p.w),
            lengthInParent(c.units, c.h, p.units, p.h),
            sumOfTurns(p.rotation, c.rotation)};
}

} // namespace hvzImage
