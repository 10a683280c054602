#pragma once
// Path texts, taken apart and put together without touching the disk. Both "\" and "/" separate
// folders; the name and folder helpers also stop at ":" (a drive or stream colon), the
// trailing-separator helpers do not. Windows-style and Linux paths work alike: where a helper adds
// a separator it adds "\" to paths that already use it or start with a drive, else "/".
#include "platform/text/cstring.h"

// The text after the last separator that stands before the last character (C:\a\b\ gives b\);
// the whole text when there is none.
CString GetFileName(const CString &path);
// The name part without its extension; a name without a dot, or whose only dot is its first
// character, comes back whole; a path ending in a separator gives an empty title.
CString GetFileTitle(const CString &path);
// The text after the last dot when no separator follows it (a.tif gives tif); else empty.
CString GetFileExtension(const CString &path);
// The text before the last separator (C:\x gives C:, C:\a\b\ gives C:\a\b); empty when no
// separator stands after the first character.
CString GetDirectory(const CString &path);
// name = the text after the last separator; path = the text up to and including it.
void SplitPath(CString &path, CString &name);
// Appends a separator unless the path is empty or ends with "\" or "/" (a colon does not count).
CString AddTrailingBackslash(const CString &path);
// Drops a last "\" or "/".
CString RemoveTrailingBackslash(const CString &path);
// Joins two parts with exactly one separator between them, unless first ends with a colon and
// second starts with a separator (C: and \b give C:b).
CString CombinePath(const CString &first, const CString &second);
// Replaces each of " \ / : | > < ? * with an underscore.
CString MakeValidFileName(const CString &text);

// Tests for the image and graphic paths jobs store, made on Windows or on Linux. Absolute: two
// leading separators ("\\server\share", "//x"), a drive with its root ("C:\" or "C:/" and more),
// or one leading "/" (a Linux path); "\x" alone names no drive and is not.
bool IsAbsolutePath(const CString &path);
// A drive without its root: "C:" or "C:x".
bool IsDriveRelativePath(const CString &path);
// Two leading separators that name no share yet: nothing or a third separator after them, a server
// name alone ("\\server"), or a server name followed by two separators.
bool IsIncompleteUncPath(const CString &path);
// When the path is "." or starts with "." and a separator, removes the dot and every separator
// right after it (".\\a" gives "a", "." gives ""); "..\a" and ".a" stay. Answers `path`.
CString &StripCurrentFolderPrefix(CString &path);

// The path as the file system takes it: "\" becomes "/".
QString NativePath(const CString &path);
