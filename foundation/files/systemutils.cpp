/*
 * Answers questions about folders, temporary files, the user and the computer through Qt, the C
 * library and std::filesystem, for callers whose paths may hold "\" or "/". Both functions for
 * temporary names take folder and prefix from tempStem, and MakeTempFileName hands over to
 * MakeTempFileWithSuffix when the unique part is to be chosen. FileFinder keeps one directory
 * iterator between calls, so FindFirst has to come before FindNext. Failures come back as false or
 * an empty text.
 */
#include "foundation/files/systemutils.h"

#include "foundation/text/pathtexts.h"
#include "platform/ui/dialogs/filedialog.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <filesystem>
#include <pwd.h>
#include <stdlib.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

bool IsSlash(char16_t ch)
{
    return ch == u'\\' || ch == u'/';
}

int NextSlash(const CString &path, int from)
{
    for (int i = from; i < path.GetLength(); ++i)
        if (IsSlash(path[i]))
            return i;
    return -1;
}

// Where the first folder level to create starts: after a drive root or a share's server name.
// -1 for a share path with no separator after the server name.
int FirstLevelStart(const CString &path)
{
    if (path.GetLength() < 3)
        return 0;
    // The result is the index of the separator itself, which CreateDirectoryPath steps over: 2 for
    // "C:\a", and 5 for "\\srv\share".
    if (path[1] == u':' && IsSlash(path[2]))
        return 2;
    if (path[0] == u'\\' && path[1] == u'\\')
        return NextSlash(path, 2);
    return 0;
}

} // namespace

CString GetModuleDirectory()
{
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return CString();
    CString name = QString::fromStdString(program.string());
    int slash = name.GetLength() - 1;
    while (slash >= 0 && !IsSlash(name[slash]))
        --slash;
    if (slash < 0)
        return CString();
    // A separator that is the root (or a drive's root) stays.
    bool root = slash == 0 || (slash == 2 && name[1] == u':');
    // "/usr/bin/app" has its last separator at 8 and gives "/usr/bin"; "/app" has it at 0 and
    // gives "/", since cutting before it would leave nothing.
    return name.Left(root ? slash + 1 : slash);
}

bool GetFullPath(CString &path)
{
    if (path.IsEmpty())
        return false;
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(NativePath(path).toStdString(), error);
    if (error)
        return false;
    // Normalising works on the text alone, so the file need not exist and links are not followed.
    // From the folder "/a/b", "../c.txt" becomes "/a/c.txt".
    path = QString::fromStdString(full.lexically_normal().string());
    return true;
}

bool CreateDirectoryPath(const CString &path)
{
    const int length = path.GetLength();
    int position = FirstLevelStart(path);
    if (position < 0)
        return false;
    if (position == length)
        return true;
    // For "/a/b" the first round steps over the root, makes "/a/" if missing and stops at index 2;
    // the second finds no further separator, makes "/a/b" and ends. Levels made before a failure
    // stay.
    for (;;) {
        if (IsSlash(path[position])) {
            if (position == length - 1)
                return true;
            ++position;
        }
        int separator = NextSlash(path, position);
        QString level = NativePath(separator < 0 ? path : path.Left(separator + 1));
        if (!QFileInfo::exists(level) && !QDir().mkdir(level))
            return false;
        if (separator < 0)
            return true;
        position = separator;
    }
}

namespace {

constexpr const char *kSystemTemporaryFolder = "/tmp";

// The folder and the first three characters of the prefix; empty without a folder.
QString tempStem(const CString &folder, const CString &prefix)
{
    QString directory = folder.IsEmpty() ? TemporaryFolder() : NativePath(folder);
    if (directory.isEmpty()) {
        // No system call has failed at this point, so errno is set by hand for callers that read
        // it.
        errno = ENOENT;
        return QString();
    }
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    return directory + prefix.Left(3).qstring();
}

} // namespace

QString TemporaryFolder()
{
    // Qt answers an empty path when $TMPDIR names no folder.
    const QString folder = QDir::tempPath();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QFileInfo(QString::fromLatin1(kSystemTemporaryFolder)).isDir() ? QString::fromLatin1(kSystemTemporaryFolder)
                                                                          : QString();
}

bool MakeTempFileName(const CString &folder, const CString &prefix, unsigned unique, CString &name)
{
    if (unique != 0) {
        const QString stem = tempStem(folder, prefix);
        if (stem.isEmpty()) {
            name.Empty();
            return false;
        }
        // Only the low 16 bits count: 0x12345 with the prefix "photo" in "/tmp" gives
        // "/tmp/pho2345.TMP".
        name = stem + QString::number(unique & 0xFFFF, 16).toUpper() + QStringLiteral(".TMP");
        return true;
    }
    return MakeTempFileWithSuffix(folder, prefix, u".TMP", name);
}

bool MakeTempFileWithSuffix(const CString &folder, const CString &prefix, const CString &suffix, CString &name)
{
    const QByteArray ending = suffix.qstring().toUtf8();
    const QString stem = tempStem(folder, prefix);
    if (stem.isEmpty()) {
        name.Empty();
        return false;
    }
    QByteArray pattern = stem.toUtf8() + "XXXXXX" + ending;
    // mkstemps counts the suffix in bytes, so its length is taken from the UTF-8 form, where one
    // character may need several.
    int fd = mkstemps(pattern.data(), ending.size());
    if (fd < 0) {
        name.Empty();
        return false;
    }
    ::close(fd);
    name = QString::fromUtf8(pattern);
    return true;
}

CString GetComputerName()
{
    return QSysInfo::machineHostName();
}

CString GetUserName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system sets no limit, and 16384 bytes are used then. The strings
    // of entry lie in this buffer, so the name is copied out before it goes.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    // A user without an entry is no error to getpwuid_r: it returns 0 and leaves found null.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return CString();
    return QString::fromLocal8Bit(found->pw_name);
}

bool BrowseForFolder(QWidget *owner, CString &path, const CString &initialFolder, const CString &title)
{
    return ui::BrowseForFolder(owner, NativePath(initialFolder), title, path);
}

CString BrowseForFolder(QWidget *owner, const CString &initialFolder, const CString &title)
{
    CString path;
    return BrowseForFolder(owner, path, initialFolder, title) ? path : initialFolder;
}

FileFinder::FileFinder(const CString &pattern) : m_pattern(pattern) {}

FileFinder::~FileFinder() = default;

CString FileFinder::FindFirst()
{
    CString folder = m_pattern;
    CString wildcard;
    SplitPath(folder, wildcard);
    // To Qt "*.*" asks for a dot in the name, which would pass over a file such as "README".
    QString nameFilter = wildcard == "*.*" ? QStringLiteral("*") : wildcard.qstring();
    m_search = std::make_unique<QDirIterator>(folder.IsEmpty() ? QStringLiteral(".") : NativePath(folder),
                                              QStringList{nameFilter}, QDir::Files | QDir::NoDotAndDotDot);
    return FindNext();
}

CString FileFinder::FindNext()
{
    if (!m_search || !m_search->hasNext())
        return CString();
    m_search->next();
    return m_search->fileName();
}
