#pragma once
// The colours of a part of a picture for IBitmapSampler::GetSample.
#include "platform/graphics/rect.h"
#include "platform/com/variant.h"

#include <QImage>

namespace imaging {

// The stride across and down that takes at most `limit` pixels of a part of width x height.
int sampleStride(int width, int height, int limit);

// A new two-dimensional VT_I4 array (across, then down) of the 0x00BBGGRR colours of the RGB888
// pixels in rect, clipped, every stride-th one. Fails with E_INVALIDARG when nothing of rect lies
// in the picture.
SAFEARRAY *takeSample(const QImage &pixels, const CRect &rect);

} // namespace imaging
