/*
 * Turns a detail value into text, into the type of its field, or into an order against another
 * value. CompareDetailValues settles empty values, texts and graphics first, and only then
 * converts both sides with ConvertDetailValue and compares the typed members. Failed conversions
 * travel through all of this as empty values, not as errors.
 */
#include "model/details/detailvalue.h"

#include "foundation/text/datetext.h"
#include "platform/com/bstr.h"
#include "model/details/detailsfields.h"

#include <cmath>

namespace {

// The value converted to `vt`; empty when the conversion fails.
Variant Converted(const VARIANT &value, VARTYPE vt)
{
    Variant out;
    if (FAILED(VariantChangeType(&out, &value, 0, vt)))
        out.clear();
    return out;
}

template <class T> int Sign(T a, T b)
{
    // Comparing instead of subtracting cannot overflow for integers that lie far apart.
    return a < b ? -1 : b < a ? 1 : 0;
}

} // namespace

CString DetailValueToText(const VARIANT &value)
{
    switch (value.vt) {
    case VT_EMPTY:
        return CString();
    case VT_I4:
        return CString(QString::number(value.lVal));
    case VT_R8: {
        // The magnitude is rounded, halves going up, and the sign is put back afterwards: 0.125
        // becomes 12.5, then 13, then "0.13", and -0.125 gives "-0.13".
        const QString digits = QString::number(std::round(std::fabs(value.dblVal) * 100.0) / 100.0, 'f', 2);
        return CString(value.dblVal < 0 ? u'-' + digits : digits);
    }
    case VT_DATE:
        return FormatShortDateNumericText(value.date);
    case VT_BSTR:
        return BstrToCString(value.bstrVal);
    default: {
        const Variant text = Converted(value, VT_BSTR);
        return text.vt == VT_BSTR ? BstrToCString(text.bstrVal) : CString();
    }
    }
}

Variant ConvertDetailValue(const VARIANT &value, int type)
{
    switch (type) {
    case DetailText:
        if (value.vt == VT_DATE)
            return Variant(FormatShortDateNumericText(value.date));
        return Converted(value, VT_BSTR);
    case DetailInteger:
        return Converted(value, VT_I4);
    case DetailReal:
        return Converted(value, VT_R8);
    case DetailCurrency:
        return Converted(value, VT_CY);
    case DetailYesNo:
        return Converted(value, VT_BOOL);
    case DetailDate:
        // VariantChangeType would turn an empty value into day zero, 30 December 1899, so empty is
        // answered before it.
        if (value.vt == VT_EMPTY)
            return Variant();
        if (value.vt == VT_BSTR) {
            const std::optional<DATE> date = ParseDateText(BstrToCString(value.bstrVal));
            return date ? Variant::fromDate(*date) : Variant();
        }
        return Converted(value, VT_DATE);
    default:
        return Variant();
    }
}

int CompareDetailValues(const VARIANT &a, const VARIANT &b, int type)
{
    const bool aEmpty = a.vt == VT_EMPTY;
    const bool bEmpty = b.vt == VT_EMPTY;
    if (type == DetailText && !aEmpty && !bEmpty)
        return Sign(DetailValueToText(a).CollateNoCase(DetailValueToText(b)), 0);
    // With only `a` empty this is 0 - 1 = -1, so `a` sorts first; two empty values give 0.
    if (aEmpty || bEmpty)
        return bEmpty - aEmpty;
    // Must come before the conversion, which gives empty for graphics and would make them all
    // equal.
    if (type == DetailGraphic)
        return Sign(DetailValueToText(a).Compare(DetailValueToText(b)), 0);

    const Variant x = ConvertDetailValue(a, type);
    const Variant y = ConvertDetailValue(b, type);
    // A value that does not convert ties with every other non-empty value.
    if (x.isEmpty() || y.isEmpty())
        return 0;
    switch (type) {
    case DetailInteger:
        return Sign(x.lVal, y.lVal);
    case DetailReal:
        return Sign(x.dblVal, y.dblVal);
    case DetailDate:
        return Sign(x.date, y.date);
    case DetailCurrency:
        // Currency is a 64-bit integer scaled by 10,000, so this comparison is exact.
        return Sign(x.cyVal.int64, y.cyVal.int64);
    case DetailYesNo: // VARIANT_TRUE is -1: yes sorts before no
        return Sign(x.boolVal, y.boolVal);
    default:
        return 0;
    }
}
