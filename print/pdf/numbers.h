#pragma once
// Numbers as the writer puts them into a file: through std::to_chars, so that no locale changes a
// byte. The file's own syntax and content streams have a format each.
#include <cstdint>
#include <string>

namespace pdf {

// Fixed-point with exactly one decimal, as reals are written outside content streams: 0 gives
// "0.0", 595.2756 gives "595.3".
void AppendFileReal(std::string &out, double value);

// Up to six significant digits without trailing zeros or a trailing point, as content streams
// take them: 1, 0.5, 595.276, 841.89, -1, and "-0" for a negative zero. Content streams have no
// exponent form, so a value the six digits would write with one (below 1e-4 or from 1e6 on) is
// written in full with at most six decimals instead (1e-7 gives "0", 1234567 gives "1234567").
void AppendContentNumber(std::string &out, double value);

// Plain decimal integers.
void AppendInteger(std::string &out, int64_t value);
void AppendUnsigned(std::string &out, uint64_t value);

} // namespace pdf
