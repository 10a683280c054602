#pragma once
// Dates, times and money as the user reads and types them, by the user's locale (the system's, as
// Qt reads it from the environment), beside the date reading of foundation/text/datetext.h; and the
// dialog exchange of integers whose empty text stands for a default. Patterns use Qt's date and
// time letters ("dd.MM.yy", "HH:mm:ss", "h:mm:ss AP"). Main thread only.
#include "foundation/text/datetext.h"
#include "platform/text/cstring.h"
#include "platform/text/olecurrency.h"
#include "platform/types.h"

namespace ui {
class DataExchange;
}

// The locale information numbers the program asks for.
constexpr UINT LOCALE_SSHORTDATE = 0x001F;  // the short date pattern
constexpr UINT LOCALE_STIMEFORMAT = 0x1003; // the time pattern, with seconds

// The user's locale information `number`; `fallback` (or an empty text when null) for a number
// this system does not know. The C locale gives "MM/dd/yyyy" and "HH:mm:ss".
CString GetLocaleText(UINT number, const CString *fallback = nullptr);

// The day of the date written with the user's short date pattern (fetched once); empty for a date
// out of range.
CString FormatShortDateText(DATE date);
// The time of day of the date written with the user's time pattern (fetched once); empty for a date
// out of range.
CString FormatTimeText(DATE date);
// The time written with a time pattern of the user's locale; empty when it is not a valid time.
CString FormatTimeWithPattern(const SYSTEMTIME &time, const CString &pattern);

// The amount as money of the user's locale (its currency symbol, rounded half away from zero to
// its currency's digits); empty for an invalid or null amount.
CString FormatCurrencyText(const COleCurrency &amount);
// Money typed by the user: an empty text gives a null amount, a text that is no amount a valid 0.
COleCurrency ParseCurrencyText(const CString &text);

// Saving: the control's text, trimmed; empty gives `defaultValue`, anything else its leading decimal
// integer (an optional sign and digits; 0 without digits). Loading: an empty text when `emptyIsDefault`
// is set and the value equals `defaultValue`, else the value as a decimal integer.
void DDX_TextEmptyAsDefault(ui::DataExchange &dx, UINT id, int &value, int defaultValue, bool emptyIsDefault);
