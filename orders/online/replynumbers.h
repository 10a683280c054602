#pragma once
// Numbers and dates in the ordering service's replies. Numbers are read by C's rules in the "C"
// locale whatever the user's locale: leading blanks and a sign, then the longest leading part that
// forms a number; a text without one gives 0.
#include "platform/text/datetime.h"
#include "platform/types.h"

// A decimal number; null, "nan", "inf" and out-of-range values give 0.
double ReadReplyNumber(const char *text);
// A decimal integer; null gives 0 and values beyond 32 bits are held at the nearest limit.
LONG ReadReplyInteger(const char *text);
// A date written as year, month and day joined by "-" (anything after the day is ignored) as an OLE
// date at midnight. 0 when it has fewer than three parts or names no real day.
DATE ReadReplyDate(const char *text);
