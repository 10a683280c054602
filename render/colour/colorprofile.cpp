/*
 * Finds ICC profile files, reads their texts and bytes, and keeps private temporary copies of
 * profiles that arrive as a stream. A ProfileStreamer writes such a copy and owns it, with its
 * folder, until TakeReadHandle hands both to the ColorProfile. Either class marks ownership by a
 * descriptor of 0 or more, and the owner deletes file and folder when it ends. Separately,
 * iccDocReader loads a stored profile from the document into memory and reports failure by
 * negative codes instead of a CMyException.
 */
#include "render/colour/colorprofile.h"

#include "document/document.h"
#include "foundation/errors/myexception.h"
#include "foundation/text/pathtexts.h"
#include "foundation/files/profilepaths.h"
#include "foundation/files/savefile.h"
#include "foundation/files/systemutils.h"
#include "platform/text/codepage.h"
#include "platform/colour/colourdirectory.h"
#include "platform/com/lasterror.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr HRESULT kInvalidProfile = HRESULT_FROM_WIN32(ERROR_INVALID_PROFILE);
constexpr int kReadFailed = -1;
constexpr int kEndOfData = -2;

[[noreturn]] void raise(HRESULT hr, int line)
{
    throw CMyException(hr, "hr", kIcmBaseSource, line);
}
[[noreturn]] void raiseErrno(int error, int line)
{
    raise(savefile::HResultFromErrno(error), line);
}
[[noreturn]] void raiseLastError(int line)
{
    raise(HRESULT_FROM_WIN32(GetLastError()), line);
}

QByteArray encoded(const CString &path)
{
    return QFile::encodeName(NativePath(path));
}

// One UTF-16 unit per byte is room enough; the text is then cut to the count written, since a
// multi-byte character gives fewer units than bytes.
CString fromAnsi(const std::string &text)
{
    std::u16string out(text.size(), u'\0');
    const int written = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), out.data(), int(out.size()));
    out.resize(size_t(written));
    return CString(out);
}

// The file goes first, because rmdir takes only an empty folder. Results are ignored: destructors
// call this and must not throw.
void removeCopy(const CString &path, const CString &folder)
{
    ::unlink(encoded(path).constData());
    ::rmdir(encoded(folder).constData());
}

} // namespace

// ---- ColorProfile ----

ColorProfile::ColorProfile(const CString &nameOrPath) : m_path(nameOrPath), m_name(nameOrPath)
{
    CString given = nameOrPath;
    if (ClassifyPath(given, false, false) == kPathInvalid)
        raise(HRESULT_FROM_WIN32(ERROR_INVALID_NAME), __LINE__);
    CString directory;
    if (!GetColorDirectory(directory) || !ResolveProfilePath(m_path, directory) ||
        !MakeProfilePathRelative(m_name, directory))
        raiseLastError(__LINE__);
}

ColorProfile::ColorProfile(ProfileReader &reader)
{
    // If the reader throws, the destructor of this unfinished object does not run, but the
    // streamer's does and deletes the partial copy.
    ProfileStreamer streamer;
    reader.stream(streamer);
    m_file = streamer.TakeReadHandle();
    m_path = m_name = streamer.path();
    m_folder = streamer.folder();
}

ColorProfile::~ColorProfile()
{
    if (m_file >= 0) {
        ::close(m_file);
        removeCopy(m_path, m_folder);
    }
}

const ColorProfile::Descriptions &ColorProfile::GetDescriptions()
{
    if (m_descriptions)
        return *m_descriptions;
    iccFileReader file;
    if (!file.Open(m_path))
        raiseErrno(file.lastError(), __LINE__);
    iccReadDesc texts;
    if (hvz::iccReadProfile(file, texts) < 0)
        raise(kInvalidProfile, __LINE__);
    m_descriptions = std::make_unique<Descriptions>(
        Descriptions{fromAnsi(texts.desc), fromAnsi(texts.dmnd), fromAnsi(texts.dmdd), fromAnsi(texts.cprt)});
    return *m_descriptions;
}

QByteArray ColorProfile::ReadBytes() const
{
    if (IsStandardSrgbStandIn(m_path.qstring()))
        return colour::Profile::describedSrgb()->bytes();
    QFile file(NativePath(m_path));
    if (!file.open(QIODevice::ReadOnly))
        raiseErrno(errno, __LINE__);
    const QByteArray bytes = file.readAll();
    // readAll also returns what it got before a failure, so the error state tells a short read
    // from the end of the file.
    if (file.error() != QFileDevice::NoError)
        raiseErrno(EIO, __LINE__);
    return bytes;
}

// ---- ProfileStreamer ----

ProfileStreamer::ProfileStreamer()
{
    const QString temporary = TemporaryFolder();
    if (temporary.isEmpty())
        raiseErrno(ENOENT, __LINE__);
    QByteArray folder = QFile::encodeName(temporary + QStringLiteral("/icmXXXXXX"));
    if (!::mkdtemp(folder.data())) // mode 0700: nobody else can name, swap or read the copy
        raiseErrno(errno, __LINE__);
    m_folder = CString(QFile::decodeName(folder));
    QByteArray file = folder + "/ICMXXXXXX";
    m_file = ::mkostemp(file.data(), O_CLOEXEC);
    if (m_file < 0) {
        // The destructor does not run when the constructor throws, so the folder is removed here;
        // rmdir may change errno, hence the saved value.
        const int error = errno;
        ::rmdir(folder.constData());
        raiseErrno(error, __LINE__);
    }
    m_path = CString(QFile::decodeName(file));
}

ProfileStreamer::~ProfileStreamer()
{
    if (m_file >= 0) {
        ::close(m_file);
        removeCopy(m_path, m_folder);
    }
}

void ProfileStreamer::Write(const void *data, size_t size)
{
    const char *bytes = static_cast<const char *>(data);
    // One call may take part of the data: if 4096 of 10000 bytes are written, the next round
    // starts at byte 4096 with 5904 left.
    while (size > 0) {
        const ssize_t put = ::write(m_file, bytes, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            raiseErrno(put < 0 ? errno : EIO, __LINE__);
        bytes += put;
        size -= size_t(put);
    }
}

int ProfileStreamer::TakeReadHandle()
{
    // m_file stays set until the read handle exists, so a failure in either step leaves the
    // deletion to the destructor.
    if (::fchmod(m_file, S_IRUSR) != 0)
        raiseErrno(errno, __LINE__);
    const int reading = ::open(encoded(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (reading < 0)
        raiseErrno(errno, __LINE__);
    ::close(m_file);
    m_file = -1;
    return reading;
}

// ---- iccDocReader ----

int iccDocReader::Read(uint32_t offset, uint8_t **data, uint32_t size)
{
    if (m_bytes.isEmpty()) {
        struct Sink : ColorProfileStreamOut {
            QByteArray &bytes;
            explicit Sink(QByteArray &bytes) : bytes(bytes) {}
            bool Write(const QByteArray &piece) override
            {
                try {
                    bytes += piece;
                    return true;
                } catch (const std::bad_alloc &) {
                    return false;
                }
            }
        } sink(m_bytes);
        if (!m_document.GetColorProfileData(sink, m_key)) {
            // A partial load must go, because non-empty bytes count as the whole profile on the
            // next read.
            m_bytes.clear();
            return kReadFailed;
        }
    }
    // Summed in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and pass
    // the check.
    if (uint64_t(offset) + size > uint64_t(m_bytes.size()))
        return kEndOfData;
    // A caller with a buffer gets a copy; one with a null pointer gets an address inside m_bytes,
    // valid while this reader lives.
    if (*data)
        std::memcpy(*data, m_bytes.constData() + offset, size);
    else
        *data = reinterpret_cast<uint8_t *>(m_bytes.data() + offset);
    return 0;
}
