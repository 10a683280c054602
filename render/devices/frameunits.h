#pragma once
// The unit codes of the image component's frames that the renderer and the composite pages name
// (imaging/include/hvz/framemaths.h lists them all).
#include <cstdint>

// Relative to a parent: 1.0 is its full width or height.
constexpr int32_t kRelativeUnits = 2;
constexpr int32_t kInches = 3;
constexpr int32_t kMillimetres = 4;
