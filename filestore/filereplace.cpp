/*
 * Does the POSIX work behind replacing a file through a temporary one. A caller takes a name from
 * MakeTemporaryBeside, fills and syncs that file, and hands it to ReplaceFile, which renames it
 * and syncs the folder. ReplaceFile does not sync the contents, so SyncFile or CopyFileSynced has
 * to come before it. The functions share no state; errno values carry the failures, and
 * HResultFromErrno turns them into HRESULTs for COM-style callers.
 */
#include "filestore/filereplace.h"

#include "foundation/pathtexts.h"
#include "foundation/systemutils.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gqvfiles {
namespace {

QByteArray native(const CString &path) { return QFile::encodeName(NativePath(path)); }

int syncDescriptorOf(const QByteArray &path, int flags)
{
    int fd;
    do
        fd = ::open(path.constData(), flags | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    // The error is taken before close, which may overwrite errno.
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

} // namespace

int SyncFile(const CString &path) { return syncDescriptorOf(native(path), O_RDONLY); }

int SyncFolderOf(const CString &path)
{
    CString folder = GetDirectory(path);
    // A bare file name such as "job.dat" has no folder part and means the current folder.
    if (folder.IsEmpty())
        folder = CString(".");
    return syncDescriptorOf(native(folder), O_RDONLY | O_DIRECTORY);
}

int ReplaceFile(const CString &from, const CString &to)
{
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        return errno;
    // An error from here comes after the rename: `to` is already the new file and `from` is gone.
    return SyncFolderOf(to);
}

int CopyPermissions(const CString &from, const CString &to)
{
    struct stat st {};
    if (::stat(native(from).constData(), &st) != 0)
        return errno;
    // The mask drops the file type bits: 0100644 becomes 0644.
    return ::chmod(native(to).constData(), st.st_mode & 07777) == 0 ? 0 : errno;
}

int CopyFileSynced(const CString &from, const CString &to)
{
    const int in = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    // Mode 0600 applies only to a file made here; an existing one is emptied and keeps its mode.
    const int out = ::open(native(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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
        // A write may take less than asked: if 40000 of 65536 bytes go out, the next round writes
        // the other 25536. An interrupted write is simply repeated.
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
    // Close can report a late write error, but an earlier error is kept.
    if (::close(out) != 0 && !error)
        error = errno;
    ::close(in);
    if (error)
        RemoveQuietly(to);
    return error;
}

CString MakeTemporaryBeside(const CString &beside)
{
    CString folder = GetDirectory(beside);
    if (folder.IsEmpty())
        folder = CString(".");
    CString name;
    if (!MakeTempFileName(folder, CString("~kq"), 0, name))
        return CString();
    return name;
}

void RemoveQuietly(const CString &path)
{
    if (!path.IsEmpty())
        ::unlink(native(path).constData());
}

HRESULT HResultFromErrno(int error)
{
    switch (error) {
    case 0: return S_OK;
    case ENOENT: return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case ENOTDIR: return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    case EEXIST: return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    case ENOMEM: return HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY);
    case EXDEV: return HRESULT_FROM_WIN32(17); // ERROR_NOT_SAME_DEVICE
    // An errno not listed becomes E_FAIL, so its exact cause is lost to the caller.
    default: return E_FAIL;
    }
}

} // namespace gqvfiles
