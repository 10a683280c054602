#pragma once
// Detail values as text, converted to a field's value type, and compared by it. None of these
// raises: a conversion that fails gives an empty value, a comparison that fails 0.
#include "platform/text/cstring.h"
#include "platform/com/variant.h"

// Empty text for an empty value; integers in decimal; doubles rounded to two decimals ("12.50");
// dates in the user's short date format with a numeric month; anything else as the VARIANT
// conversion writes it (empty when it cannot).
CString DetailValueToText(const VARIANT &value);
// The value as the field type holds it (DetailValueType): text (dates as DetailValueToText writes
// them), a 32-bit integer, a double, a date (text read as the user types dates), currency or a
// boolean. Graphic fields and unknown types give empty.
Variant ConvertDetailValue(const VARIANT &value, int type);
// Negative, 0 or positive as `a` sorts before, with or after `b` for the field type. Texts compare
// by the locale's collation without regard to case; an empty value sorts first; yes before no.
int CompareDetailValues(const VARIANT &a, const VARIANT &b, int type);
