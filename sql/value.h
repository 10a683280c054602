#pragma once
// sql::Value: the typed value of every bound parameter and every column read, and the typed
// references a statement reads only when it runs. Narrow text is UTF-8 in this program, so the
// "ANSI" forms below are UTF-8 and nothing is dropped; the code page is kept as the value came.
#include "platform/com/variant.h"
#include "platform/text/cstring.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>

namespace sql {

// The tags' numbers are fixed: the back ends switch on them.
enum class Tag : int32_t {
    Null = 0,
    Int8 = 1,
    UInt8 = 2,
    Int16 = 3,
    UInt16 = 4,
    Int32 = 5,
    UInt32 = 6,
    Float = 7,
    Double = 8,
    Bool = 9,
    Text = 10,
    DateTime = 11,
    Decimal = 12,
    Currency = 13,
    Blob = 14,
};

// A date alone has zero time fields, a time alone zero date fields.
struct DateTimeFields {
    uint32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    friend bool operator==(const DateTimeFields &a, const DateTimeFields &b)
    {
        return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
               a.second == b.second;
    }
};

// Narrow text with the code page its bytes are in (CP_ACP for the program's narrow text, CP_UTF8
// for text made from wide strings or read from MySQL).
struct TextBytes {
    int32_t codePage = 0;
    std::string bytes;
};

class Value {
public:
    Value() = default; // Null

    static Value FromInt16(int16_t v);
    static Value FromInt32(int32_t v);
    static Value FromUInt32(uint32_t v);
    static Value FromFloat(float v);
    static Value FromDouble(double v);
    static Value FromDateTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                              uint32_t second);
    static Value FromDecimal(const DECIMAL &v);
    // UTF-8 with code page 65001; an empty string still gives Text.
    static Value FromText(const CString &text);
    // Null for an empty string, else as FromText: optional columns store an empty field as NULL.
    static Value FromTextOrNull(const CString &text);
    // The bytes unchanged, code page 0.
    static Value FromAnsiText(const std::string &text);
    static Value FromAnsiTextOrNull(const std::string &text);
    // Exactly these bytes, zero bytes included, code page 0.
    static Value FromStdString(const char *bytes, size_t length);
    // Exactly these bytes as UTF-8 text, code page 65001 (text read from the server).
    static Value FromUtf8(const char *bytes, size_t length);
    static Value FromBlob(const QByteArray &bytes);
    // By the VARIANT type: VT_EMPTY/VT_NULL, the integers, VT_R4, VT_R8, VT_BOOL, VT_BSTR, VT_DATE,
    // VT_CY and VT_DECIMAL (as Decimal). Any other type raises E_INVALIDARG as a bare HRESULT.
    static Value FromVariant(const VARIANT &v);
    // A value read the way a typed reference of `tag` at `address` is read when a statement runs:
    // the integer or floating type, a bool byte, a TextBytes, a DateTimeFields, an int64_t currency
    // count or a QByteArray. Tags Null and Decimal raise E_INVALIDARG as a bare HRESULT.
    static Value FromReference(Tag tag, const void *address);

    Value Copy() const { return *this; }
    Value Assign(const Value &v);

    Tag GetType() const { return m_tag; }
    bool IsNull() const { return m_tag == Tag::Null; }

    // The stored contents; meaningful only under their tag.
    int64_t GetScalarInt() const;
    float GetFloat() const { return m_scalar.f; }
    double GetDouble() const { return m_scalar.d; }
    const DateTimeFields &GetDateTime() const { return m_dateTime; }
    const DECIMAL &GetDecimal() const { return m_decimal; }
    int64_t GetCurrency() const { return m_currency; }
    const TextBytes &GetText() const { return m_text; }
    const QByteArray &GetBlob() const { return m_blob; }

    // Text forms: Null empty; signed "%i", unsigned "%u"; Float and Double "%g"; Bool "1"/"0";
    // Text as UTF-8; DateTime "YYYY.MM.DD.hh:mm:ss"; Decimal and Currency in the user's locale;
    // Blob its bytes. A decimal whose text conversion fails raises that HRESULT bare.
    std::string ToAnsiString() const;
    CString ToString() const;
    CString GetString() const { return ToString(); }
    QString ToQString() const;
    // The blob's bytes for Blob, else ToAnsiString.
    std::string ToStdString() const;
    // Numbers as they are (an UInt32 above INT32_MAX comes out negative), floating ones truncated
    // toward zero; Decimal by the OLE conversion (failure 0); Currency as count / 10,000;
    // Text, DateTime, Blob: the leading integer of the text form (a DateTime gives its year).
    int32_t ToInt() const;
    // As ToInt, but Decimal failures give a quiet NaN and text must be a whole number ("12abc" is 0).
    double ToDouble() const;
    // True when not Null and whether the integer is non-zero equals `wanted`.
    bool ToBool(bool wanted = true) const;
    // By the VARIANT table; Bool true gives VT_BOOL 1. A Blob raises E_INVALIDARG as a bare HRESULT.
    Variant ToVariant() const;

private:
    Tag m_tag = Tag::Null;
    union {
        int8_t i8;
        uint8_t u8;
        int16_t i16;
        uint16_t u16;
        int32_t i32;
        uint32_t u32;
        float f;
        double d;
        uint8_t b;
    } m_scalar{};
    DECIMAL m_decimal{};
    int64_t m_currency = 0;
    DateTimeFields m_dateTime;
    TextBytes m_text;
    QByteArray m_blob;
};

// A Currency value from the two 32-bit halves of its count of ten-thousandths.
Value MakeCurrencySqlValue(int32_t high, uint32_t low);

} // namespace sql
