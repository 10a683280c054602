/*
 * Turns MySQL column data into sql::Value, and values back into the forms that statements send.
 * Text columns enter through FromTextColumn, which picks a reader by column type: number parsing,
 * digit runs for dates and times, a decimal conversion, or a choice between text and blob. Time
 * records and currency counts have their own converters. Nothing is kept between calls, so the
 * functions can run in any order.
 */
#include "sql/mysqlconvert.h"

#include "foundation/errors/myexception.h"
#include "foundation/text/texthelpers.h"

#include <cstdlib>

namespace sql::mysqlconvert {

namespace {

// 64-bit integers arrive as Int32 holding their low 32 bits.
int32_t LowBits(const std::string &text)
{
    // The casts go through unsigned types to drop the upper half: 4294967297 (2^32 + 1) gives 1.
    return int32_t(uint32_t(uint64_t(std::strtoll(text.c_str(), nullptr, 10))));
}

// Up to `count` numbers: each the leading run of digits (none gives 0), then everything up to the
// next digit is skipped.
void DigitRuns(const std::string &text, uint32_t *fields, int count)
{
    // Writes every field, so callers may pass an uninitialised array. "2024-03-05 07:08:09.5" with
    // six fields gives 2024, 3, 5, 7, 8, 9 and leaves the fraction unread; a text that ends early
    // gives 0 for the rest.
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t number = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            number = number * 10 + uint32_t(text[at] - '0');
            ++at;
        }
        fields[i] = number;
        while (at < text.size() && !(text[at] >= '0' && text[at] <= '9'))
            ++at;
    }
}

} // namespace

Value DecimalFromText(const char *bytes, size_t length)
{
    Variant text(CString(QString::fromLatin1(bytes, int(length))));
    Variant decimal;
    // The invariant locale fixes the point as decimal separator, whatever the user's regional
    // settings.
    HRESULT hr = VariantChangeTypeEx(&decimal, &text, LOCALE_INVARIANT, 0, VT_DECIMAL);
    // Any failure except lack of memory is raised as an overflow, text that is no number included.
    if (FAILED(hr))
        throw CMyException(hr == E_OUTOFMEMORY ? hr : DISP_E_OVERFLOW, "DISP_E_OVERFLOW", __FILE__, __LINE__);
    return Value::FromDecimal(decimal.decVal);
}

Value TextOrBlob(unsigned charset, const char *bytes, size_t length)
{
    // The character set has to decide, because BLOB and TEXT columns arrive under the same type
    // code.
    if (charset == kBinaryCharset)
        return Value::FromBlob(QByteArray(bytes, int(length)));
    return Value::FromUtf8(bytes, length);
}

Value FromTimeRecord(enum_field_types type, const MYSQL_TIME &time)
{
    switch (type) {
    case MYSQL_TYPE_DATE:
        return Value::FromDateTime(time.year, time.month, time.day, 0, 0, 0);
    case MYSQL_TYPE_TIME:
        return Value::FromDateTime(0, 0, 0, time.hour, time.minute, time.second);
    default:
        return Value::FromDateTime(time.year, time.month, time.day, time.hour, time.minute, time.second);
    }
}

MYSQL_TIME ToTimeRecord(const DateTimeFields &fields, enum_mysql_timestamp_type kind)
{
    // Zeroing first leaves the sign flag and the fraction of a second clear, as the fields carry
    // neither.
    MYSQL_TIME time{};
    time.year = fields.year;
    time.month = fields.month;
    time.day = fields.day;
    time.hour = fields.hour;
    time.minute = fields.minute;
    time.second = fields.second;
    time.time_type = kind;
    return time;
}

std::string CurrencyText(int64_t count)
{
    const bool negative = count < 0;
    // Negating in unsigned arithmetic keeps the lowest int64_t value from overflowing.
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(count) : uint64_t(count);
    std::string fraction = std::to_string(magnitude % uint64_t(CY_SCALE));
    // Restores the leading zeros that to_string drops: a count of -50 has remainder 50, padded to
    // "0050", and gives "-0.0050". The sign is added separately because the whole part, 0, cannot
    // carry it.
    fraction.insert(0, 4 - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / uint64_t(CY_SCALE)) + "." + fraction;
}

bool FromTextColumn(enum_field_types type, unsigned charset, const char *bytes, size_t length, Value &out)
{
    // Reset before any conversion, so that an unknown type or a decimal that throws leaves Null
    // and not the previous column's value.
    out = Value();
    // Terminated: the number readers stop at a terminator, which a caller's bytes need not have.
    const std::string text(bytes, length);
    switch (type) {
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        out = DecimalFromText(bytes, length);
        return true;
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
        out = Value::FromInt16(int16_t(std::atoi(text.c_str())));
        return true;
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
        out = Value::FromInt32(LowBits(text));
        return true;
    case MYSQL_TYPE_YEAR:
        out = Value::FromInt32(std::atoi(text.c_str()));
        return true;
    case MYSQL_TYPE_FLOAT:
        out = Value::FromFloat(float(ParseNumber(text)));
        return true;
    case MYSQL_TYPE_DOUBLE:
        out = Value::FromDouble(ParseNumber(text));
        return true;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: {
        uint32_t f[6];
        DigitRuns(text, f, 6);
        out = Value::FromDateTime(f[0], f[1], f[2], f[3], f[4], f[5]);
        return true;
    }
    case MYSQL_TYPE_DATE: {
        uint32_t f[3];
        DigitRuns(text, f, 3);
        out = Value::FromDateTime(f[0], f[1], f[2], 0, 0, 0);
        return true;
    }
    case MYSQL_TYPE_TIME: {
        uint32_t f[3];
        DigitRuns(text, f, 3);
        out = Value::FromDateTime(0, 0, 0, f[0], f[1], f[2]);
        return true;
    }
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
        // Passes the original bytes with their length, so a blob with zero bytes inside stays
        // whole.
        out = TextOrBlob(charset, bytes, length);
        return true;
    default:
        return false;
    }
}

} // namespace sql::mysqlconvert
