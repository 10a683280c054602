#pragma once
// The resize a pack layout asks of a group page: its text in the page's options, its size, and the
// transform that takes the group design to that size by fitting, filling or stretching.
#include "imaging/include/hvz/records.h"
#include "imaging/include/hvz/textitem.h"
#include "platform/text/cstring.h"

// The scales and top-left corner that take the design to the resize size, in the design's units.
struct GroupResizeTransform {
    double scaleX = 1;
    double scaleY = 1;
    double offsetX = 0;
    double offsetY = 0;
    bool IsIdentity() const { return scaleX == 1 && scaleY == 1 && offsetX == 0 && offsetY == 0; }
};

// The text between "<resize>" and the "</resize>" after it; empty when either is missing.
CString GroupResizeText(const CString &options);

// The size of a resize text ("width:height:mode" in hundredths of millimetres) with its mode; false
// when the text is empty or its width or height is not above 0.
bool GroupResizeSize(const CString &resize, PageSize &size, INT32 &mode);

// The transform that takes a design of the size to the requested size (in the design's units,
// turned by its rotation): mode 1 fits the design inside, 2 makes it cover, any other stretches it.
// The identity when either size is not above 0 or not finite, or a value would not be finite.
GroupResizeTransform MakeGroupResizeTransform(const PageSize &design, const hvzImage::THvzSize &requested, INT32 mode);
