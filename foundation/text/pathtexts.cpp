/*
 * Takes paths apart by scanning for a separator from the right end. One backward scan over a
 * half-open range serves the splitting functions, which differ in the range they pass and the side
 * of the cut they keep. It answers -1 for no separator, so adding 1 starts the name at 0 without a
 * special case. The joining functions look at the characters where the parts meet and pick "\" or
 * "/" from the paths themselves.
 */
#include "foundation/text/pathtexts.h"

namespace {

bool IsSlash(char16_t ch)
{
    return ch == u'\\' || ch == u'/';
}
bool IsNameSeparator(char16_t ch)
{
    return IsSlash(ch) || ch == u':';
}

// Position of the last name separator in [from, to); -1 when there is none.
int LastNameSeparator(const CString &path, int from, int to)
{
    for (int i = to - 1; i >= from; --i)
        if (IsNameSeparator(path[i]))
            return i;
    return -1;
}

// The name part: the text after the last name separator.
CString NamePart(const CString &path)
{
    return path.Mid(LastNameSeparator(path, 0, path.GetLength()) + 1);
}

bool HasDrive(const CString &path)
{
    return path.GetLength() >= 2 && path[1] == u':';
}

char16_t SeparatorFor(const CString &path)
{
    return path.Find(u'\\') >= 0 || HasDrive(path) ? u'\\' : u'/';
}

} // namespace

CString GetFileName(const CString &path)
{
    return path.Mid(LastNameSeparator(path, 0, path.GetLength() - 1) + 1);
}

CString GetFileTitle(const CString &path)
{
    CString name = NamePart(path);
    int dot = name.ReverseFind(u'.');
    return dot > 0 ? name.Left(dot) : name;
}

CString GetFileExtension(const CString &path)
{
    CString name = NamePart(path);
    int dot = name.ReverseFind(u'.');
    // A dot at position 0 counts here but not in GetFileTitle, so .cfg has the extension cfg and
    // the title .cfg.
    return dot >= 0 ? name.Mid(dot + 1) : CString();
}

CString GetDirectory(const CString &path)
{
    int separator = LastNameSeparator(path, 1, path.GetLength());
    return separator >= 0 ? path.Left(separator) : CString();
}

void SplitPath(CString &path, CString &name)
{
    int separator = LastNameSeparator(path, 0, path.GetLength());
    name = path.Mid(separator + 1);
    path = path.Left(separator + 1);
}

CString AddTrailingBackslash(const CString &path)
{
    if (path.IsEmpty() || IsSlash(path[path.GetLength() - 1]))
        return path;
    return path + SeparatorFor(path);
}

CString RemoveTrailingBackslash(const CString &path)
{
    if (!path.IsEmpty() && IsSlash(path[path.GetLength() - 1]))
        return path.Left(path.GetLength() - 1);
    return path;
}

CString CombinePath(const CString &first, const CString &second)
{
    if (first.IsEmpty())
        return second;
    if (second.IsEmpty())
        return first;
    bool firstEnds = IsNameSeparator(first[first.GetLength() - 1]);
    bool secondStarts = IsSlash(second[0]);
    if (firstEnds && secondStarts)
        return first + second.Mid(1);
    if (firstEnds || secondStarts)
        return first + second;
    // Both parts decide the separator, so "a" and "b\c" give a\b\c although the first part holds
    // no backslash.
    return first + SeparatorFor(first + second) + second;
}

CString MakeValidFileName(const CString &text)
{
    CString result = text;
    // The loop also visits the literal's closing NUL, which the test below skips.
    for (char16_t ch : u"\"\\/:|><?*")
        if (ch)
            result.Replace(ch, u'_');
    return result;
}

bool IsAbsolutePath(const CString &path)
{
    const int length = path.GetLength();
    if (length >= 1 && path[0] == u'/')
        return true;
    return length >= 3 && ((IsSlash(path[0]) && IsSlash(path[1])) || (path[1] == u':' && IsSlash(path[2])));
}

bool IsDriveRelativePath(const CString &path)
{
    return path.GetLength() >= 2 && path[1] == u':' && (path.GetLength() == 2 || !IsSlash(path[2]));
}

bool IsIncompleteUncPath(const CString &path)
{
    const int length = path.GetLength();
    if (length < 2 || !IsSlash(path[0]) || !IsSlash(path[1]))
        return false;
    if (length == 2 || IsSlash(path[2]))
        return true;
    // Position 2 is known to begin the server name, so the scan for its end starts at 3: \\srv
    // ends at 5, its length, and \\srv\\x has a second separator at 6.
    int end = 3;
    while (end < length && !IsSlash(path[end]))
        ++end;
    return end == length || (end + 1 < length && IsSlash(path[end + 1]));
}

CString &StripCurrentFolderPrefix(CString &path)
{
    if (path.IsEmpty() || path[0] != u'.' || (path.GetLength() > 1 && !IsSlash(path[1])))
        return path;
    int start = 1;
    while (start < path.GetLength() && IsSlash(path[start]))
        ++start;
    path = path.Mid(start);
    return path;
}

QString NativePath(const CString &path)
{
    QString native = path.qstring();
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return native;
}
