#pragma once
// The pictures of the chroma-key bar's buttons, drawn here on the buttons' key colour: a figure
// over the four ways keyed cells are shown, and for the tools a small mark with a letter or two.
#include "platform/types.h"

#include <QImage>

namespace keyer {

// The picture of button `id`; `alternate` is the spill-replacement button's second picture (shown
// while its tool is selected). A null image for an id without a picture.
QImage ButtonImage(UINT id, bool alternate = false);

} // namespace keyer
