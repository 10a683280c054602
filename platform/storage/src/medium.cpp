/*
 * Provides the byte storage under a compound file, either a regular file or a caller's ILockBytes,
 * behind the one Medium interface. OpenFileMedium opens the descriptor, takes the share locks and
 * only then truncates, handing the descriptor to a FileMedium once all of that has succeeded. The
 * locks belong to the open descriptor, so they last until the FileMedium closes it. Reads and
 * writes loop until the full count is moved or an error ends them, and system errors are turned
 * into STG_E codes by FromErrno. Copies between two files are tried in the kernel first and fall
 * back to the memory copy in Medium.
 */
#include "platform/storage/src/medium.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The fallback lets one unlisted errno keep its context: EIO becomes STG_E_READFAULT from read and
// STG_E_WRITEFAULT from write.
HRESULT FromErrno(int error, HRESULT fallback)
{
    switch (error) {
    case ENOENT:
        return STG_E_FILENOTFOUND;
    case ENOTDIR:
        return STG_E_PATHNOTFOUND;
    case EACCES:
    case EROFS:
    case EPERM:
    case EISDIR:
        return STG_E_ACCESSDENIED;
    case EEXIST:
        return STG_E_FILEALREADYEXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return STG_E_MEDIUMFULL;
    case EMFILE:
    case ENFILE:
        return STG_E_TOOMANYOPENFILES;
    case ENOMEM:
        return STG_E_INSUFFICIENTMEMORY;
    default:
        return fallback;
    }
}

// Share modes are held as shared open-file-description locks on four bytes far past any data:
// one byte each for "has read access", "has write access", "denies read", "denies write". An opener
// checks the opposite bytes for locks of other descriptions (also of its own process) while it
// holds an flock guard, so that the check and the taking are one step.
constexpr off_t kLockBase = 0x7FFFFF00;
// The values are offsets from kLockBase, so DenyWrite is byte 0x7FFFFF03. Processes sharing a file
// must agree on them, so the order cannot change freely.
enum LockByte { AccessRead, AccessWrite, DenyRead, DenyWrite };

bool LockedByOthers(int fd, LockByte byte)
{
    struct flock fl {};
    // Asks about a write lock though none is ever taken: it conflicts with the shared locks others
    // hold, whereas a read lock would not see them.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockBase + byte;
    fl.l_len = 1;
    // A query that fails counts as locked, so the open is refused rather than let through
    // unchecked.
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return true;
    return fl.l_type != F_UNLCK;
}

bool TakeShared(int fd, LockByte byte)
{
    struct flock fl {};
    // Shared, so that several openers can hold the same byte; this lock type needs a descriptor
    // open for reading.
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockBase + byte;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

HRESULT TakeShareLocks(int fd, DWORD grfMode)
{
    // The low two bits hold the access mode and 0x70 covers the share mode; both are single values
    // to compare, not independent flags.
    const DWORD access = grfMode & 3;
    const DWORD share = grfMode & 0x70;
    const bool read = access != STGM_WRITE;
    const bool write = access != STGM_READ;
    const bool denyRead = share == STGM_SHARE_DENY_READ || share == STGM_SHARE_EXCLUSIVE;
    const bool denyWrite = share == STGM_SHARE_DENY_WRITE || share == STGM_SHARE_EXCLUSIVE;

    while (flock(fd, LOCK_EX) != 0)
        if (errno != EINTR)
            return STG_E_LOCKVIOLATION;
    HRESULT hr = S_OK;
    // An opener with STGM_READ and STGM_SHARE_DENY_WRITE checks DenyRead and AccessWrite, then
    // takes AccessRead and DenyWrite. A second opener with the same mode passes, while one wanting
    // to write meets DenyWrite and fails.
    if ((read && LockedByOthers(fd, DenyRead)) || (write && LockedByOthers(fd, DenyWrite)) ||
        (denyRead && LockedByOthers(fd, AccessRead)) || (denyWrite && LockedByOthers(fd, AccessWrite)))
        hr = STG_E_LOCKVIOLATION;
    else if ((read && !TakeShared(fd, AccessRead)) || (write && !TakeShared(fd, AccessWrite)) ||
             (denyRead && !TakeShared(fd, DenyRead)) || (denyWrite && !TakeShared(fd, DenyWrite)))
        hr = STG_E_LOCKVIOLATION;
    // Drops only the guard. The byte locks stay with the descriptor, and after a failure some may
    // already be taken, so the caller must close it.
    flock(fd, LOCK_UN);
    return hr;
}

// Errors of copy_file_range that say the kernel cannot copy between these two files (other file
// systems, a kernel without it), not that the bytes cannot be copied.
bool KernelCannotCopy(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ETXTBSY;
}

// Medium over a file descriptor, which it owns and closes. Offsets are passed with each call, so
// the descriptor's own file position plays no part.
class FileMedium : public Medium {
public:
    FileMedium(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    ~FileMedium() override { ::close(m_fd); }

    HRESULT read(uint64_t offset, void *buffer, size_t n) override
    {
        auto *p = static_cast<char *>(buffer);
        while (n > 0) {
            const ssize_t got = ::pread(m_fd, p, n, off_t(offset));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return FromErrno(errno, STG_E_READFAULT);
            }
            // End of file before n bytes arrived: the caller counted on data the file does not
            // have.
            if (got == 0)
                return STG_E_DOCFILECORRUPT;
            p += got;
            n -= size_t(got);
            offset += uint64_t(got);
        }
        return S_OK;
    }
    HRESULT write(uint64_t offset, const void *buffer, size_t n) override
    {
        auto *p = static_cast<const char *>(buffer);
        while (n > 0) {
            const ssize_t put = ::pwrite(m_fd, p, n, off_t(offset));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return FromErrno(errno, STG_E_WRITEFAULT);
            }
            p += put;
            n -= size_t(put);
            offset += uint64_t(put);
            wrote(size_t(put));
        }
        return S_OK;
    }
    HRESULT copyFrom(Medium &source, uint64_t from, uint64_t to, size_t n) override
    {
        // In the kernel, file to file: one copy of the bytes instead of two, through no buffer of ours.
        auto *file = dynamic_cast<FileMedium *>(&source);
        while (file && m_kernelCopies && n > 0) {
            // Local copies, since the call advances the offsets it is given; from and to move only
            // by the count returned.
            auto in = off_t(from), out = off_t(to);
            const ssize_t moved = ::copy_file_range(file->m_fd, &in, m_fd, &out, n, 0);
            if (moved < 0) {
                if (errno == EINTR)
                    continue;
                if (KernelCannotCopy(errno)) {
                    // Remembered for later copies too, including those from other sources, so the
                    // failing call is not repeated each time.
                    m_kernelCopies = false;
                    break;
                }
                return FromErrno(errno, STG_E_WRITEFAULT);
            }
            if (moved == 0)
                return STG_E_DOCFILECORRUPT; // past the source's end, as read says
            from += uint64_t(moved);
            to += uint64_t(moved);
            n -= size_t(moved);
            wrote(size_t(moved));
        }
        // Finishes whatever the kernel did not copy. Since from, to and n were advanced along the
        // way, a switch halfway through continues at the right byte.
        return Medium::copyFrom(source, from, to, n);
    }
    HRESULT size(uint64_t *size) override
    {
        struct stat st {};
        if (fstat(m_fd, &st) != 0)
            return FromErrno(errno, STG_E_READFAULT);
        *size = uint64_t(st.st_size);
        return S_OK;
    }
    HRESULT setSize(uint64_t size) override
    {
        return ftruncate(m_fd, off_t(size)) == 0 ? S_OK : FromErrno(errno, STG_E_WRITEFAULT);
    }
    HRESULT grow(uint64_t size) override
    {
        uint64_t now = 0;
        // Never shrinks: a file already at or beyond the size is left as it is.
        const HRESULT hr = this->size(&now);
        if (FAILED(hr) || now >= size)
            return hr;
        // Reserves real disk blocks, so a full disk shows up here and not in a later write to this
        // range. The error is the return value; errno is not set.
        int error = posix_fallocate(m_fd, off_t(now), off_t(size - now));
        if (error == EOPNOTSUPP || error == EINVAL)
            error = ftruncate(m_fd, off_t(size)) == 0 ? 0 : errno; // a file system without allocation
        if (error == 0)
            return S_OK;
        // A failed allocation may leave the file longer: put its size back.
        (void)!ftruncate(m_fd, off_t(now));
        return FromErrno(error, STG_E_WRITEFAULT);
    }
    HRESULT sync() override
    {
        // fdatasync covers everything written so far, so the count towards the next early start
        // begins again.
        m_unkicked = 0;
        return fdatasync(m_fd) == 0 ? S_OK : FromErrno(errno, STG_E_WRITEFAULT);
    }
    QString name() const override { return m_path; }
    bool roomy(uint64_t size) override
    {
        // Growing a file past this limit raises SIGXFSZ, which by default ends the process, so the
        // answer has to be no beforehand.
        rlimit limit{};
        if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
            return false;
        uint64_t now = 0;
        struct statvfs disk {};
        if (FAILED(this->size(&now)) || fstatvfs(m_fd, &disk) != 0)
            return false;
        // With 80 GiB available, growth of up to 10 GiB is accepted. A size at or below the
        // present one adds nothing and passes this test.
        const uint64_t adding = size > now ? size - now : 0;
        return uint64_t(disk.f_bavail) * disk.f_frsize / kFreeShare >= adding;
    }

private:
    // Long writes start the disk on what they wrote as they go, so that the sync ending them waits
    // for little: the disk writes while the next bytes are made.
    void wrote(size_t n)
    {
        m_unkicked += n;
        if (m_unkicked < kKickBytes)
            return;
        // Offset 0 with length 0 means the whole file. The call only starts the writing and does
        // not make it durable, so sync is still needed.
        m_unkicked = 0;
        (void)::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    static constexpr size_t kKickBytes = size_t(16) << 20;
    // A reserve takes at most this part of the free space.
    static constexpr uint64_t kFreeShare = 8;

    int m_fd;
    QString m_path;
    bool m_kernelCopies = true; // until the kernel says it cannot copy here
    size_t m_unkicked = 0;      // bytes written since the disk was last started on them
};

// Medium over a caller's ILockBytes. Its failures are passed on unchanged, as they already are
// HRESULTs.
class LockBytesMedium : public Medium {
public:
    explicit LockBytesMedium(ILockBytes *bytes) : m_bytes(bytes) {}

    HRESULT read(uint64_t offset, void *buffer, size_t n) override
    {
        auto *p = static_cast<char *>(buffer);
        while (n > 0) {
            // ULONG is 32 bits wide while n may be larger, so a request of 3 GiB goes out as three
            // calls of 1 GiB.
            const ULONG chunk = ULONG(std::min<size_t>(n, 1u << 30));
            ULONG got = 0;
            ULARGE_INTEGER at;
            at.QuadPart = offset;
            const HRESULT hr = m_bytes->ReadAt(at, p, chunk, &got);
            if (FAILED(hr))
                return hr;
            // Success with no bytes means the end was reached; without this test the loop would
            // never finish.
            if (got == 0)
                return STG_E_DOCFILECORRUPT;
            p += got;
            n -= got;
            offset += got;
        }
        return S_OK;
    }
    HRESULT write(uint64_t offset, const void *buffer, size_t n) override
    {
        auto *p = static_cast<const char *>(buffer);
        while (n > 0) {
            const ULONG chunk = ULONG(std::min<size_t>(n, 1u << 30));
            ULONG put = 0;
            ULARGE_INTEGER at;
            at.QuadPart = offset;
            const HRESULT hr = m_bytes->WriteAt(at, p, chunk, &put);
            if (FAILED(hr))
                return hr;
            // A write that succeeds without progress would loop forever, so it is treated as a
            // fault.
            if (put == 0)
                return STG_E_WRITEFAULT;
            p += put;
            n -= put;
            offset += put;
        }
        return S_OK;
    }
    HRESULT size(uint64_t *size) override
    {
        STATSTG st;
        // STATFLAG_NONAME keeps the callee from allocating a name that would have to be freed
        // here.
        const HRESULT hr = m_bytes->Stat(&st, STATFLAG_NONAME);
        if (SUCCEEDED(hr))
            *size = st.cbSize.QuadPart;
        return hr;
    }
    HRESULT setSize(uint64_t size) override
    {
        ULARGE_INTEGER cb;
        cb.QuadPart = size;
        return m_bytes->SetSize(cb);
    }
    HRESULT grow(uint64_t size) override
    {
        uint64_t now = 0;
        const HRESULT hr = this->size(&now);
        return FAILED(hr) || now >= size ? hr : setSize(size);
    }
    HRESULT sync() override { return m_bytes->Flush(); }

private:
    ComPtr<ILockBytes> m_bytes;
};

} // namespace

// The general copy, usable between any two media: at counts from the start of the run and is added
// to each side's own base offset.
HRESULT Medium::copyFrom(Medium &source, uint64_t from, uint64_t to, size_t n)
{
    return CopyThroughMemory(
        n, [&](uint64_t at, uint8_t *buffer, size_t len) { return source.read(from + at, buffer, len); },
        [&](uint64_t at, const uint8_t *buffer, size_t len) { return write(to + at, buffer, len); });
}

HRESULT OpenFileMedium(const QString &path, DWORD grfMode, bool create, bool truncate, std::unique_ptr<Medium> &out)
{
    const DWORD access = grfMode & 3;
    // Write-only access also opens for reading, because the shared locks taken below need a
    // readable descriptor.
    int flags = O_CLOEXEC | (access == STGM_READ ? O_RDONLY : O_RDWR);
    // With truncate an existing file is accepted and emptied later; without it O_EXCL makes an
    // existing file fail with STG_E_FILEALREADYEXISTS.
    if (create)
        flags |= truncate ? O_CREAT : O_CREAT | O_EXCL;
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(native.constData(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return FromErrno(errno, STG_E_ACCESSDENIED);
    struct stat st {};
    // A directory can be opened read-only without an error, so the type is checked on the
    // descriptor itself.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return STG_E_ACCESSDENIED;
    }
    HRESULT hr = TakeShareLocks(fd, grfMode);
    // Emptied only once the locks are held. O_TRUNC in open would wipe a file that another opener
    // is still using.
    if (SUCCEEDED(hr) && truncate && ftruncate(fd, 0) != 0)
        hr = FromErrno(errno, STG_E_WRITEFAULT);
    // Closing also releases any byte locks that were taken before the failure.
    if (FAILED(hr)) {
        ::close(fd);
        return hr;
    }
    out = std::make_unique<FileMedium>(fd, path);
    return S_OK;
}

std::unique_ptr<Medium> MakeLockBytesMedium(ILockBytes *bytes)
{
    return std::make_unique<LockBytesMedium>(bytes);
}
