/*
 * Sorts profile paths into relative, absolute and invalid, converts between full paths and names
 * relative to the colour directory, and wraps the system calls for that directory, a device's
 * profile and the installed profiles. The sorting looks at the text alone, never at the disk, and
 * the converting functions act on its answer. The system wrappers share one pattern: call with a
 * first guess at the size, and repeat with the size reported back while the buffer is too small.
 */
#include "foundation/files/profilepaths.h"

#include "platform/com/hresult.h"
#include "platform/graphics/icm.h"
#include "platform/com/lasterror.h"

namespace {

constexpr int kShortestUnc = 5;               // "\\a\b"
constexpr DWORD kFirstBufferCharacters = 260; // most directories fit: one call
// Most colour directories' name lists fit too: each call walks the whole directory.
constexpr DWORD kFirstListBytes = 64 * 1024;

bool isSlash(QChar c)
{
    return c == '\\' || c == '/';
}

bool isLetter(QChar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Sets the last error together with the answer, so a caller that returns false for an invalid path
// leaves a reason behind.
int invalid()
{
    SetLastError(ERROR_INVALID_NAME);
    return kPathInvalid;
}

// The kind of the text, and whether it is a UNC path; a "\\?\" path answers kPathAbsolute with
// `verbatim` set.
int kindOf(const QString &text, bool &unc, bool &verbatim)
{
    // Reading past the end gives a zero character, so the tests below need no length check of
    // their own.
    const auto at = [&](int i) { return i < text.size() ? text[i] : QChar(0); };
    unc = verbatim = false;
    if (text.isEmpty())
        return kPathRelative;
    if (isSlash(at(0)) && isSlash(at(1))) {
        // Two leading slashes need a server and a share: "//a" is too short, and a third slash
        // leaves the server name empty.
        if (text.size() < kShortestUnc || isSlash(at(2)))
            return invalid();
        if (at(2) == '?') {
            if (!isSlash(at(3)))
                return invalid();
            verbatim = true;
            return kPathAbsolute;
        }
        unc = true;
        return kPathAbsolute;
    }
    // One leading "/" is a Linux path; a lone "\" names no drive.
    if (at(0) == '/')
        return kPathAbsolute;
    if (at(0) == ':' || at(0) == '\\')
        return invalid();
    // A colon in second place means a drive: "C:\icc" is absolute, but "C:", "C:icc" and "1:\icc"
    // are invalid.
    if (at(1) != ':')
        return kPathRelative;
    if (isLetter(at(0)) && text.size() >= 3 && isSlash(at(2)))
        return kPathAbsolute;
    return invalid();
}

} // namespace

// The text is written back to path, changed only as the two flags ask. Invalid and "\\?\" paths
// return earlier and stay as they were.
int ClassifyPath(CString &path, bool normalise, bool strip)
{
    QString text = path.qstring();
    bool unc = false, verbatim = false;
    const int kind = kindOf(text, unc, verbatim);
    if (kind == kPathInvalid || verbatim)
        return kind;
    if (normalise) {
        text.replace('\\', '/');
        // One pass can leave new pairs behind: "////" becomes "//" and needs a second pass.
        while (text.contains(QLatin1String("//")))
            text.replace(QLatin1String("//"), QLatin1String("/"));
        // The collapse also took one of the two leading slashes of a UNC path: "\\srv\share" is
        // "/srv/share" by now and gets its second slash back.
        if (unc)
            text.prepend('/');
    }
    // A path made of slashes alone ends up empty, though its kind stays absolute; the empty-prefix
    // test in MakeProfilePathRelative covers such a directory.
    if (strip)
        while (!text.isEmpty() && isSlash(text.back()))
            text.chop(1);
    path = CString(text);
    return kind;
}

bool GetColorDirectory(CString &directory)
{
    // This call counts in bytes, 260 * 2 = 520 at first, whereas GetICMProfileW below counts in
    // characters. Mixing up the two would give a wrong buffer size.
    DWORD size = kFirstBufferCharacters * sizeof(char16_t);
    std::u16string buffer;
    while (true) {
        buffer.assign(size / sizeof(char16_t), u'\0');
        if (GetColorDirectoryW(nullptr, buffer.empty() ? nullptr : buffer.data(), &size))
            break;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            directory.Empty();
            return false;
        }
    }
    directory = CString(buffer.c_str());
    return true;
}

bool GetDCProfileName(HDC hdc, CString &name)
{
    DWORD size = kFirstBufferCharacters;
    std::u16string buffer;
    while (true) {
        buffer.assign(size, u'\0');
        if (GetICMProfileW(hdc, &size, buffer.data()))
            break;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            name.Empty();
            return false;
        }
    }
    name = CString(buffer.c_str());
    return true;
}

bool ResolveProfilePath(CString &path)
{
    CString name = path;
    // Just a relative name needs the directory. For the other kinds the overload never looks at
    // it, so an empty one will do and a failing directory lookup cannot spoil an absolute path.
    if (ClassifyPath(name, false, false) != kPathRelative)
        return ResolveProfilePath(path, CString());
    CString directory;
    return GetColorDirectory(directory) && ResolveProfilePath(path, directory);
}

bool ResolveProfilePath(CString &path, const CString &directory)
{
    CString name = path;
    const int kind = ClassifyPath(name, false, false);
    if (kind == kPathInvalid)
        return false;
    if (kind == kPathAbsolute)
        return true;
    QString joined = directory.qstring();
    if (!joined.endsWith('/') && !joined.endsWith('\\'))
        joined += '/';
    // Backslashes are changed in the name only: "/icc" and "sub\a.icc" give "/icc/sub/a.icc".
    // Whether that file exists is not checked.
    joined += QString(path.qstring()).replace('\\', '/');
    path = CString(joined);
    return true;
}

bool MakeProfilePathRelative(CString &path)
{
    CString directory;
    return GetColorDirectory(directory) && MakeProfilePathRelative(path, directory);
}

bool MakeProfilePathRelative(CString &path, const CString &directory)
{
    CString copy = path;
    const int kind = ClassifyPath(copy, true, true);
    if (kind == kPathInvalid)
        return false;
    // A relative path is returned untouched, without the normalising done on the copy.
    if (kind == kPathRelative)
        return true;
    // The directory is only normalised for a path it may hold.
    CString prefixPath = directory;
    ClassifyPath(prefixPath, true, true);
    QString text = copy.qstring();
    // The comparison is case-sensitive. With directory "/icc/" the prefix is "/icc";
    // "/icc//sub\a.icc" was normalised to "/icc/sub/a.icc", and dropping 4 + 1 characters leaves
    // "sub/a.icc".
    const QString &prefix = prefixPath.qstring();
    // Inside the directory only when the prefix ends at a separator: ".../icc2" is not in ".../icc".
    if (!prefix.isEmpty() && text.startsWith(prefix) && text.size() > prefix.size() && text[prefix.size()] == '/')
        text = text.mid(prefix.size() + 1);
    // An absolute path outside the directory also ends up here, and so comes back normalised and
    // without trailing slashes.
    path = CString(text);
    return true;
}

bool EnumInstalledProfiles(const ENUMTYPEW &record, std::vector<CString> &names)
{
    // Cleared before the call, so a failure leaves an empty list and not the previous names.
    names.clear();
    DWORD size = kFirstListBytes, count = 0;
    std::vector<BYTE> buffer;
    while (true) {
        buffer.resize(size);
        if (EnumColorProfilesW(nullptr, &record, buffer.empty() ? nullptr : buffer.data(), &size, &count))
            break;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return false;
    }
    const auto *text = reinterpret_cast<const char16_t *>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        CString name(text);
        // The names lie back to back, each closed by a zero: after "a.icc" the next one starts 5 +
        // 1 = 6 characters on. The loop trusts count, not a closing empty name.
        text += name.GetLength() + 1;
        names.push_back(name);
    }
    return true;
}
