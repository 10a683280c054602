#pragma once
// Escaping of one path segment of the ordering service's URLs.
#include "platform/text/cstring.h"

#include <QByteArray>

// ASCII letters, digits, "-", ".", "_" and "~" stay; every other byte (0x80 and above too) becomes
// "%" and two lowercase hexadecimal digits: "a b/c~" gives "a%20b%2fc~".
CString PercentEncode(const QByteArray &bytes);
