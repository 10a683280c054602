#pragma once
// The layout modes of an arrangement request: the low four bits of its flags
// (CArrangement::LayoutModeMask).
#include <cstdint>

constexpr int32_t kModePlain = 1;     // plain rows
constexpr int32_t kModeBlock = 2;     // rows aligned as a block
constexpr int32_t kModeStaggered = 3; // staggered rows
constexpr int32_t kModeSingleRow = 4; // a single row
constexpr int32_t kModePyramid = 5;   // a pyramid
