#pragma once
// The MySQL back end's conversions between column bytes and sql::Value, apart from the connection
// so that they can be tested and fuzzed alone. A column counts as raw bytes when its character
// set is binary (63).
#include "sql/value.h"

#include <mysql.h>

#include <cstddef>
#include <string>

namespace sql::mysqlconvert {

constexpr unsigned kBinaryCharset = 63;

// A text-protocol column of `type` into `out` (left Null): integers Int16 (TINY, SHORT) or Int32
// (LONG, INT24, YEAR; LONGLONG keeps its low 32 bits), FLOAT and DOUBLE by number reading,
// DECIMAL exactly, dates and times by their digit runs, BLOB, VAR_STRING and STRING as Blob or
// UTF-8 Text. False, leaving Null, for any other type. A decimal beyond the OLE DECIMAL range
// raises CMyException DISP_E_OVERFLOW.
bool FromTextColumn(enum_field_types type, unsigned charset, const char *bytes, size_t length, Value &out);

// Decimal text ("-12.34") as an exact Decimal.
Value DecimalFromText(const char *bytes, size_t length);
// Blob for the binary character set, else Text in UTF-8.
Value TextOrBlob(unsigned charset, const char *bytes, size_t length);
// The six fields of a time record as the column type keeps them: DATE zero time, TIME zero date.
Value FromTimeRecord(enum_field_types type, const MYSQL_TIME &time);
// A DateTime value as a time record of `kind`.
MYSQL_TIME ToTimeRecord(const DateTimeFields &fields, enum_mysql_timestamp_type kind);
// A currency count of ten-thousandths as invariant decimal text: -12345600 gives "-1234.5600".
std::string CurrencyText(int64_t count);

} // namespace sql::mysqlconvert
