#pragma once
// Fitting a text item's text to its frame: the largest unit length at which its layout fits
// (TextLayout::fits), found from an estimate, then bracketed and bisected, and the unit length a
// drawing uses under the item's fit settings.
#include "imaging/src/text/textbody.h"

namespace imaging {

// Shrink-to-fit, one of the fit modes (0 is a fixed size).
constexpr int32_t kShrinkToFit = 1;

// The largest unit length (design units per size unit) at which the text fits a frame `width` design
// units wide, to within 0.1 % below the limit. The search starts at `guess` (any value).
double fittedUnitLength(const TextBody &body, double width, double guess);

// The unit length the text is drawn at in a frame `width` design units wide, given the size
// reference's: the fitted one under fit to frame; under shrink-to-fit the given one while the text
// fits at it, else the fitted one, but no less than the minimum scale allows; the given one otherwise.
double drawnUnitLength(const TextBody &body, double width, double unitLength);

} // namespace imaging
