/*
 * Builds a new file or folder under a staging name beside its target and renames it into place
 * when it is complete. Create makes the staging entry and holds a read lock through an open
 * descriptor; Commit needs that descriptor, syncs, sets the mode and renames, and the destructors
 * remove what was never committed. RemoveLeftovers rebuilds the same name as a pattern and deletes
 * matches that are older than this process and show no lock. Failures travel as errno values until
 * RaiseFileError turns one into an exception.
 */
#include "foundation/files/savefile.h"

#include "foundation/errors/errortexts.h"
#include "foundation/errors/myexception.h"
#include "foundation/text/pathtexts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>  // renameat2
#include <cstdlib> // mkdtemp
#include <cstring> // strerror
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace savefile {
namespace {

// A writer marks its temporary file with a shared lock on this byte, far past any data and clear of
// the bytes the compound file locks for its share modes.
constexpr off_t kWriterMark = 0x7FFFFEF0;
constexpr char kSuffix[] = ".TMP";
constexpr int kUniqueLength = 6; // mkstemps' XXXXXX

// When this process started, near enough: files older than it cannot be of its writers.
const timespec kStarted = [] {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

// An equal time is not older, so an entry of doubtful age is spared. With a start of 100 s and 500
// ns, a file of 100 s and 499 ns is older and one of 100 s and 500 ns is not.
bool olderThanProcess(const struct stat &st)
{
    return st.st_mtim.tv_sec < kStarted.tv_sec ||
           (st.st_mtim.tv_sec == kStarted.tv_sec && st.st_mtim.tv_nsec < kStarted.tv_nsec);
}

QByteArray native(const CString &path)
{
    return QFile::encodeName(NativePath(path));
}

// O_CLOEXEC keeps the descriptor out of programs this process starts. A copy held there would keep
// the writer's mark alive after the close here, since the lock belongs to the open file and lasts
// until its last descriptor is closed.
int openRetrying(const QByteArray &path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int syncDescriptorOf(const QByteArray &path, int flags)
{
    const int fd = openRetrying(path, flags);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

struct flock markRange(short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kWriterMark;
    fl.l_len = 1;
    return fl;
}

// Asks whether a write lock could be placed, because that conflicts with the read lock a writer
// holds; the kernel answers F_UNLCK when nothing is in the way. A failed query counts as marked,
// so the entry is spared.
bool markedByWriter(int fd)
{
    struct flock fl = markRange(F_WRLCK);
    return ::fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type != F_UNLCK;
}

CString folderOf(const CString &path)
{
    const CString folder = GetDirectory(path);
    return folder.IsEmpty() ? CString(".") : folder;
}

// "<folder>/<prefix><target's file name>.", the start of a staging name.
QString stagingStem(const CString &target, const CString &prefix)
{
    QString stem = NativePath(folderOf(target));
    if (!stem.endsWith(QLatin1Char('/')))
        stem += QLatin1Char('/');
    return stem + prefix.qstring() + GetFileName(target).qstring() + QLatin1Char('.');
}

// Removes a file, or a folder with everything in it; failures are left (it is tidying up).
void removeWhole(const CString &path)
{
    const QString native = NativePath(path);
    // A link to a folder is removed as a link, so the folder it points to keeps its contents.
    if (QFileInfo(native).isDir() && !QFileInfo(native).isSymLink())
        QDir(native).removeRecursively();
    else
        QFile::remove(native);
}

} // namespace

SaveFile::SaveFile(const CString &target, const CString &prefix) : m_target(target), m_prefix(prefix) {}

SaveFile::~SaveFile()
{
    // The name goes while the descriptor still holds the mark. Before a successful Create m_path
    // is empty, which RemoveQuietly passes over.
    if (!m_committed)
        RemoveQuietly(m_path);
    if (m_fd >= 0)
        ::close(m_fd);
}

int SaveFile::Create()
{
    // For the target "/a/b.pdf" and the prefix "~kq" this is "/a/~kqb.pdf.XXXXXX.TMP"; mkostemps
    // writes the chosen characters over the X's in this same buffer.
    QByteArray pattern = QFile::encodeName(stagingStem(m_target, m_prefix)) + QByteArray(kUniqueLength, 'X') + kSuffix;
    const int fd = ::mkostemps(pattern.data(), int(sizeof kSuffix - 1), O_CLOEXEC);
    if (fd < 0)
        return errno;
    // A read lock is enough, as markedByWriter probes for a write lock. The members are set only
    // once the mark is held, so a failed Create leaves the object without a file.
    struct flock fl = markRange(F_RDLCK);
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(pattern.constData());
        return error;
    }
    m_fd = fd;
    m_path = CString(QFile::decodeName(pattern));
    return 0;
}

int SaveFile::Write(const char *bytes, size_t size)
{
    if (m_fd < 0)
        return EBADF;
    while (size > 0) {
        const ssize_t put = ::write(m_fd, bytes, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // write may take fewer bytes than asked: of 10 bytes with 4 taken, the next round starts 4
        // further on with 6 left.
        bytes += put;
        size -= size_t(put);
    }
    return 0;
}

int SaveFile::Commit()
{
    return commit(m_target, true);
}

int SaveFile::CommitAsNew(const CString &path)
{
    return commit(path, false);
}

int SaveFile::commit(const CString &path, bool replace)
{
    if (m_fd < 0)
        return EBADF;
    // The data must reach the disk before the rename; otherwise a crash could leave the target's
    // name on an incomplete file.
    if (::fsync(m_fd) != 0)
        return errno;
    struct stat target {};
    if (replace && ::stat(native(path).constData(), &target) == 0) {
        // The staging file was made with mode 0600, which would otherwise stay with the target.
        // The mask keeps the permission, set-id and sticky bits and drops the file type. When stat
        // fails for whatever reason, the mode of a new file is used.
        if (::fchmod(m_fd, target.st_mode & 07777) != 0)
            return errno;
    } else if (const int error = GiveNewFileMode(m_path)) {
        return error;
    }
    if (const int error = replace ? ReplaceFile(m_path, path) : RenameToNew(m_path, path))
        return error;
    m_committed = true;
    ::close(m_fd);
    m_fd = -1;
    return 0;
}

void SaveFile::RemoveLeftovers(const CString &target, const CString &prefix)
{
    // The texts are escaped because a dot in a pattern matches any character. For "b.pdf",
    // "~kqb.pdf.a1B2c3.TMP" matches and "~kqb.pdf.old.TMP" does not. The folder listing below
    // filters only by prefix, and RemoveIfLeftover then checks age and mark.
    const QRegularExpression exact(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(prefix.qstring() + GetFileName(target).qstring() + QLatin1Char('.')) +
        QStringLiteral("[A-Za-z0-9]{%1}").arg(kUniqueLength) + QRegularExpression::escape(QLatin1String(kSuffix))));
    const QDir folder(NativePath(folderOf(target)));
    const QStringList names = folder.entryList({prefix.qstring() + QLatin1Char('*')},
                                               QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names)
        if (exact.match(name).hasMatch())
            RemoveIfLeftover(CString(folder.filePath(name)));
}

SaveFolder::SaveFolder(const CString &target, const CString &prefix) : m_target(target), m_prefix(prefix) {}

SaveFolder::~SaveFolder()
{
    if (!m_committed && !m_path.IsEmpty())
        removeWhole(m_path);
    if (m_fd >= 0)
        ::close(m_fd);
}

int SaveFolder::Create()
{
    QByteArray pattern = QFile::encodeName(stagingStem(m_target, m_prefix)) + QByteArray(kUniqueLength, 'X');
    if (!::mkdtemp(pattern.data()))
        return errno;
    const int fd = openRetrying(pattern, O_RDONLY | O_DIRECTORY);
    struct flock fl = markRange(F_RDLCK);
    // Both failures share one way out; errno is saved first, and rmdir is enough for a folder that
    // is still empty.
    if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        ::rmdir(pattern.constData());
        return error;
    }
    m_fd = fd;
    m_path = CString(QFile::decodeName(pattern));
    return 0;
}

int SaveFolder::Commit()
{
    if (m_fd < 0)
        return EBADF;
    // The names in every folder of the tree, the files' own bytes being their writers' to sync.
    QDirIterator below(NativePath(m_path), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (below.hasNext())
        if (const int error = syncDescriptorOf(QFile::encodeName(below.next()), O_RDONLY | O_DIRECTORY))
            return error;
    if (::fsync(m_fd) != 0)
        return errno;
    // The umask can be read only by setting it, so it is put back at once. With 022 the folder
    // gets 0777 & ~022 = 0755.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(m_fd, 0777 & ~mask) != 0)
        return errno;
    const QByteArray from = native(m_path), to = native(m_target);
    // The exchange needs both names and fails with ENOENT when the target is absent; only then is
    // the plain rename tried. RENAME_NOREPLACE makes that one fail with EEXIST if something took
    // the name in between, instead of replacing it.
    const bool swapped = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0;
    if (!swapped &&
        (errno != ENOENT || ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0))
        return errno;
    m_committed = true;
    ::close(m_fd);
    m_fd = -1;
    const int error = SyncFolderOf(m_target);
    // The old folder now has the staging name; should this process end first, the next
    // RemoveLeftovers takes it.
    if (swapped)
        removeWhole(m_path);
    return error;
}

void SaveFolder::RemoveLeftovers(const CString &target, const CString &prefix)
{
    const QFileInfo stem(stagingStem(target, prefix));
    // The anchored pattern ends after the six characters, so SaveFile's names, which go on with
    // ".TMP", do not match.
    const QRegularExpression exact(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(stem.fileName()) + QStringLiteral("[A-Za-z0-9]{%1}").arg(kUniqueLength)));
    const QDir folder(stem.path());
    const QStringList names =
        folder.entryList({prefix.qstring() + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!exact.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        const int fd = openRetrying(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat st {};
        const bool leftover = ::fstat(fd, &st) == 0 && olderThanProcess(st) && !markedByWriter(fd);
        ::close(fd);
        if (leftover)
            removeWhole(CString(folder.filePath(name)));
    }
}

int WriteFileWhole(const CString &target, const QByteArray &bytes)
{
    SaveFile::RemoveLeftovers(target);
    SaveFile file(target);
    if (const int error = file.Create())
        return error;
    if (const int error = file.Write(bytes.constData(), size_t(bytes.size())))
        return error;
    return file.Commit();
}

int CopyFileWhole(const CString &source, const CString &target)
{
    SaveFile::RemoveLeftovers(target);
    SaveFile file(target);
    if (const int error = file.Create())
        return error;
    // The copy opens the staging file a second time and truncates it, but it stays the same file,
    // so Commit can sync it through the first descriptor. Closing the second one does not drop the
    // mark, because the lock belongs to the first open, not to the process.
    if (const int error = CopyFileSynced(source, file.Path()))
        return error;
    return file.Commit();
}

void RemoveIfLeftover(const CString &path)
{
    const QByteArray name = native(path);
    // O_NONBLOCK keeps the open from waiting on a named pipe for a writer; the check for a regular
    // file then spares the pipe.
    const int fd = openRetrying(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && olderThanProcess(st) && !markedByWriter(fd))
        ::unlink(name.constData());
    ::close(fd);
}

int SyncFile(const CString &path)
{
    return syncDescriptorOf(native(path), O_RDONLY);
}

int SyncFolderOf(const CString &path)
{
    return syncDescriptorOf(native(folderOf(path)), O_RDONLY | O_DIRECTORY);
}

int ReplaceFile(const CString &from, const CString &to)
{
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        return errno;
    return SyncFolderOf(to);
}

int RenameToNew(const CString &from, const CString &to)
{
    if (::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), RENAME_NOREPLACE) != 0)
        return errno;
    return SyncFolderOf(to);
}

int CopyFileSynced(const CString &from, const CString &to)
{
    const int in = openRetrying(native(from), O_RDONLY);
    if (in < 0)
        return errno;
    const int out = openRetrying(native(to), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        // Goes on until the whole block is written: of 65536 bytes with 40000 taken, the next
        // write starts at 40000 with 25536 left. An interrupted write leaves done as it was and is
        // repeated.
        for (ssize_t done = 0; done < got && !error;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno != EINTR)
                error = errno;
            else if (put > 0)
                done += put;
        }
        if (error)
            break;
    }
    if (!error && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && !error)
        error = errno;
    ::close(in);
    if (error)
        RemoveQuietly(to);
    return error;
}

int GiveNewFileMode(const CString &path)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 this gives 0666 & ~022 = 0644.
    return ::chmod(native(path).constData(), 0666 & ~mask) == 0 ? 0 : errno;
}

void RemoveQuietly(const CString &path)
{
    if (!path.IsEmpty())
        ::unlink(native(path).constData());
}

HRESULT HResultFromErrno(int error)
{
    switch (error) {
    case 0:
        return S_OK;
    case ENOENT:
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case ENOTDIR:
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    case EEXIST:
        return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    case ENOMEM:
        return HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY);
    case EXDEV:
        return HRESULT_FROM_WIN32(17); // ERROR_NOT_SAME_DEVICE
    // ErrnoText reads E_FAIL as having no Windows text and takes the C library's instead.
    default:
        return E_FAIL;
    }
}

CString ErrnoText(int error)
{
    const HRESULT hr = HResultFromErrno(error);
    CString text;
    if (hr != E_FAIL && FormatWin32ErrorTextW(text, uint32_t(hr)))
        return text;
    return CString(std::strerror(error));
}

void RaiseFileError(int error)
{
    throw CMyException(HResultFromErrno(error), ErrnoText(error));
}

} // namespace savefile
