/*
 * Turns numbers into text at the end of a caller's string. Each function lets std::to_chars fill a
 * stack buffer and appends the characters up to the returned pointer, since to_chars writes no
 * terminating zero. Nothing is kept between calls.
 */
#include "print/pdf/numbers.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace pdf {
namespace {

constexpr int kFileDecimals = 1;
constexpr int kContentDigits = 6;
// Room for the longest fixed-point double: 309 integer digits, a sign, a point and the decimals.
constexpr size_t kNumberRoom = 330;

// Drops trailing zeros after a decimal point, and the point when nothing follows it.
std::string_view withoutTrailingZeros(std::string_view text)
{
    if (text.find('.') == std::string_view::npos)
        return text;
    // The point stops this loop at the latest, so the text cannot run empty: "0.000000" shrinks to
    // "0." and then to "0".
    while (text.back() == '0')
        text.remove_suffix(1);
    if (text.back() == '.')
        text.remove_suffix(1);
    return text;
}

} // namespace

void AppendFileReal(std::string &out, double value)
{
    char buffer[kNumberRoom];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, kFileDecimals);
    out.append(buffer, result.ptr);
}

void AppendContentNumber(std::string &out, double value)
{
    char buffer[kNumberRoom];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, kContentDigits);
    std::string_view text(buffer, size_t(result.ptr - buffer));
    // 0.00001234 first comes out as "1.234e-05" and is formatted again as "0.000012". At 1 and
    // above an exponent means a value of about a million or more, which gets no decimals.
    if (text.find('e') != std::string_view::npos) {
        const int decimals = std::fabs(value) < 1 ? kContentDigits : 0;
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
        text = withoutTrailingZeros(std::string_view(buffer, size_t(result.ptr - buffer)));
    }
    out += text;
}

void AppendInteger(std::string &out, int64_t value)
{
    // The longest 64-bit values take 20 characters, sign included.
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void AppendUnsigned(std::string &out, uint64_t value)
{
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

} // namespace pdf
