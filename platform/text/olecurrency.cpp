/*
 * Does currency arithmetic on 64-bit counts of ten-thousandths, with a status that marks an amount
 * as valid, null or invalid. Addition and subtraction detect overflow first and leave combined to
 * settle the status of the result. Construction from and conversion to a variant carry the null
 * status across as VT_NULL.
 */
#include "platform/text/olecurrency.h"

namespace {

COleCurrency combined(const COleCurrency &a, const COleCurrency &b, bool overflow, LONGLONG sum)
{
    // Overflow matters only when both operands are valid; otherwise the computed sum is ignored
    // and invalid takes precedence over null.
    if (a.IsValid() && b.IsValid()) {
        COleCurrency result = COleCurrency::FromInt64(overflow ? 0 : sum);
        if (overflow)
            result.SetStatus(COleCurrency::invalid);
        return result;
    }
    COleCurrency result;
    result.SetStatus(a.GetStatus() == COleCurrency::invalid || b.GetStatus() == COleCurrency::invalid
                         ? COleCurrency::invalid
                         : COleCurrency::null);
    return result;
}

} // namespace

// Both parts are added with their signs: 12 and 3450 give 123450, while -1 and -5000 give -15000,
// or -1.5.
COleCurrency::COleCurrency(LONGLONG units, LONG fractionalUnits)
{
    LONGLONG scaled = 0;
    if (__builtin_mul_overflow(units, CY_SCALE, &scaled) ||
        __builtin_add_overflow(scaled, LONGLONG(fractionalUnits), &m_cur.int64)) {
        // The overflow builtin stores the wrapped value, so the amount is reset.
        m_cur.int64 = 0;
        m_status = invalid;
    }
}

COleCurrency::COleCurrency(const VARIANT &value)
{
    if (value.vt == VT_CY) {
        m_cur = value.cyVal;
        return;
    }
    if (value.vt == VT_NULL) {
        m_status = null;
        return;
    }
    VARIANT converted;
    VariantInit(&converted);
    // No VariantClear is needed afterwards, as a VT_CY value owns no resources.
    if (FAILED(VariantChangeType(&converted, &value, 0, VT_CY))) {
        m_status = invalid;
        return;
    }
    m_cur = converted.cyVal;
}

COleCurrency COleCurrency::FromInt64(LONGLONG tenThousandths)
{
    CY amount;
    amount.int64 = tenThousandths;
    return COleCurrency(amount);
}

COleCurrency COleCurrency::Null()
{
    COleCurrency result;
    result.m_status = null;
    return result;
}

Variant COleCurrency::ToVariant() const
{
    switch (m_status) {
    case valid:
        return Variant::fromCy(m_cur);
    case null: {
        Variant v;
        v.vt = VT_NULL;
        return v;
    }
    case invalid:
        break;
    }
    // Every invalid amount is reported as an overflow error, even one that came from a failed
    // conversion.
    return Variant::fromError(DISP_E_OVERFLOW);
}

COleCurrency operator+(const COleCurrency &a, const COleCurrency &b)
{
    LONGLONG sum = 0;
    const bool overflow = __builtin_add_overflow(a.m_cur.int64, b.m_cur.int64, &sum);
    return combined(a, b, overflow, sum);
}

COleCurrency operator-(const COleCurrency &a, const COleCurrency &b)
{
    LONGLONG difference = 0;
    const bool overflow = __builtin_sub_overflow(a.m_cur.int64, b.m_cur.int64, &difference);
    return combined(a, b, overflow, difference);
}

COleCurrency COleCurrency::operator-() const
{
    // Subtracting reuses the overflow check, since the lowest LONGLONG has no positive
    // counterpart.
    return COleCurrency() - *this;
}
