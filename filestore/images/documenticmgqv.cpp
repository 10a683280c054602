// CTheDocumentGQV, part: the colour profile of each image kind, its "@ICM" stream and the temporary
// files a changed profile waits in until the next save.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "filestore/gqvfailure.h"
#include "filestore/images/imagestorage.h"
#include "foundation/errors/myexception.h"
#include "foundation/text/pathtexts.h"
#include "foundation/files/profilepaths.h"
#include "foundation/files/systemutils.h"
#include "foundation/files/savefile.h"
#include "model/render/colormanagementsettings.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/strings.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// The stream holds a 4-byte little-endian code, followed by the profile bytes only when that code
// is -2. The current place is the kind's own images storage; the root is read only when that one
// has none.
const CString kIcm("@ICM");
constexpr ULONG kPiece = 0x40000;
constexpr int kEmbedded = -2;
// The kinds that WriteColorProfiles saves and SetJobDefaultColorSpaces fills in; a kind absent
// from this list gets neither.
constexpr int kKinds[] = {-2, -1};
// 0x80070000 combined with the Win32 code 2011, which is 0x7DB.
constexpr HRESULT kNoProfileBytes = HRESULT(0x800707DB);

[[noreturn]] void raiseLastError(int error, int line)
{
    RaiseStoreFailure(savefile::HResultFromErrno(error), line);
}

void checkStream(HRESULT hr, int line)
{
    if (FAILED(hr))
        RaiseStoreFailure(hr, line);
}

// The code at the start of an "@ICM" stream: fewer than 4 bytes read as 0, and so does -2 without
// profile bytes after it.
int readCode(IStream *stream)
{
    // The fifth byte is asked for only to learn whether profile bytes follow the code.
    BYTE bytes[5] = {};
    ULONG read = 0;
    checkStream(stream->Read(bytes, sizeof bytes, &read), __LINE__);
    if (read < 4)
        return 0;
    // Assembled unsigned so that the top byte shifts cleanly into the sign bit: FE FF FF FF gives
    // 0xFFFFFFFE, which is -2.
    const INT32 code =
        INT32(UINT32(bytes[0]) | UINT32(bytes[1]) << 8 | UINT32(bytes[2]) << 16 | UINT32(bytes[3]) << 24);
    return code == kEmbedded && read == 4 ? 0 : code;
}

void seekTo(IStream *stream, LONGLONG offset)
{
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    checkStream(stream->Seek(to, STREAM_SEEK_SET, nullptr), __LINE__);
}

// A new temporary profile file "~kq..." in the temporary folder, open for reading and writing and
// readable by its owner only; three attempts.
std::pair<CString, int> makeTempProfileFile()
{
    const QString folder = TemporaryFolder();
    // An empty folder would turn the template into "/~kqXXXXXX", a file in the root directory.
    if (folder.isEmpty())
        raiseLastError(ENOENT, __LINE__);
    int error = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The template is built anew for each attempt because mkstemp overwrites the X characters
        // in the buffer. On success the buffer holds the real name, and the caller owns both the
        // path and the open descriptor.
        QByteArray name = QFile::encodeName(folder + QStringLiteral("/~kqXXXXXX"));
        const int file = ::mkstemp(name.data());
        if (file >= 0)
            return {CString(QFile::decodeName(name)), file};
        error = errno;
    }
    raiseLastError(error, __LINE__);
}

// A descriptor of -1 and an empty path each mean there is nothing to do, so an entry without a
// temporary file can be passed too.
void closeAndRemove(const CString &path, int file)
{
    if (file >= 0)
        ::close(file);
    if (!path.IsEmpty())
        savefile::RemoveQuietly(path);
}

// Reads up to kPiece bytes; a read error raises.
QByteArray readPiece(int file)
{
    std::vector<char> piece(kPiece);
    ssize_t got;
    // A read interrupted by a signal is repeated and not taken for a failure.
    do
        got = ::read(file, piece.data(), piece.size());
    while (got < 0 && errno == EINTR);
    if (got < 0)
        raiseLastError(errno, __LINE__);
    // An empty array means the end of the file; the reading loops stop on it.
    return QByteArray(piece.data(), int(got));
}

void writeAll(int file, const char *data, size_t size)
{
    // One write may take less than it was offered: if 100000 of 262144 bytes go out, the next
    // round starts 100000 further on with 162144 left.
    while (size > 0) {
        const ssize_t put = ::write(file, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno and could repeat forever, so it is raised as EIO.
        if (put <= 0)
            raiseLastError(put < 0 ? errno : EIO, __LINE__);
        data += put;
        size -= size_t(put);
    }
}

// A temporary profile is written and read through the same descriptor, so its position stands at
// the end after either and must go back before the next read.
void rewind(int file)
{
    if (::lseek(file, 0, SEEK_SET) < 0)
        raiseLastError(errno, __LINE__);
}

// A source over an open file.
class FileSource : public ColorProfileStreamIn {
public:
    explicit FileSource(int file) : m_file(file) {}
    // readPiece takes up to kPiece bytes whatever maxBytes says; SetColorProfileData asks for
    // exactly kPiece, so nothing is cut off here.
    QByteArray Read(int maxBytes) override { return readPiece(m_file).left(maxBytes); }

private:
    // Borrowed: SetColorProfile opens the descriptor and closes it.
    int m_file;
};

} // namespace

// The entry's state steers everything here: 0 is not read yet, 1 is as stored in the job file, 2
// is changed and waiting for WriteColorProfiles. With code -2 the bytes are in the "@ICM" stream
// in state 1 and in the temporary file in state 2.
CTheDocumentGQV::ColorProfileEntry &CTheDocumentGQV::ProfileEntry(int imageType)
{
    return d->m_profiles[imageType];
}

// Code and state stay as they were, so the caller must set them to match. Clearing the descriptor
// and path makes a second call harmless.
void CTheDocumentGQV::DropTemporaryProfile(ColorProfileEntry &entry)
{
    closeAndRemove(entry.temporaryPath, entry.temporaryFile);
    entry.temporaryFile = -1;
    entry.temporaryPath.Empty();
}

// Takes no lock itself; GetColorProfile calls it with the image storage lock held. False means the
// root has no such stream and the entry is untouched.
bool CTheDocumentGQV::MoveOldColorProfile(ColorProfileEntry &entry)
{
    IStorage *root = d->m_root.get();
    if (!StreamExists(root, kIcm))
        return false;
    const ComPtr<IStream> stream = OpenStream(root, kIcm, false);
    const int code = readCode(stream.get());
    CString path;
    int file = -1;
    if (code == kEmbedded) {
        std::tie(path, file) = makeTempProfileFile();
        try {
            // readCode has moved the stream to its sixth byte, while the profile starts right
            // after the 4-byte code.
            seekTo(stream.get(), 4);
            QByteArray piece(int(kPiece), Qt::Uninitialized);
            for (;;) {
                ULONG read = 0;
                checkStream(stream->Read(piece.data(), kPiece, &read), __LINE__);
                if (read == 0)
                    break;
                writeAll(file, piece.constData(), read);
            }
        } catch (...) {
            // The entry does not know this file yet, so nothing else would remove it.
            closeAndRemove(path, file);
            throw;
        }
    }
    // The entry changes only after the whole copy succeeded; a failure before this leaves it in
    // state 0, and the next GetColorProfile tries again.
    DropTemporaryProfile(entry);
    entry.code = code;
    entry.temporaryPath = path;
    entry.temporaryFile = file;
    entry.state = 2; // the next save writes it in its new place and removes the root element
    return true;
}

// Reads the entry on first use (moving a root "@ICM" of an older file to the individual kind).
int CTheDocumentGQV::GetColorProfile(int imageType)
{
    ColorProfileEntry &entry = ProfileEntry(imageType);
    // An entry already read or changed is answered from memory, without the lock or the storage.
    if (entry.state != 0)
        return entry.code;
    std::lock_guard<std::recursive_mutex> lock(d->m_imageStorage.Lock());
    IStorage *root = d->m_root.get();
    const CString imagesName = gqv::ImagesStorageName(imageType);
    if (StorageExists(root, imagesName)) {
        const ComPtr<IStorage> images = OpenStorage(root, imagesName, false);
        if (StreamExists(images.get(), kIcm)) {
            entry.code = readCode(OpenStream(images.get(), kIcm, false).get());
            entry.state = 1;
            return entry.code;
        }
    }
    // Reached only when the kind's own storage has no stream, so a profile in the new place wins
    // over one left at the root.
    if (imageType == kIndividualImages && MoveOldColorProfile(entry))
        return entry.code;
    // The absence is remembered as code 0 in state 1, so later calls do not search the storage
    // again.
    entry.code = 0;
    entry.state = 1;
    return entry.code;
}

// 0 and -2 are refused (false); the same code again changes nothing; else the code is stored,
// the job marked modified and icmChanged() emitted.
bool CTheDocumentGQV::SetColorSpaceKind(int colourSpace, int imageType)
{
    // Code -2 needs profile bytes to go with it and is set only by SetColorProfileData or the move
    // from the root.
    if (colourSpace == 0 || colourSpace == kEmbedded)
        return false;
    ColorProfileEntry &entry = ProfileEntry(imageType);
    // In state 0 the code has not been read from the job file, so comparing it would prove
    // nothing.
    if (entry.state != 0 && entry.code == colourSpace)
        return true;
    DropTemporaryProfile(entry);
    entry.code = colourSpace;
    entry.state = 2;
    SetModified();
    emit icmChanged();
    return true;
}

// The embedded profile's bytes in pieces of at most 256 KB; false when the code is not -2, there
// are no bytes or the sink stopped.
bool CTheDocumentGQV::GetColorProfileData(ColorProfileStreamOut &sink, int imageType)
{
    // This call also takes the entry out of state 0, leaving only states 1 and 2 to handle below.
    if (GetColorProfile(imageType) != kEmbedded)
        return false;
    ColorProfileEntry &entry = ProfileEntry(imageType);
    if (entry.state == 1) {
        std::lock_guard<std::recursive_mutex> lock(d->m_imageStorage.Lock());
        const ComPtr<IStorage> images = OpenStorage(d->m_root.get(), gqv::ImagesStorageName(imageType), false);
        const ComPtr<IStream> stream = OpenStream(images.get(), kIcm, false);
        seekTo(stream.get(), 4);
        bool delivered = false;
        QByteArray piece(int(kPiece), Qt::Uninitialized);
        for (;;) {
            ULONG read = 0;
            checkStream(stream->Read(piece.data(), kPiece, &read), __LINE__);
            if (read == 0)
                return delivered;
            if (!sink.Write(piece.left(int(read))))
                return false;
            delivered = true;
        }
    }
    if (entry.state == 2) {
        // The temporary file holds the profile bytes alone, without the code, so reading starts at
        // 0 and not at 4 as in the stream.
        rewind(entry.temporaryFile);
        for (;;) {
            const QByteArray piece = readPiece(entry.temporaryFile);
            if (piece.isEmpty())
                return true;
            if (!sink.Write(piece))
                return false;
        }
    }
    throw CMyException(E_UNEXPECTED, "E_UNEXPECTED", "documenticmgqv", __LINE__);
}

// The source's bytes as the kind's profile: marked modified, icmChanged(); true. A source without
// bytes raises 0x800707DB and leaves the previous profile.
bool CTheDocumentGQV::SetColorProfileData(ColorProfileStreamIn &source, int imageType)
{
    // The bytes gather in a new file first; the entry's old profile is dropped only once the
    // source has ended and delivered something.
    auto [path, file] = makeTempProfileFile();
    bool any = false;
    try {
        for (;;) {
            const QByteArray piece = source.Read(int(kPiece));
            if (piece.isEmpty())
                break;
            writeAll(file, piece.constData(), size_t(piece.size()));
            any = true;
        }
    } catch (...) {
        closeAndRemove(path, file);
        throw;
    }
    if (!any) {
        closeAndRemove(path, file);
        throw CMyException(kNoProfileBytes, "HRESULT_FROM_WIN32(2011L )", "documenticmgqv", __LINE__);
    }
    ColorProfileEntry &entry = ProfileEntry(imageType);
    DropTemporaryProfile(entry);
    entry.temporaryPath = path;
    entry.temporaryFile = file;
    entry.code = kEmbedded;
    entry.state = 2;
    SetModified();
    emit icmChanged();
    return true;
}

// The file's bytes as the kind's profile; false when the file cannot be opened.
bool CTheDocumentGQV::SetColorProfile(const CString &profilePath, int imageType)
{
    const int file = ::open(QFile::encodeName(NativePath(profilePath)).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    // Closes the descriptor on every way out, including a failure raised while copying.
    struct Closer {
        int file;
        ~Closer() { ::close(file); }
    } closer{file};
    FileSource source(file);
    // A file that opens but is empty therefore raises the failure for missing bytes and does not
    // answer false.
    return SetColorProfileData(source, imageType);
}

// Discards changed profiles that were not saved; the next GetColorProfile reads the job file
// afresh.
void CTheDocumentGQV::ResetColorProfiles()
{
    for (auto &[kind, entry] : d->m_profiles) {
        DropTemporaryProfile(entry);
        entry.state = 0;
        entry.code = 0;
    }
}

// Writes each entry in state 2 as code plus bytes, cuts the stream to that length and moves the
// entry to state 1. A failure raises at once, leaving the kinds after it unwritten and still in
// state 2.
void CTheDocumentGQV::WriteColorProfiles()
{
    std::lock_guard<std::recursive_mutex> lock(d->m_imageStorage.Lock());
    IStorage *root = d->m_root.get();
    for (int kind : kKinds) {
        ColorProfileEntry &entry = ProfileEntry(kind);
        if (entry.state != 2)
            continue;
        const ComPtr<IStorage> images = OpenStorage(root, gqv::ImagesStorageName(kind), true);
        try {
            const ComPtr<IStream> stream = OpenStream(images.get(), kIcm, true);
            seekTo(stream.get(), 0);
            const bool embedded = entry.code == kEmbedded && entry.temporaryFile >= 0;
            // Without a temporary file, -2 goes out as 0, so the stream does not announce bytes
            // that are not there.
            const INT32 code = entry.code == kEmbedded && !embedded ? 0 : entry.code;
            // The same byte order readCode expects: -2 becomes FE FF FF FF.
            const BYTE bytes[4] = {BYTE(code), BYTE(UINT32(code) >> 8), BYTE(UINT32(code) >> 16),
                                   BYTE(UINT32(code) >> 24)};
            // Counts the code and the profile: 300000 profile bytes go out as 262144 and 37856,
            // and the size ends at 300004.
            ULONGLONG size = sizeof bytes;
            checkStream(stream->Write(bytes, sizeof bytes, nullptr), __LINE__);
            if (embedded) {
                rewind(entry.temporaryFile);
                for (QByteArray piece = readPiece(entry.temporaryFile); !piece.isEmpty();
                     piece = readPiece(entry.temporaryFile)) {
                    ULONG written = 0;
                    checkStream(stream->Write(piece.constData(), ULONG(piece.size()), &written), __LINE__);
                    // A short count can come with a success code; it is treated as a full medium,
                    // since going on would leave a gap in the profile.
                    if (written != ULONG(piece.size()))
                        checkStream(STG_E_MEDIUMFULL, __LINE__);
                    size += written;
                }
            }
            ULARGE_INTEGER end{};
            end.QuadPart = size;
            // Cuts off what a longer earlier profile left behind: when a plain code replaces an
            // embedded profile, only 4 bytes remain.
            checkStream(stream->SetSize(end), __LINE__);
        } catch (...) {
            // No half-written profile stays behind; the state stays 2 so that the next save tries again.
            DestroyElementIfAny(images.get(), kIcm);
            throw;
        }
        // The root stream goes only after the new one is complete, so a failed write does not lose
        // the older file's profile.
        if (kind == kIndividualImages)
            DestroyElementIfAny(root, kIcm);
        // Later reads now come from the stored stream; the temporary file stays with the entry
        // until DropTemporaryProfile.
        entry.state = 1;
    }
}

// ---- Default colour spaces ----

void CTheDocumentGQV::SetDefaultColorSpace(int imageType, bool markModified)
{
    const ColorManagementSettings &settings = GetColorManagementSettings();
    // Both setters mark the job modified, so the earlier flag is kept to be put back at the end.
    const bool wasModified = d->m_modified;
    CString profile = settings.DefaultProfile;
    if (settings.DefaultSpace == kEmbedded) {
        // The setting holds a name relative to the colour directory, or a path.
        if (ResolveProfilePath(profile))
            SetColorProfile(profile, imageType);
    } else
        SetColorSpaceKind(settings.DefaultSpace, imageType);
    // Only the flag goes back: the entry stays in state 2 to be written by a save, and
    // icmChanged() has already been emitted.
    if (!markModified)
        d->m_modified = wasModified;
}

// A new job gets the defaults for both kinds without a message or a modified mark. An opened job
// gets them only when colour management is enabled, and only for kinds whose code is 0, and the
// user is told.
void CTheDocumentGQV::SetJobDefaultColorSpaces(bool newJob)
{
    const ColorManagementSettings &settings = GetColorManagementSettings();
    if (!newJob && !settings.Enabled)
        return;
    // Tells the handler below which step failed, the job's own profile or the default one, and so
    // which warning to show.
    bool reading = false;
    bool anySet = false;
    try {
        for (int kind : kKinds) {
            reading = true;
            const bool needed = newJob || GetColorProfile(kind) == 0;
            reading = false;
            if (needed) {
                // An opened job is marked modified so that the new default is saved, unless it is
                // read-only.
                SetDefaultColorSpace(kind, !newJob && !d->m_readOnly);
                anySet = true;
            }
        }
    } catch (...) {
        // An opened job falls back to code -1 for the kinds still at 0, including any the loop did
        // not reach; kinds with a code keep it.
        if (!newJob)
            for (int kind : kKinds)
                if (ProfileEntry(kind).code == 0)
                    SetColorSpaceKind(-1, kind);
        ui::AfxMessageBox(ui::LoadString(reading ? IDS_CANNOT_READ_COLOR_SPACE : IDS_CANNOT_READ_DEFAULT_COLOR_SPACE),
                          MB_OK | MB_ICONWARNING);
        return;
    }
    if (!newJob && anySet)
        ui::AfxMessageBox(ui::LoadString(IDS_DEFAULT_COLOR_SPACE_SET), MB_OK | MB_ICONINFORMATION);
}
