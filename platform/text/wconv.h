#pragma once
// The C runtime's wide-text number readers on UTF-16 text, with the Windows widths: `long` is
// 32-bit. On overflow they give the limit of the type and set errno to ERANGE, as the Windows
// runtime does. Leading white space and a sign are accepted; reading stops at the first character
// that cannot continue the number.
#include "platform/types.h"

// The runtime's own wchar_t forms must be declared (and taken into std::) before these overloads.
#include <cstdlib>
#include <cwchar>
#include <string>

// Decimal integers, clamped to the type's range.
int _wtoi(const char16_t *text);
LONG _wtol(const char16_t *text);
LONGLONG _wtoi64(const char16_t *text);

// Integers in `base` (0: "0x" prefix for hex, leading "0" for octal, else decimal; or 2 to 36).
// *end (when given) points after the last character read, or at `text` when nothing was read.
// wcstoul reads a minus sign as negation modulo 2^32 ("-1" gives 4294967295) and gives ULONG_MAX
// (4294967295) when the magnitude exceeds 32 bits, whatever the sign.
LONG wcstol(const char16_t *text, char16_t **end, int base);
ULONG wcstoul(const char16_t *text, char16_t **end, int base);

// Floating-point numbers with "." as the decimal point, whatever the process locale; overflow gives
// ±HUGE_VAL with ERANGE.
double wcstod(const char16_t *text, char16_t **end);
double _wtof(const char16_t *text);
