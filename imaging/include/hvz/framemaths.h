#pragma once
// Frame maths of the image component: pure functions on the frame records of records.h and the
// exceptions they throw. Nothing here keeps state or needs a component object. The exceptions are
// thrown by value and carry only their fixed text; the component's COM methods turn them into
// E_INVALIDARG, callers above the interfaces let them pass.
#include "imaging/include/hvz/records.h"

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

// A length converted between the unit codes 3 inches, 4 millimetres and 5 twips; any other pair is
// left unchanged. Inches and millimetres convert directly, so that 25.4 comes out exact.
double ConvertUnits(double length, int32_t fromUnit, int32_t toUnit);

// The value rounded to five decimal places, halves away from zero (0.123455 gives 0.12346).
double RoundTo5Places(double value);

// Places a frame given on a page into the frame `placement` that the whole page is put into: the
// result is in the placement's units, scaled from the page onto the placement's size and turned
// with it about the placement's centre, its rotation the fraction of a turn of child + placement
// (within (-1, 1)). Quarter, half and three-quarter turns are exact; any other turn rounds the
// centre to five places. A page of zero width or height gives the relative frame
// {2, 0, 0, 1 x 1, 0}.
// Units: a child in units 0 or 1 needs a page in the same units, else IllegalChildFrameUnits; a
// relative child (2) is a fraction of the page; a child in inches, millimetres or twips (3 to 5)
// needs a page in those units or device units (0), else IllegalParentFrameUnits, and the page is
// converted into the child's units first. A child in any other units throws
// IllegalChildFrameUnits. The page's own rotation is not used.
THvzFrame MapFrameThroughPlacement(const THvzFrame &child, const PageSize &page, const THvzFrame &placement);

} // namespace hvzImage
