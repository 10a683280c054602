#pragma once
// What the retouch page's strip cells are drawn with beyond the page itself.
#include "platform/types.h"

#include <array>

namespace retouch {

// The lightening of the pixels under a picture caption: every colour byte v becomes
// (MulDiv(v, 31, 256) - 32) kept to 8 bits, that is 224 to 255. Built once, safely across threads.
const std::array<BYTE, 256> &CaptionLightening();

} // namespace retouch
