/*
 * Packs the files of a job either into a ZIP archive or into a folder, behind one interface. A
 * constructor clears old leftovers and creates the temporary item, AddFile brings in the sources
 * one by one, and then either Finish or FinishBeside is called, once. Finish commits the temporary
 * item to its real path, while FinishBeside completes it and answers where it lies. The archive is
 * written through a minizip handle into the file SaveFile provides; the folder leaves creation and
 * placing to SaveFolder. System errors travel as errno values inside the exceptions.
 */
#include "print/filesend/filesendas.h"

#include "foundation/text/pathtexts.h"
#include "foundation/files/savefile.h"
#include "print/filesend/localpath.h"
#include "print/filesend/sendexceptions.h"

#include <QDir>
#include <QFile>

#include <zip.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kZipBlock = 4096;
constexpr int kDeflateLevel = 9;
// A negative value asks zlib for raw deflate, here with a 15-bit window, because a ZIP entry
// carries no zlib header or trailer.
constexpr int kWindowBits = -15;
constexpr int kMemoryLevel = 8;
constexpr uLong kUtf8NamesFlag = 0x800;
constexpr uint64_t kZip64EntrySize = 0xFFFFFFFFull;
constexpr int kTmZipYearBase = 1900;

QByteArray nativeBytes(const CString &path)
{
    return QFile::encodeName(NativePath(path));
}

// Closes a file descriptor when it leaves.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Passes errno on only for ZIP_ERRNO, the result that stands for a failed system call; with other
// results errno may still hold an older, unrelated error.
void checkZip(int result)
{
    if (result != ZIP_OK)
        throw ZIPError(result, result == ZIP_ERRNO ? errno : 0);
}

// The entry name: UTF-8, without leading separators, folders joined by "/" as ZIP names are.
QByteArray entryName(const CString &innerName)
{
    QString name = innerName.qstring();
    name.replace(u'\\', u'/');
    int start = 0;
    while (start < name.size() && (name[start] == u'/' || name[start] == u'\\'))
        ++start;
    return name.mid(start).toUtf8();
}

// The entry's time: the file's modification time as local time.
zip_fileinfo entryInfo(const struct stat &st)
{
    zip_fileinfo info{};
    struct tm local {};
    if (::localtime_r(&st.st_mtime, &local)) {
        info.tmz_date.tm_sec = uInt(local.tm_sec);
        info.tmz_date.tm_min = uInt(local.tm_min);
        info.tmz_date.tm_hour = uInt(local.tm_hour);
        info.tmz_date.tm_mday = uInt(local.tm_mday);
        info.tmz_date.tm_mon = uInt(local.tm_mon);
        // struct tm counts years from 1900: 2024 arrives as 124 and is stored as 2024. The month
        // needs no shift, as both sides count it from 0. If localtime_r fails, the fields stay
        // zero.
        info.tmz_date.tm_year = uInt(local.tm_year + kTmZipYearBase);
    }
    return info;
}

} // namespace

// ---- ZIP ----

struct CFileSendAs_ZIP::Archive {
    explicit Archive(const CString &path) : file(path) {}
    savefile::SaveFile file; // the archive is written beside its path and renamed over it
    zipFile handle = nullptr;
};

CFileSendAs_ZIP::CFileSendAs_ZIP(const CString &path) : m_archive(std::make_unique<Archive>(path))
{
    // Clearing comes before Create, so the new temporary file cannot be among what is removed.
    savefile::SaveFile::RemoveLeftovers(path);
    if (const int error = m_archive->file.Create())
        throw ZIPError(ZIPError::kFileError, error);
    zlib_filefunc64_def functions{};
    fill_fopen64_filefunc(&functions);
    const QByteArray native = nativeBytes(m_archive->file.Path());
    // Cleared so that a failure that sets no errno is not reported with an older one. A throw in
    // this constructor skips the destructor, but m_archive is already built and is destroyed with
    // its file.
    errno = 0;
    m_archive->handle = zipOpen2_64(native.constData(), APPEND_STATUS_CREATE, nullptr, &functions);
    if (!m_archive->handle)
        throw ZIPError(ZIPError::kFileError, errno);
}

CFileSendAs_ZIP::~CFileSendAs_ZIP()
{
    // An unfinished archive is closed to free the writer; the temporary file then goes with `file`.
    if (m_archive->handle)
        zipClose(m_archive->handle, nullptr);
}

void CFileSendAs_ZIP::AddFile(const CString &source, const CString &innerName)
{
    const QByteArray name = entryName(innerName);
    const Descriptor in(::open(nativeBytes(source).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0)
        throw ZIPError(ZIPError::kFileError, errno);
    const zip_fileinfo info = entryInfo(st);
    // This must be settled before the data, since the entry's header is written first. A file of
    // 4294967295 bytes gives 1 and one of 4294967294 gives 0, because the highest 32-bit value is
    // the ZIP64 mark itself.
    const int zip64 = uint64_t(st.st_size) >= kZip64EntrySize ? 1 : 0;
    checkZip(zipOpenNewFileInZip4_64(m_archive->handle, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                     Z_DEFLATED, kDeflateLevel, 0, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY,
                                     nullptr, 0, 0, kUtf8NamesFlag, zip64));
    char block[kZipBlock];
    for (;;) {
        const ssize_t got = ::read(in.get(), block, sizeof block);
        if (got < 0) {
            // A signal interrupted the read before it delivered data, so the same block is simply
            // asked for again.
            if (errno == EINTR)
                continue;
            throw ZIPError(ZIPError::kFileError, errno);
        }
        if (got == 0)
            break;
        checkZip(zipWriteInFileInZip(m_archive->handle, block, unsigned(got)));
    }
    checkZip(zipCloseFileInZip(m_archive->handle));
}

void CFileSendAs_ZIP::Finish()
{
    FinishBeside();
    if (const int error = m_archive->file.Commit())
        savefile::RaiseFileError(error);
}

CString CFileSendAs_ZIP::FinishBeside()
{
    // The handle is taken out first, so the destructor does not close it again when checkZip
    // throws. zipClose writes the central directory, without which the file is not a readable
    // archive.
    zipFile handle = std::exchange(m_archive->handle, nullptr);
    checkZip(zipClose(handle, nullptr));
    return m_archive->file.Path();
}

// ---- Folder ----

CFileSendAs_Folder::CFileSendAs_Folder(const CString &root) : m_folder(RemoveTrailingBackslash(root))
{
    savefile::SaveFolder::RemoveLeftovers(RemoveTrailingBackslash(root));
    if (const int error = m_folder.Create())
        savefile::RaiseFileError(error);
}

CFileSendAs_Folder::~CFileSendAs_Folder() = default;

void CFileSendAs_Folder::AddFile(const CString &source, const CString &innerName)
{
    QString relative = innerName.qstring();
    relative.replace(u'\\', u'/');
    const QString target = QDir(m_folder.Path().qstring()).filePath(relative);
    const QString folder = QFileInfo(target).path();
    // mkpath also succeeds for a folder that exists, as it does from the second file of the same
    // sub-folder on.
    if (!QDir().mkpath(folder))
        savefile::RaiseFileError(errno ? errno : EACCES);
    if (const int error = savefile::CopyFileSynced(source, CString(target)))
        savefile::RaiseFileError(error);
}

void CFileSendAs_Folder::Finish()
{
    if (const int error = m_folder.Commit())
        savefile::RaiseFileError(error);
}

CString CFileSendAs_Folder::FinishBeside()
{
    return m_folder.Path();
}
