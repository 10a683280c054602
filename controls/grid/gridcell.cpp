/*
 * Converts between a cell's value and its text, and copies cells with their separately held user
 * data. GridTextFromValue picks a conversion by cell type and stores carriage returns as pilcrows
 * for lists and strings; GridValueFromText undoes the pilcrows and parses the text. Numbers are
 * read leniently from the start of the text, so trailing characters are ignored, while a date or
 * amount that fails to parse becomes an empty value.
 */
#include "controls/grid/gridcell.h"

#include "foundation/text/datetext.h"
#include "foundation/text/localetext.h"
#include "platform/text/olecurrency.h"

#include <QLocale>
#include <cmath>
#include <limits>

// The fields are copied by hand because m_userData, a unique_ptr, cannot be copied; the copy gets
// its own Variant. The copy constructor goes through here as well, so a field added to the class
// must be added here.
CGridCell &CGridCell::operator=(const CGridCell &other)
{
    if (this == &other)
        return *this;
    text = other.text;
    value = other.value;
    bkColour = other.bkColour;
    fgColour = other.fgColour;
    format = other.format;
    userValue = other.userValue;
    image = other.image;
    state = other.state;
    font = other.font;
    type = other.type;
    ellipsis = other.ellipsis;
    typeParam = other.typeParam;
    textAbsent = other.textAbsent;
    m_userData = other.m_userData ? std::make_unique<Variant>(*other.m_userData) : nullptr;
    return *this;
}

const VARIANT &CGridCell::UserData() const
{
    static const Variant empty;
    return m_userData ? *m_userData : empty;
}

void CGridCell::SetUserData(const VARIANT &data)
{
    // An empty value frees the allocation. Otherwise the new Variant is built before the old one
    // is released, so data may refer to this cell's own UserData().
    if (data.vt == VT_EMPTY)
        m_userData.reset();
    else
        m_userData = std::make_unique<Variant>(data);
}

// A pilcrow already in the text is kept, and FromStoredText returns it as a carriage return.
CString ToStoredText(const CString &text)
{
    if (text.Find(u'\r') < 0)
        return text; // shared, not copied
    CString stored = text;
    stored.Replace(u'\r', kPilcrow);
    return stored;
}

CString FromStoredText(const CString &text)
{
    if (text.Find(kPilcrow) < 0)
        return text;
    CString editable = text;
    editable.Replace(kPilcrow, u'\r');
    return editable;
}

namespace {

bool isSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}
bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The leading decimal integer as the C runtime reads it (spaces, a sign, digits; clamped to 32 bits);
// 0 without digits.
LONG leadingInteger(const CString &text)
{
    int i = 0;
    const int n = text.GetLength();
    while (i < n && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long magnitude = 0;
    // The cap at 2^32 keeps a long run of digits from overflowing and still lies outside the LONG
    // range, so the final clamp settles it: "99999999999" becomes 2147483647, while "-12abc"
    // becomes -12.
    for (; i < n && isDigit(text[i]); ++i)
        magnitude = std::min<long long>(magnitude * 10 + (text[i] - u'0'), 1LL << 32);
    const long long value = negative ? -magnitude : magnitude;
    return LONG(std::max<long long>(std::numeric_limits<LONG>::min(),
                                    std::min<long long>(value, std::numeric_limits<LONG>::max())));
}

// The leading floating-point number in the C locale (spaces, sign, digits, point, exponent); 0
// without one.
double leadingDouble(const CString &text)
{
    int i = 0;
    const int n = text.GetLength();
    while (i < n && isSpace(text[i]))
        ++i;
    const int start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    int digits = 0;
    for (; i < n && isDigit(text[i]); ++i)
        ++digits;
    if (i < n && text[i] == u'.')
        for (++i; i < n && isDigit(text[i]); ++i)
            ++digits;
    if (digits == 0)
        return 0;
    int end = i;
    // An exponent counts only when a digit follows it: "2.5e3x" reads as 2500, and "1e" as 1
    // because end stays before the e.
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        int j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j]))
                ++j;
            end = j;
        }
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(text.qstring().mid(start, end - start), &ok);
    return ok ? value : 0;
}

// `value` changed to `vt`; false when it cannot be.
bool changed(Variant &out, const VARIANT &value, VARTYPE vt)
{
    return SUCCEEDED(VariantChangeType(&out, &value, 0, vt));
}

CString decimalText(double value, int decimals)
{
    decimals = std::max(0, std::min(decimals, 20));
    // The digits come from the absolute value so that the sign can be decided after rounding: with
    // 2 decimals -1.5 gives "-1.50" and -0.004 gives "0.00". With 0 decimals the point is still
    // written, so 3 gives "3.".
    QString digits = QString::number(std::fabs(value), 'f', decimals);
    if (decimals == 0)
        digits += QLatin1Char('.');
    // A value that rounds to zero is written without a sign.
    const bool anyNonZero = std::any_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() && c != '0'; });
    if (value < 0 && anyNonZero)
        digits.prepend(QLatin1Char('-'));
    return CString(digits);
}

} // namespace

CString GridTextFromValue(int type, int typeParam, const VARIANT &value, const GridValueList *values,
                          const CString &current)
{
    Variant converted;
    switch (type) {
    case GVT_LIST:
        // The first pair equal to the value wins; no list or no match gives an empty text.
        if (values)
            for (const auto &pair : *values)
                if (pair.first == value)
                    return ToStoredText(pair.second);
        return CString();
    case GVT_STRING:
        // A text value needs no converted copy.
        if (value.vt == VT_BSTR)
            return ToStoredText(BstrToCString(value.bstrVal));
        return changed(converted, value, VT_BSTR) ? ToStoredText(BstrToCString(converted.bstrVal)) : CString();
    case GVT_INTEGER:
        // No value shows an empty cell, not the 0 an empty value converts to.
        if (value.vt == VT_EMPTY || !changed(converted, value, VT_I4))
            return CString();
        return CString(QString::number(converted.lVal));
    case GVT_DECIMAL:
        // Unlike the integer, date and currency types, an empty value is not turned away here and
        // shows as zero, "0.00" with 2 decimals.
        return changed(converted, value, VT_R8) ? decimalText(converted.dblVal, typeParam) : CString();
    case GVT_DATE:
        if (value.vt == VT_EMPTY || !changed(converted, value, VT_DATE))
            return CString();
        return FormatShortDateNumericText(converted.date);
    case GVT_CURRENCY: {
        if (value.vt == VT_EMPTY)
            return CString();
        const COleCurrency amount(value);
        return amount.IsValid() ? FormatCurrencyText(amount) : CString();
    }
    default:
        return current;
    }
}

Variant GridValueFromText(int type, const CString &stored)
{
    // Only types 2 to 6 pass, which leaves currency alone for the default branch below.
    if (stored.IsEmpty() || !ValueFollowsText(type))
        return Variant();
    const CString text = FromStoredText(stored);
    switch (type) {
    case GVT_STRING:
        return Variant(text);
    case GVT_INTEGER:
        // Text without leading digits gives 0 here and for decimals, not an empty value.
        return Variant(int32_t(leadingInteger(text)));
    case GVT_DECIMAL:
        return Variant(leadingDouble(text));
    case GVT_DATE: {
        const std::optional<DATE> date = ParseDateText(text);
        return date ? Variant::fromDate(*date) : Variant();
    }
    default: {
        const COleCurrency amount = ParseCurrencyText(text);
        return amount.IsValid() ? Variant::fromCy(amount.GetCy()) : Variant();
    }
    }
}
