#pragma once
// The unit codes of a design's size and of its frames, as the image component gives them: 0 device
// pixels, 1 abstract units, 2 relative to the parent, then the lengths of model/units.h (3 inches,
// 4 millimetres, 5 twips).
#include "model/units.h"

#include <cstdint>

constexpr int32_t kAbstractUnits = 1;
constexpr int32_t kRelativeUnits = 2;
