// VariantChangeType(Ex): conversions between VARIANT types with the Automation rules — integers
// rounded half to even, booleans as -1 and 0, text read and written in the locale's formats,
// DISP_E_OVERFLOW for values out of the target's range and DISP_E_TYPEMISMATCH for values that
// have no form in the target type.
#include "platform/com/variant.h"

#include "platform/text/olelocale.h"
#include "platform/text/wconv.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace {

using u128 = unsigned __int128;
using i128 = __int128;

// This is 79228162514264337593543950335, a 29-digit number, so a 29-digit mantissa may or may not
// fit.
const u128 kMax96 = (u128(1) << 96) - 1;

// The result is exact up to n = 38; 10^39 no longer fits in 128 bits. Zero or a negative n gives
// 1.
u128 powerOf10(int n)
{
    u128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// value / 10^digits, rounded half to even.
u128 divideRounded(u128 value, int digits)
{
    if (digits <= 0)
        return value;
    // 10^39 would overflow the divisor, and the largest 128-bit value, about 3.4 * 10^38, is less
    // than half of it, so the quotient rounds to 0.
    if (digits > 38)
        return 0;
    const u128 divisor = powerOf10(digits);
    const u128 quotient = value / divisor;
    // The remainder is below 10^38, so doubling it still fits. With one digit dropped, 25 gives
    // quotient 2 and a tie, and stays 2 because 2 is even; 35 gives 3 and a tie, and becomes 4.
    const u128 twice = (value % divisor) * 2;
    const bool up = twice > divisor || (twice == divisor && (quotient & 1));
    return quotient + (up ? 1 : 0);
}

std::string digitsOf(u128 value)
{
    std::string s;
    // The test comes after the first digit, so zero yields "0" and not an empty string.
    do {
        s.insert(s.begin(), char('0' + int(value % 10)));
        value /= 10;
    } while (value);
    return s;
}

// A decimal number: ±mantissa / 10^scale with a mantissa of at most 96 bits and a scale of 0 to 28
// (the values of CY and DECIMAL, and of most number texts).
struct Exact {
    bool negative = false;
    u128 mantissa = 0;
    int scale = 0;

    // A CY counts ten-thousandths, hence the scale of 4. The negation is done in 128 bits, so the
    // smallest int64 gets its magnitude 2^63 without overflowing.
    static Exact fromCy(CY cy)
    {
        const bool negative = cy.int64 < 0;
        return {negative, negative ? u128(0) - u128(i128(cy.int64)) : u128(cy.int64), 4};
    }
    static Exact fromDecimal(const DECIMAL &d)
    {
        return {(d.sign & DECIMAL_NEG) != 0, (u128(d.Hi32) << 64) | d.Lo64, d.scale};
    }
    // The mantissa must already be within kMax96, because the cast of its high part keeps just 32
    // bits. A zero is stored without a sign.
    DECIMAL toDecimal() const
    {
        DECIMAL d{};
        d.scale = BYTE(scale);
        d.sign = negative && mantissa ? DECIMAL_NEG : 0;
        d.Hi32 = ULONG(mantissa >> 64);
        d.Lo64 = ULONGLONG(mantissa);
        return d;
    }
    // The C form with the fraction's trailing zeros dropped: "-12.5".
    std::string text() const
    {
        std::string digits = digitsOf(mantissa);
        // Pads with zeros until one digit is left before the point: mantissa 5 with scale 2
        // becomes "005", which splits into "0" and "05" and reads "0.05".
        if (int(digits.size()) <= scale)
            digits.insert(0, size_t(scale) - digits.size() + 1, '0');
        std::string whole = digits.substr(0, digits.size() - size_t(scale));
        std::string fraction = digits.substr(digits.size() - size_t(scale));
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        return (negative && mantissa ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
    }
};

// Reads a C-form number ("-1234.5e-3", "1.5E+20") as an exact decimal, rounding digits beyond
// the 28th decimal or the 29th significant one half to even; nothing when it is too large.
std::optional<Exact> exactFromText(const std::string &s)
{
    size_t i = 0;
    Exact e;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        e.negative = s[i++] == '-';
    std::string digits;
    // Power of ten that the collected digits are multiplied by; each digit after the point lowers
    // it by one. "-1234.5e-3" gives digits "12345" and exponent -1 - 3 = -4, hence scale 4 and the
    // value -1.2345.
    long exponent = 0;
    for (; i < s.size() && std::isdigit(uchar(s[i])); ++i)
        digits += s[i];
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && std::isdigit(uchar(s[i])); ++i, --exponent)
            digits += s[i];
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
        exponent += std::strtol(s.c_str() + i + 1, nullptr, 10);
    const size_t first = digits.find_first_not_of('0');
    // With no digit other than zeros the result is a plain zero, whatever the sign, scale or
    // exponent in the text.
    if (first == std::string::npos)
        return Exact{};
    digits.erase(0, first);

    long scale = -exponent;
    // A negative scale means a whole number whose last zeros are not written out. "1.5E+20" has
    // digits "15" and scale -19, so 19 zeros are appended and the scale becomes 0. The length is
    // tested first, so a huge exponent can't build a huge string.
    if (scale < 0) {
        if (long(digits.size()) - scale > 29)
            return std::nullopt;
        digits.append(size_t(-scale), '0');
        scale = 0;
    }
    // The number of digits to give up is the larger of the excess over 28 decimals and the excess
    // over 29 digits. Only decimals may go: if more than `scale` digits would have to be dropped,
    // the whole part itself is too long.
    long drop = std::max(scale - long(DECIMAL_MAX_SCALE), long(digits.size()) - 29);
    drop = std::max(drop, 0L);
    if (drop > scale)
        return std::nullopt;
    // Digits beyond those kept decide the rounding.
    const long kept = long(digits.size()) - drop;
    u128 m = 0;
    for (long k = 0; k < kept; ++k)
        m = m * 10 + u128(digits[size_t(k)] - '0');
    // `kept` can be zero or negative for tiny values. "6e-29" keeps no digit but its 6 rounds the
    // mantissa up to 1 at scale 28; "1e-30" gives -1, is below half of the last place and stays 0.
    if (drop > 0 && kept >= 0) {
        const char next = digits[size_t(kept)];
        const bool rest = digits.find_first_not_of('0', size_t(kept) + 1) != std::string::npos;
        if (next > '5' || (next == '5' && (rest || (m & 1))))
            ++m;
    }
    scale -= drop;
    // Twenty-nine digits can still exceed 96 bits. Giving up one more decimal leaves at most
    // 10^28, which fits; without a decimal to give up the number is too large.
    if (m > kMax96) {
        if (scale == 0)
            return std::nullopt;
        m = divideRounded(m, 1);
        --scale;
    }
    e.mantissa = m;
    e.scale = int(scale);
    return e;
}

// A C-form number read as a double; nothing when it overflows.
std::optional<double> doubleFromText(const std::string &s)
{
    const std::u16string wide(s.begin(), s.end());
    errno = 0;
    const double v = wcstod(wide.c_str(), nullptr);
    // ERANGE with a finite result, as for a number too close to zero, is not an error here: the
    // value that was returned is used.
    if (errno == ERANGE && std::isinf(v))
        return std::nullopt;
    return v;
}

// "%.<precision>G": the C form with up to `precision` significant digits.
std::string formatReal(double v, int precision)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, precision);
    std::string s(buffer, r.ptr);
    // std::to_chars writes a lower-case exponent, so 1e+20 is turned into "1E+20".
    for (char &c : s)
        c = c == 'e' ? 'E' : c;
    return s;
}

// A locale id, resolved only when a conversion reads or writes text.
class LocaleRef {
public:
    explicit LocaleRef(LCID lcid) : m_lcid(lcid) {}
    // The locale is looked up on the first call and kept, so purely numeric conversions don't pay
    // for it. The reference is valid as long as this object lives.
    const OleLocale &get() const
    {
        if (!m_locale)
            m_locale = OleLocale::fromLcid(m_lcid);
        return *m_locale;
    }

private:
    LCID m_lcid;
    mutable std::optional<OleLocale> m_locale;
};

// A value on its way between types.
struct Number {
    // Tells which of `integer`, `real` and `exact` holds the value; the factory functions below
    // leave the other two at zero.
    enum Kind { Integer, Real, Decimal } kind = Integer;
    i128 integer = 0;
    double real = 0;
    Exact exact;
    std::optional<double> exactAsReal; // the decimal's value as a double, when already known
    bool beyondDecimal = false;        // a real read from text too large for a decimal

    static Number ofInteger(i128 v)
    {
        Number n;
        n.integer = v;
        return n;
    }
    static Number ofReal(double v)
    {
        Number n;
        n.kind = Real;
        n.real = v;
        return n;
    }
    static Number ofExact(const Exact &e)
    {
        Number n;
        n.kind = Decimal;
        n.exact = e;
        return n;
    }
};

// Turns the locale's text into the C form, then prefers an exact decimal to a double. Text that
// overflows a double is refused; text such as "1E+40", too large for a decimal, goes on as a real.
HRESULT numberFromText(BSTR text, const LocaleRef &locale, Number &out)
{
    const auto c = OleNumberFromText(BstrToQString(text), locale.get().locale);
    if (!c)
        return DISP_E_TYPEMISMATCH;
    const auto real = doubleFromText(*c);
    if (!real)
        return DISP_E_OVERFLOW;
    if (const auto exact = exactFromText(*c)) {
        out = Number::ofExact(*exact);
        // The double comes from the full text, since the decimal may have lost digits: "1E-40" is
        // 0 as a decimal but still converts to VT_R8 as 1E-40.
        out.exactAsReal = real;
    } else {
        out = Number::ofReal(*real);
        out.beyondDecimal = true;
    }
    return S_OK;
}

// Brings a source value into one of the three Number kinds, from which storeNumber builds the
// target. Known types without a numeric value give a type mismatch, unlisted ones a bad variant
// type.
HRESULT numberOf(const VARIANT &v, const LocaleRef &locale, Number &out)
{
    switch (v.vt) {
    case VT_EMPTY:
        out = Number::ofInteger(0);
        return S_OK;
    case VT_I1:
        out = Number::ofInteger(int8_t(v.cVal));
        return S_OK;
    case VT_UI1:
        out = Number::ofInteger(v.bVal);
        return S_OK;
    case VT_I2:
        out = Number::ofInteger(v.iVal);
        return S_OK;
    case VT_BOOL:
        // True is stored as -1 and keeps that value, so it becomes -1 in signed integers and in
        // reals.
        out = Number::ofInteger(v.boolVal);
        return S_OK;
    case VT_UI2:
        out = Number::ofInteger(v.uiVal);
        return S_OK;
    case VT_I4:
    case VT_INT:
        out = Number::ofInteger(v.lVal);
        return S_OK;
    case VT_UI4:
    case VT_UINT:
        out = Number::ofInteger(v.ulVal);
        return S_OK;
    case VT_I8:
        out = Number::ofInteger(v.llVal);
        return S_OK;
    case VT_UI8:
        out = Number::ofInteger(v.ullVal);
        return S_OK;
    case VT_R4:
        out = Number::ofReal(v.fltVal);
        return S_OK;
    case VT_R8:
    case VT_DATE:
        out = Number::ofReal(v.dblVal);
        return S_OK;
    case VT_CY:
        out = Number::ofExact(Exact::fromCy(v.cyVal));
        return S_OK;
    case VT_DECIMAL:
        out = Number::ofExact(Exact::fromDecimal(v.decVal));
        return S_OK;
    case VT_BSTR:
        return numberFromText(v.bstrVal, locale, out);
    case VT_ERROR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return DISP_E_TYPEMISMATCH;
    default:
        return DISP_E_BADVARTYPE;
    }
}

// Rounds first and checks the range afterwards: for VT_UI1, 255.4 becomes 255 and fits, while
// 255.5 becomes 256 and overflows. `out` may have been written even when the call fails.
HRESULT toInteger(const Number &n, i128 min, i128 max, i128 &out)
{
    switch (n.kind) {
    case Number::Integer:
        out = n.integer;
        break;
    case Number::Real: {
        if (!std::isfinite(n.real))
            return DISP_E_OVERFLOW;
        // nearbyint follows the current rounding mode, which by default is half to even. The range
        // test has to precede the cast to i128, as casting a value that doesn't fit is undefined.
        const long double r = std::nearbyint(static_cast<long double>(n.real));
        if (r < static_cast<long double>(min) || r > static_cast<long double>(max))
            return DISP_E_OVERFLOW;
        out = i128(r);
        return S_OK;
    }
    case Number::Decimal: {
        // Rounds the magnitude and applies the sign afterwards, so 2.5 gives 2 and -2.5 gives -2.
        const i128 m = i128(divideRounded(n.exact.mantissa, n.exact.scale));
        out = n.exact.negative ? -m : m;
        break;
    }
    }
    return out < min || out > max ? DISP_E_OVERFLOW : S_OK;
}

double toDouble(const Number &n)
{
    switch (n.kind) {
    case Number::Integer:
        return double(n.integer);
    case Number::Real:
        return n.real;
    case Number::Decimal:
        // Going through the decimal text gives a properly rounded double, where dividing a
        // converted mantissa by a power of ten could round twice. The mantissa is far below the
        // double's limit, so the fallback of 0 is not expected.
        return n.exactAsReal ? *n.exactAsReal : doubleFromText(n.exact.text()).value_or(0);
    }
    return 0;
}

// Computes the amount in ten-thousandths as a 128-bit integer and checks once at the end that it
// fits 64 bits. `out` is written on success alone.
HRESULT toCy(const Number &n, CY &out)
{
    constexpr i128 kMin = std::numeric_limits<int64_t>::min();
    constexpr i128 kMax = std::numeric_limits<int64_t>::max();
    i128 v = 0;
    switch (n.kind) {
    case Number::Integer:
        v = n.integer * CY_SCALE;
        break;
    case Number::Real: {
        // toInteger does the rounding and also catches a product that became infinite.
        const HRESULT hr = toInteger(Number::ofReal(n.real * double(CY_SCALE)), kMin, kMax, v);
        if (FAILED(hr))
            return hr;
        break;
    }
    case Number::Decimal: {
        const Exact &e = n.exact;
        // More than four decimals are rounded away: 1.23456 is 123456 with scale 5 and becomes
        // 12346, or 1.2346. Fewer are scaled up, by at most 10^4, which leaves a 96-bit mantissa
        // well inside 128 bits.
        const u128 m = e.scale > 4 ? divideRounded(e.mantissa, e.scale - 4) : e.mantissa * powerOf10(4 - e.scale);
        v = e.negative ? -i128(m) : i128(m);
        break;
    }
    }
    if (v < kMin || v > kMax)
        return DISP_E_OVERFLOW;
    out.int64 = int64_t(v);
    return S_OK;
}

HRESULT toExact(const Number &n, Exact &out)
{
    switch (n.kind) {
    case Number::Integer:
        out = Exact{n.integer < 0, n.integer < 0 ? u128(-n.integer) : u128(n.integer), 0};
        return S_OK;
    case Number::Real: {
        // Both tests are needed. "inf" has no digits and would be read as zero, and
        // 79228162514264337593543950336, one above the decimal limit, would shrink into range once
        // cut to 15 digits.
        if (!std::isfinite(n.real) || n.beyondDecimal)
            return DISP_E_OVERFLOW;
        // Fifteen significant digits make the double 0.1 the decimal 0.1, without the binary
        // remainder in its later digits.
        const auto e = exactFromText(formatReal(n.real, 15));
        if (!e)
            return DISP_E_OVERFLOW;
        out = *e;
        return S_OK;
    }
    case Number::Decimal:
        out = n.exact;
        return S_OK;
    }
    return E_UNEXPECTED;
}

// Tests the value without rounding it, so 0.3 counts as non-zero and converts to true.
bool isZero(const Number &n)
{
    switch (n.kind) {
    case Number::Integer:
        return n.integer == 0;
    case Number::Real:
        return n.real == 0;
    case Number::Decimal:
        return n.exact.mantissa == 0;
    }
    return true;
}

bool isUnsignedInteger(VARTYPE vt)
{
    return vt == VT_UI1 || vt == VT_UI2 || vt == VT_UI4 || vt == VT_UINT || vt == VT_UI8;
}

// The range comes from the field's type, while `vt` is passed separately because VT_I4 and VT_INT,
// for example, share a field. On failure neither the field nor the type is changed.
template <class T> HRESULT storeInteger(const Number &n, T &field, VARIANT &out, VARTYPE vt)
{
    i128 v;
    const HRESULT hr = toInteger(n, i128(std::numeric_limits<T>::min()), i128(std::numeric_limits<T>::max()), v);
    if (FAILED(hr))
        return hr;
    field = T(v);
    out.vt = vt;
    return S_OK;
}

// Stores a number as a numeric, boolean, currency, decimal or date value of type `vt`.
HRESULT storeNumber(const Number &n, VARTYPE vt, VARIANT &out)
{
    switch (vt) {
    case VT_I1:
        // The cast makes the range -128 to 127 whether or not plain char is signed.
        return storeInteger(n, reinterpret_cast<int8_t &>(out.cVal), out, vt);
    case VT_UI1:
        return storeInteger(n, out.bVal, out, vt);
    case VT_I2:
        return storeInteger(n, out.iVal, out, vt);
    case VT_UI2:
        return storeInteger(n, out.uiVal, out, vt);
    case VT_I4:
    case VT_INT:
        return storeInteger(n, out.lVal, out, vt);
    case VT_UI4:
    case VT_UINT:
        return storeInteger(n, out.ulVal, out, vt);
    case VT_I8:
        return storeInteger(n, out.llVal, out, vt);
    case VT_UI8:
        return storeInteger(n, out.ullVal, out, vt);
    case VT_R4: {
        const double d = toDouble(n);
        // Refuses finite values beyond the float range, such as 1E+39; infinities and NaN pass
        // through.
        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
            return DISP_E_OVERFLOW;
        out.fltVal = float(d);
        out.vt = vt;
        return S_OK;
    }
    case VT_R8:
        out.dblVal = toDouble(n);
        out.vt = vt;
        return S_OK;
    case VT_DATE: {
        const double d = toDouble(n);
        if (!IsValidDate(d))
            return DISP_E_OVERFLOW;
        out.date = d;
        out.vt = vt;
        return S_OK;
    }
    case VT_BOOL:
        out.boolVal = isZero(n) ? VARIANT_FALSE : VARIANT_TRUE;
        out.vt = vt;
        return S_OK;
    case VT_CY: {
        const HRESULT hr = toCy(n, out.cyVal);
        if (SUCCEEDED(hr))
            out.vt = vt;
        return hr;
    }
    case VT_DECIMAL: {
        Exact e;
        const HRESULT hr = toExact(n, e);
        if (FAILED(hr))
            return hr;
        // The type has to be set after the decimal: in the Automation layout the DECIMAL overlies
        // the whole VARIANT, including `vt`.
        out.decVal = e.toDecimal();
        out.vt = vt;
        return S_OK;
    }
    default:
        return DISP_E_BADVARTYPE;
    }
}

// The new string belongs to `out`; the type is set once the allocation has succeeded, so a failed
// call leaves nothing to free.
HRESULT storeText(const QString &text, VARIANT &out)
{
    out.bstrVal = SysAllocString(text);
    if (!out.bstrVal)
        return E_OUTOFMEMORY;
    out.vt = VT_BSTR;
    return S_OK;
}

// Reals and dates are handled before numberOf because they need their own digit counts or formats.
// What is left arrives as an integer or a decimal.
HRESULT toText(const VARIANT &src, const LocaleRef &locale, USHORT flags, VARIANT &out)
{
    switch (src.vt) {
    case VT_EMPTY:
        return storeText(QString(), out);
    case VT_BOOL:
        if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL))
            return storeText(src.boolVal ? QStringLiteral("True") : QStringLiteral("False"), out);
        // Without either flag the stored number is written, so true reads "-1".
        return storeText(QString::number(src.boolVal), out);
    case VT_R4:
        return storeText(OleNumberToText(formatReal(src.fltVal, 7), locale.get().locale), out);
    case VT_R8:
        return storeText(OleNumberToText(formatReal(src.dblVal, 15), locale.get().locale), out);
    case VT_DATE: {
        const QString text = OleDateToText(src.date, locale.get());
        return text.isEmpty() ? E_INVALIDARG : storeText(text, out);
    }
    default:
        break;
    }
    Number n;
    const HRESULT hr = numberOf(src, locale, n);
    if (FAILED(hr))
        return hr;
    if (n.kind == Number::Decimal)
        return storeText(OleNumberToText(n.exact.text(), locale.get().locale), out);
    const bool negative = n.integer < 0;
    // The negation is done in 128 bits, so the smallest VT_I8 value is written correctly.
    const std::string digits = digitsOf(negative ? u128(-n.integer) : u128(n.integer));
    return storeText(QString::fromLatin1(((negative ? "-" : "") + digits).c_str()), out);
}

// Tries the boolean words first, ignoring outer spaces; the forms with # must match in case. Other
// text has to be a number, so "0.5" is true and "abc" is a type mismatch.
HRESULT toBool(const VARIANT &src, const LocaleRef &locale, VARIANT &out)
{
    if (src.vt == VT_BSTR) {
        const QString text = BstrToQString(src.bstrVal).trimmed();
        const bool yes =
            text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text == QLatin1String("#TRUE#");
        const bool no =
            text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || text == QLatin1String("#FALSE#");
        if (yes || no) {
            out.boolVal = yes ? VARIANT_TRUE : VARIANT_FALSE;
            out.vt = VT_BOOL;
            return S_OK;
        }
    }
    Number n;
    const HRESULT hr = numberOf(src, locale, n);
    return FAILED(hr) ? hr : storeNumber(n, VT_BOOL, out);
}

HRESULT toInterface(const VARIANT &src, VARTYPE vt, VARIANT &out)
{
    if (src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH)
        return DISP_E_TYPEMISMATCH;
    // Without IDispatch on this platform only the IUnknown identity can be asked for.
    if (vt == VT_DISPATCH)
        return E_NOINTERFACE;
    // A null source pointer converts successfully to a null pointer. Otherwise QueryInterface
    // supplies a new reference, which `out` then owns.
    out.punkVal = nullptr;
    if (src.punkVal) {
        const HRESULT hr = src.punkVal->QueryInterface(IUnknown::iid(), reinterpret_cast<void **>(&out.punkVal));
        if (FAILED(hr))
            return hr;
    }
    out.vt = vt;
    return S_OK;
}

// Expects `out` to be an empty VARIANT and `src` to be already dereferenced. The order of the
// tests matters: equal types are copied before anything is refused, so arrays and VT_NULL can be
// converted to themselves.
HRESULT convert(const VARIANT &src, VARTYPE vt, const LocaleRef &locale, USHORT flags, VARIANT &out)
{
    if (src.vt == vt)
        return VariantCopy(&out, &src);
    // `out` is already empty, so there is nothing to store. This holds for a VT_NULL or array
    // source too, as the test below comes later.
    if (vt == VT_EMPTY)
        return S_OK;
    if ((vt & (VT_ARRAY | VT_BYREF)) || (src.vt & VT_ARRAY) || src.vt == VT_NULL || vt == VT_NULL)
        return DISP_E_TYPEMISMATCH;
    switch (vt) {
    case VT_BSTR:
        return toText(src, locale, flags, out);
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return toInterface(src, vt, out);
    case VT_ERROR:
        return DISP_E_TYPEMISMATCH;
    case VT_BOOL:
        return toBool(src, locale, out);
    case VT_DATE:
        // Text is parsed as a date here; other sources pass through storeNumber, which takes their
        // number as the date value.
        if (src.vt == VT_BSTR) {
            const auto date = OleDateFromText(BstrToQString(src.bstrVal), locale.get());
            if (!date)
                return DISP_E_TYPEMISMATCH;
            out.date = *date;
            out.vt = VT_DATE;
            return S_OK;
        }
        break;
    default:
        break;
    }
    // A boolean's bits carry over into unsigned types: true is 0xFF, 0xFFFF, ...
    if (src.vt == VT_BOOL && isUnsignedInteger(vt)) {
        const uint64_t mask = vt == VT_UI1 ? 0xFF : vt == VT_UI2 ? 0xFFFF : vt == VT_UI8 ? ~0ULL : 0xFFFFFFFF;
        // Sign extension turns -1 into all ones and the mask cuts it to the target's width: VT_UI2
        // gets 65535. By way of storeNumber, -1 would be out of range. Narrower fields read the
        // low bytes of the union, which relies on little-endian order.
        out.ullVal = uint64_t(int64_t(src.boolVal)) & mask;
        out.vt = vt;
        return S_OK;
    }
    Number n;
    const HRESULT hr = numberOf(src, locale, n);
    return FAILED(hr) ? hr : storeNumber(n, vt, out);
}

} // namespace

HRESULT VariantChangeType(VARIANTARG *dest, const VARIANTARG *src, USHORT flags, VARTYPE vt)
{
    return VariantChangeTypeEx(dest, src, LOCALE_USER_DEFAULT, flags, vt);
}

// Converts into a local result and touches `dest` last, so a failed conversion leaves it as it was
// and `dest` may be the same variable as `src`.
HRESULT VariantChangeTypeEx(VARIANTARG *dest, const VARIANTARG *src, LCID lcid, USHORT flags, VARTYPE vt)
{
    if (!dest || !src)
        return E_INVALIDARG;
    // Read a by-reference source through its reference.
    VARIANT value;
    // VariantCopyInd clears its target first, so the target must be a valid empty VARIANT;
    // all-zero memory is VT_EMPTY.
    std::memset(&value, 0, sizeof value);
    HRESULT hr = VariantCopyInd(&value, src);
    if (FAILED(hr))
        return hr;
    VARIANT result;
    std::memset(&result, 0, sizeof result);
    hr = convert(value, vt, LocaleRef(lcid), flags, result);
    VariantClear(&value);
    // Releases the old content of `dest`. If that fails, the converted result is freed below; if
    // it succeeds, the plain assignment hands over ownership and `result` must not be cleared.
    if (SUCCEEDED(hr))
        hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    *dest = result;
    return S_OK;
}
