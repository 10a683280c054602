#pragma once
// The row data of the orders pages: the order key, ":", the position of the row's item in the order
// (-1 for the order's own row) and, on the text page, ":" and the name of the row's text. A key that
// holds ":" or starts with a double quote is written in double quotes with its double quotes
// doubled, so that it reads back whole.
#include "platform/text/cstring.h"

struct OrderRowKey {
    CString orderKey;
    int position = -1;
    CString name; // the rest after the second ":", colons included
};

CString FormatRowData(const CString &orderKey, int position);
CString FormatRowData(const CString &orderKey, int position, const CString &name);
OrderRowKey ParseRowData(const CString &data);
