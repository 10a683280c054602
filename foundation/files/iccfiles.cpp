/*
 * Supplies a profile's bytes to the ICC walk and gathers its description texts. After a successful
 * Open, iccFileReader answers the walk's Read calls from bytes held in memory where it can, and
 * from the file otherwise. iccReadDesc steers the same walk through its answers: it can end it at
 * the header, skip tags unread, or stop once its four tags were met. The results are then in its
 * flags and strings. The browse dialog is independent of both.
 */
#include "foundation/files/iccfiles.h"

#include "foundation/files/profilepaths.h"
#include "foundation/text/pathtexts.h"
#include "platform/colour/colour.h"
#include "platform/colour/colourdirectory.h"
#include "platform/text/codepage.h"
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/messagebox.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The answers for a needed buffer, early end of data and a skipped tag are defined again in
// iccreader.cpp. Both sets must keep the same values, or the walk misreads them.
constexpr int kNeedBuffer = 3;
constexpr int kReadFailed = -1;
constexpr int kEndOfData = -2;
constexpr int kSkipTag = 2;
constexpr int kStop = 1;
constexpr int kDeviceClassAt = 12;
constexpr int kDataSpaceAt = 16;
constexpr int kHeadBytes = 4096;

// One byte per UTF-16 unit is room enough because the ANSI code page here is a single-byte one. A
// conversion that fails writes 0 bytes and gives an empty text.
std::string toAnsi(const CString &text)
{
    std::string out(size_t(text.GetLength()), '\0');
    const int written = WideCharToMultiByte(CP_ACP, 0, text.GetString(), text.GetLength(), out.data(), int(out.size()),
                                            nullptr, nullptr);
    out.resize(size_t(written));
    return out;
}

// Zero ends the list, so a signature of four zero bytes never matches.
bool listed(const uint32_t *list, const uint8_t *at)
{
    const uint32_t signature = qFromBigEndian<quint32>(at);
    for (; *list; ++list)
        if (*list == signature)
            return true;
    return false;
}

} // namespace

// ---- iccFileReader ----

iccFileReader::~iccFileReader()
{
    if (m_file >= 0)
        ::close(m_file);
}

// Call this once per reader: it neither closes an earlier descriptor nor drops bytes already
// cached.
bool iccFileReader::Open(const CString &path)
{
    m_file = ::open(QFile::encodeName(NativePath(path)).constData(), O_RDONLY | O_CLOEXEC);
    m_lastError = m_file < 0 ? errno : 0;
    // Only a missing file brings in the built-in sRGB bytes. A file that exists but cannot be
    // opened, for example with EACCES, still fails with its errno.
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
            // Emptied again, so that the next Read retries instead of serving the zero-filled
            // buffer.
            m_head.clear();
            return kReadFailed;
        }
        m_head.resize(got);
        // Shrinking may move the bytes, so it has to happen here, before any pointer into them is
        // given out.
        m_head.squeeze();
    }
    const QByteArray &first = m_standIn.isEmpty() ? m_head : m_standIn;
    // Summed in 64 bits so that a large offset cannot wrap. With a full 4096-byte head, offset 128
    // and size 4 end at 132 and are served from memory; offset 4000 and size 200 end at 4200 and
    // go to the file.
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
    // pread may deliver fewer bytes than asked or be interrupted by a signal, so it is repeated
    // until the buffer is full or the file ends.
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

// ---- iccReadDesc ----

int iccReadDesc::OnHeader(const uint8_t *header)
{
    // A null list lets every value pass, while a list whose first entry is 0 matches nothing and
    // rejects every profile.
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
    // Ties each signature to its flag and its string. A tag added here must also join the test in
    // the last return, or the walk may stop before meeting it.
    static const Wanted kWanted[] = {{"desc", &iccReadDesc::seenDesc, &iccReadDesc::desc},
                                     {"dmnd", &iccReadDesc::seenDmnd, &iccReadDesc::dmnd},
                                     {"dmdd", &iccReadDesc::seenDmdd, &iccReadDesc::dmdd},
                                     {"cprt", &iccReadDesc::seenCprt, &iccReadDesc::cprt}};
    for (const Wanted &wanted : kWanted) {
        if (std::memcmp(signature, wanted.signature, 4) != 0)
            continue;
        // Set at the first offer, before the data is read, so a true flag with an empty string
        // means that the tag exists but gave no text.
        this->*wanted.seen = true;
        if (!data)
            return 0;
        hvz::iccText text;
        if (hvz::iccParseText(data, size, text) != 0)
            return 0;
        std::string &out = this->*wanted.text;
        // The ASCII text wins over the Unicode one and is cut at its first zero byte, which may
        // come before asciiLength.
        if (text.asciiLength != 0)
            out.assign(text.ascii, strnlen(text.ascii, text.asciiLength));
        else if (!text.unicode.empty())
            out = toAnsi(hvz::iccUnicodeToWide(text.unicode[0].units, text.unicode[0].length));
        break;
    }
    // On the first offer this answer keeps an unwanted tag's data from being read; after a text
    // was stored it merely lets the walk go on.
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
    // ClassifyPath writes to its argument, so it gets a copy. An empty path counts as relative and
    // therefore opens in the colour directory.
    CString given = path;
    CString directory;
    if (ClassifyPath(given, false, false) == kPathRelative && GetColorDirectory(directory))
        dialog.SetInitialFolder(directory);
    if (dialog.DoModal() != IDOK)
        return false;
    path = dialog.GetPathName();
    return true;
}
