#pragma once
// Millimetres in an inch: page sizes and margins given in millimetres against device inches.

constexpr double kMillimetresPerInch = 25.4;
