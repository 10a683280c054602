#pragma once
// COleCurrency: an amount of money as a signed 64-bit count of ten-thousandths (the CURRENCY of a
// VARIANT) with a status: valid, invalid (a failed conversion or an overflow) or null (no amount).
// Its VARIANT form is VT_CY; formatting and parsing text belong to the locale helpers.
#include "platform/com/variant.h"

class COleCurrency {
public:
    enum CurrencyStatus { valid = 0, invalid = 1, null = 2 };

    // A valid zero.
    COleCurrency() = default;
    // A valid amount.
    COleCurrency(CY amount) : m_cur(amount) {}
    // units + fractionalUnits / 10,000, both signed; invalid when the sum leaves 64 bits.
    COleCurrency(LONGLONG units, LONG fractionalUnits);
    // VT_CY is taken as it is and VT_NULL gives null; other types are converted to VT_CY, and a value
    // that cannot be converted gives invalid with amount 0.
    explicit COleCurrency(const VARIANT &value);

    static COleCurrency FromInt64(LONGLONG tenThousandths);
    static COleCurrency Null();

    CurrencyStatus GetStatus() const { return m_status; }
    void SetStatus(CurrencyStatus status) { m_status = status; }
    // The amount in ten-thousandths; meaningful only while valid.
    LONGLONG GetInt64() const { return m_cur.int64; }
    CY GetCy() const { return m_cur; }
    bool IsValid() const { return m_status == valid; }

    // VT_CY when valid, VT_NULL when null, VT_ERROR DISP_E_OVERFLOW when invalid, so that a null
    // amount survives the VARIANT form.
    Variant ToVariant() const;

    // Sums and differences of two valid amounts; an overflow gives invalid. Otherwise the result is
    // invalid when either side is invalid, else null.
    friend COleCurrency operator+(const COleCurrency &a, const COleCurrency &b);
    friend COleCurrency operator-(const COleCurrency &a, const COleCurrency &b);
    COleCurrency operator-() const;

    // Equal when both status and amount are equal (the amount of a non-valid value included).
    friend bool operator==(const COleCurrency &a, const COleCurrency &b)
    {
        return a.m_status == b.m_status && a.m_cur.int64 == b.m_cur.int64;
    }
    friend bool operator!=(const COleCurrency &a, const COleCurrency &b) { return !(a == b); }
    // Order of the amounts alone.
    friend bool operator<(const COleCurrency &a, const COleCurrency &b) { return a.m_cur.int64 < b.m_cur.int64; }

private:
    CY m_cur{};
    CurrencyStatus m_status = valid;
};
