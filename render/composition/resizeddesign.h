#pragma once
// A design resized for a page: a copy whose size is the page's and whose items move by one scale and
// offset, as composite and group pages resize their designs to the resize text of their options.
#include "imaging/include/hvz/image.h"
#include "platform/com/unknown.h"

// x' = scaleX · x + offsetX and y' = scaleY · y + offsetY, in the design's units.
struct DesignScale {
    double scaleX = 1;
    double scaleY = 1;
    double offsetX = 0;
    double offsetY = 0;
};

// A copy of `base` of size `size` (its width and height turned into the design's units, its rotation
// kept), every item's frame and every absolute one-frame clip moved by `scale`. Its identity is the
// MD5 of the base's identity followed by the four numbers as doubles. A failing call raises its error.
ComPtr<IImage> ResizedDesignCopy(IImage *base, const DesignScale &scale, const PageSize &size);
