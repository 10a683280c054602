// Reads arbitrary bytes as a text-protocol column of each MySQL type the back end converts (the
// first byte picks the type, the second whether the column is binary), then runs every conversion
// of the value read.
#include "foundation/errors/myexception.h"
#include "sql/mysqlconvert.h"

namespace {

const enum_field_types kTypes[] = {
    MYSQL_TYPE_DECIMAL,  MYSQL_TYPE_NEWDECIMAL, MYSQL_TYPE_TINY, MYSQL_TYPE_SHORT,     MYSQL_TYPE_LONG,
    MYSQL_TYPE_LONGLONG, MYSQL_TYPE_INT24,      MYSQL_TYPE_YEAR, MYSQL_TYPE_FLOAT,     MYSQL_TYPE_DOUBLE,
    MYSQL_TYPE_DATETIME, MYSQL_TYPE_TIMESTAMP,  MYSQL_TYPE_DATE, MYSQL_TYPE_TIME,      MYSQL_TYPE_BLOB,
    MYSQL_TYPE_STRING,   MYSQL_TYPE_VAR_STRING, MYSQL_TYPE_BIT,  MYSQL_TYPE_LONG_BLOB, MYSQL_TYPE_NULL,
};
constexpr unsigned kTextCharset = 45; // utf8mb4

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const enum_field_types type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    const unsigned charset = data[1] & 1 ? sql::mysqlconvert::kBinaryCharset : kTextCharset;
    sql::Value value;
    try {
        if (!sql::mysqlconvert::FromTextColumn(type, charset, reinterpret_cast<const char *>(data + 2), size - 2,
                                               value))
            return 0;
    } catch (const CMyException &) {
        return 0; // a decimal beyond the OLE range is refused
    }
    value.ToAnsiString();
    value.ToString();
    value.ToQString();
    value.ToStdString();
    value.ToInt();
    value.ToDouble();
    value.ToBool(true);
    try {
        value.ToVariant();
    } catch (HRESULT) {
        // A blob has no VARIANT form.
    }
    return 0;
}
