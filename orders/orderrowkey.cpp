/*
 * Packs an order key, a position and an optional name into one string for a grid row, and takes it
 * apart again.
 */
#include "orders/orderrowkey.h"

#include "foundation/text/texthelpers.h"

namespace {
constexpr char16_t kSeparator = u':';
}

CString FormatRowData(const CString &orderKey, int position)
{
    return QuoteDelimitedField(orderKey, kSeparator) + CString(kSeparator) + CString(QString::number(position));
}

CString FormatRowData(const CString &orderKey, int position, const CString &name)
{
    return FormatRowData(orderKey, position) + CString(kSeparator) + name;
}

OrderRowKey ParseRowData(const CString &data)
{
    OrderRowKey key;
    CString rest = data;
    key.orderKey = NextCsvField(rest, kSeparator);
    key.position = NextCsvField(rest, kSeparator).qstring().toInt();
    // The name comes last and is written unquoted, so the rest is taken as it stands.
    key.name = rest;
    return key;
}
