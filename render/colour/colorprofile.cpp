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
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/messagebox.h"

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
constexpr int kNeedBuffer = 3;
constexpr int kReadFailed = -1;
constexpr int kEndOfData = -2;
constexpr int kSkipTag = 2;
constexpr int kStop = 1;
constexpr int kDeviceClassAt = 12;
constexpr int kDataSpaceAt = 16;
constexpr int kHeadBytes = 4096;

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

std::string toAnsi(const CString &text)
{
    std::string out(size_t(text.GetLength()), '\0');
    const int written = WideCharToMultiByte(CP_ACP, 0, text.GetString(), text.GetLength(), out.data(), int(out.size()),
                                            nullptr, nullptr);
    out.resize(size_t(written));
    return out;
}

CString fromAnsi(const std::string &text)
{
    std::u16string out(text.size(), u'\0');
    const int written = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), out.data(), int(out.size()));
    out.resize(size_t(written));
    return CString(out);
}

bool listed(const uint32_t *list, const uint8_t *at)
{
    const uint32_t signature = qFromBigEndian<quint32>(at);
    for (; *list; ++list)
        if (*list == signature)
            return true;
    return false;
}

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
    if (::fchmod(m_file, S_IRUSR) != 0)
        raiseErrno(errno, __LINE__);
    const int reading = ::open(encoded(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (reading < 0)
        raiseErrno(errno, __LINE__);
    ::close(m_file);
    m_file = -1;
    return reading;
}

// ---- iccFileReader ----

iccFileReader::~iccFileReader()
{
    if (m_file >= 0)
        ::close(m_file);
}

bool iccFileReader::Open(const CString &path)
{
    m_file = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    m_lastError = m_file < 0 ? errno : 0;
    if (m_file < 0 && m_lastError == ENOENT && IsStandardSrgbStandIn(path.qstring())) {
        m_standIn = colour::Profile::describedSrgb()->bytes();
        m_lastError = 0;
    }
    return m_file >= 0 || !m_standIn.isEmpty();
}

int iccFileReader::Read(uint32_t offset, uint8_t **data, uint32_t size)
{
    // The file's first bytes are read once and served by pointer (the header, the tag table and
    // often the text tags): one read where the walk asks for several. What lies past them is read
    // into the walker's buffer. The first bytes never change, so pointers stay valid.
    if (m_file >= 0 && m_head.isEmpty()) {
        m_head.resize(kHeadBytes);
        const int got = readAt(0, reinterpret_cast<uint8_t *>(m_head.data()), kHeadBytes);
        if (got < 0) {
            m_head.clear();
            return kReadFailed;
        }
        m_head.resize(got);
        m_head.squeeze();
    }
    const QByteArray &first = m_standIn.isEmpty() ? m_head : m_standIn;
    const bool inFirst = uint64_t(offset) + size <= uint64_t(first.size());
    if (inFirst || !m_standIn.isEmpty() || m_headIsWhole) {
        if (!inFirst)
            return kEndOfData;
        if (*data)
            std::memcpy(*data, first.constData() + offset, size);
        else
            *data = reinterpret_cast<uint8_t *>(const_cast<char *>(first.constData()) + offset);
        m_lastError = 0;
        return 0;
    }
    if (!*data)
        return kNeedBuffer;
    const int got = readAt(offset, *data, size);
    if (got < 0)
        return kReadFailed;
    if (uint32_t(got) < size) {
        m_lastError = ENODATA;
        return kEndOfData;
    }
    m_lastError = 0;
    return 0;
}

int iccFileReader::readAt(uint32_t offset, uint8_t *buffer, uint32_t size)
{
    uint32_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(m_file, buffer + done, size - done, off_t(offset) + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            m_lastError = errno;
            return -1;
        }
        if (got == 0) {
            if (offset == 0)
                m_headIsWhole = true; // the file ends inside its first bytes
            break;
        }
        done += uint32_t(got);
    }
    return int(done);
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
            m_bytes.clear();
            return kReadFailed;
        }
    }
    if (uint64_t(offset) + size > uint64_t(m_bytes.size()))
        return kEndOfData;
    if (*data)
        std::memcpy(*data, m_bytes.constData() + offset, size);
    else
        *data = reinterpret_cast<uint8_t *>(m_bytes.data() + offset);
    return 0;
}

// ---- iccReadDesc ----

int iccReadDesc::OnHeader(const uint8_t *header)
{
    if (m_deviceClasses && !listed(m_deviceClasses, header + kDeviceClassAt))
        return kStop;
    if (m_colourSpaces && !listed(m_colourSpaces, header + kDataSpaceAt))
        return kStop;
    return 0;
}

int iccReadDesc::OnTag(const char *signature, const uint8_t *data, uint32_t size)
{
    struct Wanted {
        const char *signature;
        bool iccReadDesc::*seen;
        std::string iccReadDesc::*text;
    };
    static const Wanted kWanted[] = {{"desc", &iccReadDesc::seenDesc, &iccReadDesc::desc},
                                     {"dmnd", &iccReadDesc::seenDmnd, &iccReadDesc::dmnd},
                                     {"dmdd", &iccReadDesc::seenDmdd, &iccReadDesc::dmdd},
                                     {"cprt", &iccReadDesc::seenCprt, &iccReadDesc::cprt}};
    for (const Wanted &wanted : kWanted) {
        if (std::memcmp(signature, wanted.signature, 4) != 0)
            continue;
        this->*wanted.seen = true;
        if (!data)
            return 0;
        hvz::iccText text;
        if (hvz::iccParseText(data, size, text) != 0)
            return 0;
        std::string &out = this->*wanted.text;
        if (text.asciiLength != 0)
            out.assign(text.ascii, strnlen(text.ascii, text.asciiLength));
        else if (!text.unicode.empty())
            out = toAnsi(hvz::iccUnicodeToWide(text.unicode[0].units, text.unicode[0].length));
        break;
    }
    return seenDesc && seenDmnd && seenDmdd && seenCprt ? kStop : kSkipTag;
}

// ---- Browsing ----

bool BrowseForColorProfile(CString &path, QWidget *parent)
{
    ui::FileDialog dialog(true, CString(), path,
                          OFN_DONTADDTORECENT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
                              OFN_HIDEREADONLY,
                          CString("Color Profiles (*.icm;*.icc)|*.icm;*.icc||"), parent);
    dialog.SetTitle(CString("Browse for Color Profile"));
    CString given = path;
    CString directory;
    if (ClassifyPath(given, false, false) == kPathRelative && GetColorDirectory(directory))
        dialog.SetInitialFolder(directory);
    if (dialog.DoModal() != IDOK)
        return false;
    path = dialog.GetPathName();
    return true;
}
