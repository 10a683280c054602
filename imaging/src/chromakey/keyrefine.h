#pragma once
// The two keying steps that look at a pixel's neighbours: the refined edge (a guided filter on α with
// the picture's luma, 0 to 255, as guide, radius 3 and ε 10⁻³, taken only inside the transition band
// where 0 < α < 1) and the defocus replacement of spill (spilled pixels blended, by their spill amount,
// towards the α-weighted Gaussian blur of the foreground, σ = 1 % of the picture's diagonal).
#include "imaging/src/chromakey/chromakey.h"

#include <QImage>

#include <vector>

namespace imaging {

// pixels: the RGB888 picture as photographed; values: one per pixel, rows without gaps.
void refineEdges(const QImage &pixels, std::vector<KeyValues> &values);

// pixels: the keyed (un-mixed, spill taken out) RGB888 picture, changed in place.
void defocusSpill(QImage &pixels, const std::vector<KeyValues> &values);

} // namespace imaging
