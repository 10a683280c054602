#pragma once
// The texts of the SQL layer's windows, registered with the window layer's string table on first use.
#include "platform/text/cstring.h"

// String ids the SQL layer cites.
constexpr unsigned int kSchemaVersionText = 102; // the program's schema number
constexpr unsigned int kDuplicateCodesText = 1648;
constexpr unsigned int kBlankCodeText = 1650;

CString SqlString(unsigned int id);
