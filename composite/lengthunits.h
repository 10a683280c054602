#pragma once
// The length that converts between inches and millimetres, for the arrangements and the page sizes
// of the composite designs.

constexpr double kMillimetresPerInch = 25.4;
