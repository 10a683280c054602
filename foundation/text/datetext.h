#pragma once
// Dates as the user reads and types them: the short date format of the user's locale with numeric
// months, and the reading of typed dates in the locale's order of day, month and year.
#include "platform/text/cstring.h"
#include "platform/text/datetime.h"

#include <optional>

// The order of day, month and year in the user's short date format: 123 (day, month, year),
// 213 (month, day, year) or 321 (year, month, day, also for any other order). Computed once.
int GetShortDateOrder();
// The same order read from a date pattern ("dd/MM/yyyy" gives 123).
int ShortDateOrderOf(const CString &pattern);

// The date of the broken-down time; true only when it converts to a date and back to the same
// year, month, day, hour, minute and second (31 April does not).
bool SystemTimeToDateChecked(DATE &date, const SYSTEMTIME &time);

// The day of the time written with a date pattern of the user's locale ("dd/MM/yyyy", month and
// day names with "MMM", "dddd"...); empty when the day is not a valid date.
CString FormatDateWithPattern(const SYSTEMTIME &time, const CString &pattern);
// The date in the user's short date format with the month as a number ("MMMM" or else "MMM"
// become "MM"); empty for an invalid date. The format is fetched once.
CString FormatShortDateNumericText(DATE date);

// A typed date: up to three groups of digits in the user's short date order; any other character
// ends a group, and a group that has its full number of digits (2 for day and month, 4 for the
// year) ends too. A year below 100 typed with at most two digits is placed in the hundred years
// that end ten years after the current year. Nothing when the numbers make no valid date.
std::optional<DATE> ParseDateText(const CString &text);
// The same for a given order (123, 213 or 321) and current year.
std::optional<DATE> ParseDateText(const CString &text, int order, int currentYear);
