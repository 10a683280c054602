/*
 * Implements a tagged value that carries data between VARIANTs, typed memory and SQL parameters or
 * columns. The From functions set a tag and the member that belongs to it, and the conversions
 * switch on that tag to pick the member to read. Text, dates and blobs become numbers by way of
 * their text form, while decimals and currency get their text from VariantChangeType. A type that
 * cannot be handled is thrown as a bare HRESULT, which a handler for std::exception does not
 * catch.
 */
#include "sql/value.h"

#include "foundation/text/texthelpers.h"
#include "platform/text/codepage.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

namespace sql {

namespace {

// Converts through the platform's VARIANT rules (the user's locale); false when they refuse.
bool ChangeVariant(const VARIANT &from, VARTYPE type, Variant &to)
{
    HRESULT hr = VariantChangeType(&to, &from, 0, type);
    if (hr == E_OUTOFMEMORY)
        throw std::bad_alloc();
    return SUCCEEDED(hr);
}

Variant DecimalVariant(const DECIMAL &d)
{
    Variant v;
    v.decVal = d;
    // The DECIMAL overlays the VARIANT's type field, so the type is set after the copy; the other
    // way round, the copy would overwrite it.
    v.vt = VT_DECIMAL;
    return v;
}

// The attribute lets the compiler check the arguments against the format, which a plain variadic
// function would not get.
[[gnu::format(printf, 1, 2)]] std::string Printed(const char *format, ...);
std::string Printed(const char *format, ...)
{
    // The longest form, a date and time of six ten-digit fields, takes 65 characters.
    char buffer[96];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the full text needs, not what it stored, and a negative number
    // on failure. The clamp turns a failure into an empty string and caps the length at 95, the
    // last place being taken by the terminating zero.
    return std::string(buffer, std::min(size_t(std::max(n, 0)), sizeof buffer - 1));
}

// Text bytes of any code page as Qt text; the program's narrow text (code page 0) is UTF-8.
QString DecodeText(const TextBytes &text)
{
    const int length = int(text.bytes.size());
    if (text.codePage == CP_ACP || text.codePage == CP_UTF8)
        return QString::fromUtf8(text.bytes.data(), length);
    // The first call only counts the UTF-16 units and the second fills a string of that size. The
    // length is passed explicitly, so zero bytes inside the text do not end it.
    int units = MultiByteToWideChar(UINT(text.codePage), 0, text.bytes.data(), length, nullptr, 0);
    QString out(units, QChar());
    MultiByteToWideChar(UINT(text.codePage), 0, text.bytes.data(), length, reinterpret_cast<char16_t *>(out.data()),
                        units);
    return out;
}

} // namespace

Value Value::FromInt16(int16_t v)
{
    Value out;
    out.m_tag = Tag::Int16;
    out.m_scalar.i16 = v;
    return out;
}

Value Value::FromInt32(int32_t v)
{
    Value out;
    out.m_tag = Tag::Int32;
    out.m_scalar.i32 = v;
    return out;
}

Value Value::FromUInt32(uint32_t v)
{
    Value out;
    out.m_tag = Tag::UInt32;
    out.m_scalar.u32 = v;
    return out;
}

Value Value::FromFloat(float v)
{
    Value out;
    out.m_tag = Tag::Float;
    out.m_scalar.f = v;
    return out;
}

Value Value::FromDouble(double v)
{
    Value out;
    out.m_tag = Tag::Double;
    out.m_scalar.d = v;
    return out;
}

Value Value::FromDateTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, uint32_t second)
{
    Value out;
    out.m_tag = Tag::DateTime;
    out.m_dateTime = {year, month, day, hour, minute, second};
    return out;
}

Value Value::FromDecimal(const DECIMAL &v)
{
    Value out;
    out.m_tag = Tag::Decimal;
    out.m_decimal = v;
    return out;
}

Value Value::FromText(const CString &text)
{
    Value out;
    out.m_tag = Tag::Text;
    out.m_text.codePage = CP_UTF8;
    out.m_text.bytes = text.qstring().toStdString();
    return out;
}

// Null and an empty text are different values to the database; use FromText where a column must
// hold an empty string.
Value Value::FromTextOrNull(const CString &text)
{
    return text.IsEmpty() ? Value() : FromText(text);
}

Value Value::FromAnsiText(const std::string &text)
{
    Value out;
    out.m_tag = Tag::Text;
    out.m_text.bytes = text;
    return out;
}

Value Value::FromAnsiTextOrNull(const std::string &text)
{
    return text.empty() ? Value() : FromAnsiText(text);
}

Value Value::FromStdString(const char *bytes, size_t length)
{
    return FromAnsiText(std::string(bytes, length));
}

Value Value::FromUtf8(const char *bytes, size_t length)
{
    // FromStdString marks the bytes as code page 0, so the mark is corrected afterwards; the bytes
    // themselves are not converted.
    Value out = FromStdString(bytes, length);
    out.m_text.codePage = CP_UTF8;
    return out;
}

Value Value::FromBlob(const QByteArray &bytes)
{
    Value out;
    out.m_tag = Tag::Blob;
    out.m_blob = bytes;
    return out;
}

// Types with a public factory go through it; Int8, UInt8, UInt16, Bool and Currency have none, so
// their tag and member are set here. Both must be set together, since the conversions trust the
// tag to name the filled member.
Value Value::FromVariant(const VARIANT &v)
{
    Value out;
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
        // `out` is already Null as constructed.
        break;
    case VT_I1:
        out.m_tag = Tag::Int8;
        out.m_scalar.i8 = v.cVal;
        break;
    case VT_UI1:
        out.m_tag = Tag::UInt8;
        out.m_scalar.u8 = v.bVal;
        break;
    case VT_I2:
        out = FromInt16(v.iVal);
        break;
    case VT_UI2:
        out.m_tag = Tag::UInt16;
        out.m_scalar.u16 = v.uiVal;
        break;
    case VT_I4:
        out = FromInt32(v.lVal);
        break;
    case VT_UI4:
        out = FromUInt32(v.ulVal);
        break;
    case VT_R4:
        out = FromFloat(v.fltVal);
        break;
    case VT_R8:
        out = FromDouble(v.dblVal);
        break;
    case VT_BOOL:
        out.m_tag = Tag::Bool;
        // VARIANT_TRUE is -1; it is stored as 1, so a true value always reads as 1 in ToInt and
        // ToAnsiString.
        out.m_scalar.b = v.boolVal != 0;
        break;
    case VT_BSTR:
        // A null BSTR counts as an empty string: SysStringLen gives 0 for it, and the result is an
        // empty Text, not Null.
        out = FromText(CString(v.bstrVal ? v.bstrVal : u"", int(SysStringLen(v.bstrVal))));
        break;
    case VT_DATE: {
        SYSTEMTIME st;
        // A date that does not convert becomes a DateTime with 4294967295 in all six fields
        // instead of an error. These are the ten-digit fields that the buffer in Printed has to
        // hold.
        if (VariantTimeToSystemTime(v.date, &st))
            out = FromDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
        else
            out = FromDateTime(~0u, ~0u, ~0u, ~0u, ~0u, ~0u);
        break;
    }
    case VT_CY:
        out.m_tag = Tag::Currency;
        out.m_currency = v.cyVal.int64;
        break;
    case VT_DECIMAL:
        out = FromDecimal(v.decVal);
        break;
    default:
        throw HRESULT(E_INVALIDARG);
    }
    return out;
}

// `address` must point to a live object of exactly the type the tag names, as the cast cannot
// check it. The contents are copied now, so later changes to the object do not reach the returned
// value.
Value Value::FromReference(Tag tag, const void *address)
{
    Value out;
    out.m_tag = tag;
    switch (tag) {
    case Tag::Int8:
        out.m_scalar.i8 = *static_cast<const int8_t *>(address);
        break;
    case Tag::UInt8:
        out.m_scalar.u8 = *static_cast<const uint8_t *>(address);
        break;
    case Tag::Int16:
        out.m_scalar.i16 = *static_cast<const int16_t *>(address);
        break;
    case Tag::UInt16:
        out.m_scalar.u16 = *static_cast<const uint16_t *>(address);
        break;
    case Tag::Int32:
        out.m_scalar.i32 = *static_cast<const int32_t *>(address);
        break;
    case Tag::UInt32:
        out.m_scalar.u32 = *static_cast<const uint32_t *>(address);
        break;
    case Tag::Float:
        out.m_scalar.f = *static_cast<const float *>(address);
        break;
    case Tag::Double:
        out.m_scalar.d = *static_cast<const double *>(address);
        break;
    case Tag::Bool:
        // Any non-zero byte counts as true and is stored as 1.
        out.m_scalar.b = *static_cast<const uint8_t *>(address) != 0;
        break;
    case Tag::Text:
        out.m_text = *static_cast<const TextBytes *>(address);
        break;
    case Tag::DateTime:
        out.m_dateTime = *static_cast<const DateTimeFields *>(address);
        break;
    case Tag::Currency:
        out.m_currency = *static_cast<const int64_t *>(address);
        break;
    case Tag::Blob:
        out.m_blob = *static_cast<const QByteArray *>(address);
        break;
    default:
        throw HRESULT(E_INVALIDARG);
    }
    return out;
}

// The result is a copy, so changing it does not change this value.
Value Value::Assign(const Value &v)
{
    *this = v;
    return *this;
}

// Widening to 64 bits keeps a UInt32 positive: 4294967295 stays so here, and only ToInt's
// narrowing makes it -1. Tags that are not integers give 0, not an error.
int64_t Value::GetScalarInt() const
{
    switch (m_tag) {
    case Tag::Int8:
        return m_scalar.i8;
    case Tag::UInt8:
        return m_scalar.u8;
    case Tag::Int16:
        return m_scalar.i16;
    case Tag::UInt16:
        return m_scalar.u16;
    case Tag::Int32:
        return m_scalar.i32;
    case Tag::UInt32:
        return m_scalar.u32;
    case Tag::Bool:
        return m_scalar.b;
    default:
        return 0;
    }
}

// Besides giving the text form, this feeds ToInt for Text, DateTime and Blob, and ToQString for
// every tag but Text. A changed format therefore changes those results too.
std::string Value::ToAnsiString() const
{
    switch (m_tag) {
    case Tag::Null:
        return {};
    case Tag::Int8:
    case Tag::Int16:
    case Tag::Int32:
        return Printed("%i", int(GetScalarInt()));
    case Tag::UInt8:
    case Tag::UInt16:
    case Tag::UInt32:
        // The cast back to unsigned is exact, because the 64-bit number came from at most 32
        // unsigned bits.
        return Printed("%u", unsigned(GetScalarInt()));
    case Tag::Float:
        return Printed("%g", double(m_scalar.f));
    case Tag::Double:
        // "%g" keeps six significant digits: 1234567.0 becomes "1.23457e+06" and 0.1 stays "0.1".
        // Code that needs the exact number should read GetDouble.
        return Printed("%g", m_scalar.d);
    case Tag::Bool:
        return m_scalar.b ? "1" : "0";
    case Tag::Text:
        return m_text.codePage == CP_ACP || m_text.codePage == CP_UTF8 ? m_text.bytes
                                                                       : DecodeText(m_text).toStdString();
    case Tag::DateTime:
        return Printed("%04u.%02u.%02u.%02u:%02u:%02u", m_dateTime.year, m_dateTime.month, m_dateTime.day,
                       m_dateTime.hour, m_dateTime.minute, m_dateTime.second);
    case Tag::Decimal:
    case Tag::Currency: {
        Variant text;
        Variant from = ToVariant();
        // Called directly rather than through ChangeVariant because the HRESULT itself is needed
        // for the throw below.
        HRESULT hr = VariantChangeType(&text, &from, 0, VT_BSTR);
        if (hr == E_OUTOFMEMORY)
            throw std::bad_alloc();
        if (FAILED(hr))
            throw hr;
        return CString(text.bstrVal, int(SysStringLen(text.bstrVal))).qstring().toStdString();
    }
    case Tag::Blob:
        return m_blob.toStdString();
    }
    return {};
}

CString Value::ToString() const
{
    return CString(ToQString());
}

// Text is decoded straight from its own code page. Other tags pass through UTF-8, so a blob whose
// bytes are not valid UTF-8 does not survive here; ToStdString returns its bytes unchanged.
QString Value::ToQString() const
{
    return m_tag == Tag::Text ? DecodeText(m_text) : QString::fromStdString(ToAnsiString());
}

std::string Value::ToStdString() const
{
    return m_tag == Tag::Blob ? m_blob.toStdString() : ToAnsiString();
}

int32_t Value::ToInt() const
{
    switch (m_tag) {
    case Tag::Null:
        return 0;
    case Tag::Float:
        return int32_t(m_scalar.f);
    case Tag::Double:
        return int32_t(m_scalar.d);
    case Tag::Decimal: {
        Variant out;
        return ChangeVariant(DecimalVariant(m_decimal), VT_I4, out) ? out.lVal : 0;
    }
    case Tag::Currency:
        // Integer division drops the fraction toward zero: a count of 19999 (1.9999) gives 1, and
        // -15000 (-1.5) gives -1.
        return int32_t(m_currency / CY_SCALE);
    case Tag::Text:
    case Tag::DateTime:
    case Tag::Blob:
        // atol stops at the first character that does not fit, so "12abc" gives 12,
        // "2024.03.05.00:00:00" gives 2024, and text without a leading number gives 0.
        return int32_t(std::atol(ToAnsiString().c_str()));
    default:
        return int32_t(GetScalarInt());
    }
}

double Value::ToDouble() const
{
    switch (m_tag) {
    case Tag::Null:
        return 0.0;
    case Tag::Float:
        return m_scalar.f;
    case Tag::Double:
        return m_scalar.d;
    case Tag::Decimal: {
        Variant out;
        // NaN marks the failure here, where ToInt gives 0; NaN compares unequal to everything,
        // itself included.
        return ChangeVariant(DecimalVariant(m_decimal), VT_R8, out) ? out.dblVal
                                                                    : std::numeric_limits<double>::quiet_NaN();
    }
    case Tag::Currency:
        return double(m_currency) / double(CY_SCALE);
    case Tag::Text:
    case Tag::DateTime:
    case Tag::Blob: {
        // ParseNumber reports its outcome in errno, which the next line reads, so no other call
        // may come between the two.
        const double number = ParseNumber(ToString().Trim());
        return errno == 0 ? number : 0.0;
    }
    default:
        // A UInt32 keeps its full range here: 4294967295 gives 4294967295.0, where ToInt gives -1.
        return double(GetScalarInt());
    }
}

// Null gives false for either `wanted`, so ToBool(false) is not the opposite of ToBool(true). The
// test goes through ToInt, so 0.5 counts as zero: ToBool(true) is false for it and ToBool(false)
// is true.
bool Value::ToBool(bool wanted) const
{
    return m_tag != Tag::Null && (ToInt() != 0) == wanted;
}

// Sets the type and the matching VARIANT member together, the reverse of FromVariant. Integer
// widths and signs are kept, so an integer comes back from FromVariant under the same tag.
Variant Value::ToVariant() const
{
    Variant v;
    switch (m_tag) {
    case Tag::Null:
        break;
    case Tag::Int8:
        v.vt = VT_I1;
        v.cVal = m_scalar.i8;
        break;
    case Tag::UInt8:
        v.vt = VT_UI1;
        v.bVal = m_scalar.u8;
        break;
    case Tag::Int16:
        v.vt = VT_I2;
        v.iVal = m_scalar.i16;
        break;
    case Tag::UInt16:
        v.vt = VT_UI2;
        v.uiVal = m_scalar.u16;
        break;
    case Tag::Int32:
        v.vt = VT_I4;
        v.lVal = m_scalar.i32;
        break;
    case Tag::UInt32:
        v.vt = VT_UI4;
        v.ulVal = m_scalar.u32;
        break;
    case Tag::Float:
        v.vt = VT_R4;
        v.fltVal = m_scalar.f;
        break;
    case Tag::Double:
        v.vt = VT_R8;
        v.dblVal = m_scalar.d;
        break;
    case Tag::Bool:
        // 1, not VARIANT_TRUE: what the stores have always handed on.
        v.vt = VT_BOOL;
        v.boolVal = m_scalar.b ? 1 : 0;
        break;
    case Tag::Text:
        // The text is decoded to UTF-16 first, so its code page is not kept: FromVariant gives
        // such text back as UTF-8.
        v = Variant(CString(DecodeText(m_text)));
        break;
    case Tag::DateTime: {
        SYSTEMTIME st;
        st.wYear = WORD(m_dateTime.year);
        st.wMonth = WORD(m_dateTime.month);
        st.wDay = WORD(m_dateTime.day);
        st.wHour = WORD(m_dateTime.hour);
        st.wMinute = WORD(m_dateTime.minute);
        st.wSecond = WORD(m_dateTime.second);
        DATE date = 0.0;
        SystemTimeToVariantTime(&st, &date);
        v = Variant::fromDate(date);
        break;
    }
    case Tag::Decimal:
        v = DecimalVariant(m_decimal);
        break;
    case Tag::Currency: {
        CY cy;
        // The 64-bit count is handed over as it is, with no detour through a floating number that
        // could round it.
        cy.int64 = m_currency;
        v = Variant::fromCy(cy);
        break;
    }
    case Tag::Blob:
        throw HRESULT(E_INVALIDARG);
    }
    return v;
}

Value MakeCurrencySqlValue(int32_t high, uint32_t low)
{
    VARIANT v{};
    v.vt = VT_CY;
    // Hi and Lo are the two halves of the same 64-bit count that FromVariant reads. For example,
    // high 1 and low 0 make 4294967296 ten-thousandths, which is 429496.7296.
    v.cyVal.Hi = high;
    v.cyVal.Lo = low;
    return Value::FromVariant(v);
}

} // namespace sql
