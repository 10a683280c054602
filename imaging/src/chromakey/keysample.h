#pragma once
// The colours of a chroma keyer's sample, and the key colour a picture's colours are found to have.
#include "platform/types.h"
#include "platform/com/variant.h"

#include <QImage>

#include <optional>
#include <vector>

namespace imaging {

// The colours of a sample: one VT_I4 or VT_UI4 colour, or a two-dimensional VT_ARRAY | VT_I4
// of them. Fails with E_INVALIDARG for anything else, an empty array or a value that is no colour.
std::vector<COLORREF> sampleColours(const VARIANT &sample);

// The colours of RGB888 pixels every k-th pixel across and down, k the least stride that takes at
// most `limit` of them.
std::vector<COLORREF> strideColours(const QImage &pixels, int limit);

// The key colour of a picture's colours: of the colours with a chroma of at least a tenth, binned by
// (U, V) on a 64 × 64 grid, the most common bin with the bins around it that fall away from it (and
// hold at least a hundredth of it); the key is their colours' mean, and `colours` is left holding
// them, in their order. None, the colours unchanged, when no colour is strong enough.
std::optional<COLORREF> dominantKey(std::vector<COLORREF> &colours);

} // namespace imaging
