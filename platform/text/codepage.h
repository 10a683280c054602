#pragma once
// Code pages: the ANSI code page (Windows-1252), UTF-8, UTF-16 and UTF-32 with byte-order marks,
// and the Windows conversion functions over them. In-memory narrow text is UTF-8.
#include "platform/types.h"

#include <QByteArray>
#include <QString>
#include <optional>

constexpr UINT CP_ACP = 0;        // the ANSI code page: Windows-1252 here
constexpr UINT CP_OEMCP = 1;      // treated as the ANSI code page
constexpr UINT CP_THREAD_ACP = 3; // treated as the ANSI code page
constexpr UINT CP_WINDOWS_1252 = 1252;
constexpr UINT CP_UTF8 = 65001;

// MultiByteToWideChar flag: fail on bytes that are not valid in the code page (UTF-8 only).
constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;
// WideCharToMultiByte flag: fail on an unpaired surrogate (UTF-8 only).
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;

// Converts `byteCount` bytes (-1: up to and including the terminating NUL) to UTF-16. Returns the
// units written, or with `unitCapacity` 0 the units needed; 0 on failure (unknown code page,
// invalid input with MB_ERR_INVALID_CHARS, buffer too small). Invalid UTF-8 becomes U+FFFD.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char *bytes, int byteCount, char16_t *units,
                        int unitCapacity);
// Converts UTF-16 to bytes in the same way. Characters the ANSI code page lacks become the default
// character ('?' unless `defaultChar` is given; one per character, also for a surrogate pair) and set
// *usedDefaultChar. For UTF-8, `defaultChar` and `usedDefaultChar` must be null and unpaired
// surrogates become U+FFFD.
int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t *units, int unitCount, char *bytes, int byteCapacity,
                        const char *defaultChar, BOOL *usedDefaultChar);

// Windows-1252 ------------------------------------------------------------------------------------

// The character of a byte. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the control characters of the same value, as Windows maps them.
char16_t AnsiToUnicode(uint8_t byte);
// The byte of a character, or nothing when the code page lacks it.
std::optional<uint8_t> UnicodeToAnsi(char32_t ch);

// ANSI bytes to text and back ('?' for characters the code page lacks).
QString AnsiToQString(const QByteArray &bytes);
QString AnsiToQString(const char *bytes, int length = -1);
QByteArray QStringToAnsi(const QString &text);

// Byte-order marks -------------------------------------------------------------------------------

enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

// The encoding a byte-order mark at the start of `bytes` names, and the mark's length; nothing when
// there is no mark. UTF-32LE's mark (FF FE 00 00) takes precedence over UTF-16LE's (FF FE).
std::optional<TextEncoding> DetectByteOrderMark(const QByteArray &bytes, int *markLength = nullptr);
// The mark that starts text in an encoding (empty for ANSI).
QByteArray ByteOrderMark(TextEncoding encoding);
// Text in an encoding (a mark, if present, is decoded as U+FEFF) and back (without a mark).
QString DecodeText(const QByteArray &bytes, TextEncoding encoding);
QByteArray EncodeText(const QString &text, TextEncoding encoding);
// Text whose encoding is given by its byte-order mark (which is dropped), else by `fallback`.
QString DecodeTextWithBom(const QByteArray &bytes, TextEncoding fallback);
