#pragma once
// Free functions on wide texts: code pages, XML escaping, delimited fields, key=value lists, tagged
// sections, trimming, and numbers as text. They keep no state.
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <map>
#include <string>
#include <vector>

// Wide text as bytes of a code page (CP_UTF8, the ANSI code page ...) and back; empty gives empty.
std::string WideToMultiByte(const CString &text, UINT codePage);
CString MultiByteToWide(const std::string &bytes, UINT codePage);
std::string ToUtf8(const CString &text);
// False only when non-empty bytes give no text at all.
bool FromUtf8(const std::string &bytes, CString &text);

// "&", "'", '"', "<", ">", line feed and carriage return as XML references; a tab stays, every
// other control character is removed.
CString EscapeXml(const CString &text);
// The references EscapeXml writes back to their characters; any other "&" stays.
CString UnescapeXml(const CString &text);

// Takes the next field off the front of `text`. A field that starts with a double quote runs to
// a double quote followed by the separator (or to the last double quote), and in it two double
// quotes stand for one. Blanks are kept.
CString NextCsvField(CString &text, char16_t separator);
// Every field of a line as NextCsvField takes them off its front one by one until nothing is left
// (so a separator at the very end adds no empty field), in time linear in the line's length.
std::vector<CString> SplitCsvFields(const CString &line, char16_t separator);
// The same reader under the name the shell and the template code use.
inline CString TakeDelimitedField(CString &text, char16_t separator)
{
    return NextCsvField(text, separator);
}
// The field as those readers take it back: enclosed in double quotes, with every double quote in
// it doubled, when it holds the separator or starts with a double quote; otherwise as it is. A field
// holding a double quote directly followed by the separator cannot be read back whole.
CString QuoteDelimitedField(const CString &field, char16_t separator);
// The field enclosed in double quotes with every double quote in it doubled, as RFC 4180 writes it.
CString QuotedField(const CString &field);

// "key=value,key=value": in a key "&equals;" stands for "=", in a value "&comma;" for "," and XML
// references for their characters. Parts that are not exactly one key and one value are skipped;
// a later key replaces an earlier one.
std::map<CString, CString> ParseKeyValueList(const CString &text);

// The text between the first "<tag>" and the first "</tag>"; empty when either is missing or the
// closing tag comes first.
CString GetTagText(const CString &text, const CString &tag);

// text[start, end) with both ends clamped to the text, without leading and trailing blanks.
CString MidTrimmed(const CString &text, int start, int end);
// The text without leading and trailing blanks (spaces only; tabs stay).
CString TrimSpaces(const CString &text);

// A number written as a run of "+-0123456789dDeE" with at most one decimal point ("." or the
// locale's) and white space around it. errno tells the outcome: 0 on success, ERANGE (and the
// result 0) for an empty or ill-formed text, the conversion's own error for a value out of range.
double ParseNumber(const CString &text);
double ParseNumber(const std::string &text);

// The number with up to 7 significant digits and the locale's decimal point; a whole number ends
// in ".0" (100 gives "100.0").
CString FormatNumber(double value);
