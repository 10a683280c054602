/*
 * Finds the folder of installed ICC profiles, lists those that match a device class or colour
 * space, and opens them by name. The folder is read from the setting on each call, and its path is
 * spelled with "/" so that paths can be compared as text. Listing reads file headers only; the
 * full open through lcms2 is left to OpenColourDirectoryProfile. While the standard sRGB file is
 * absent, listing and opening both act as if it were there.
 */
#include "platform/colour/colourdirectory.h"

#include "platform/com/hresult.h"
#include "platform/com/lasterror.h"
#include "platform/settings/profile.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kSystemDirectory = QStringLiteral("/usr/share/color/icc");
constexpr int kHeaderBytes = 128;
constexpr int kSignatureAt = 36;
constexpr int kDeviceClassAt = 12;
constexpr int kDataSpaceAt = 16;
constexpr DWORD kRgbSpace = 0x52474220;     // 'RGB '
constexpr DWORD kPrinterClass = 0x70727472; // 'prtr'
constexpr DWORD kMonitorClass = 0x6D6E7472; // 'mntr', the standard sRGB's
const QString kPrinterSection = QStringLiteral("Color Management\\Printers");

// A null or empty name means the local machine. The last error is set here, so callers only return
// false.
bool knownMachine(LPCWSTR machineName)
{
    if (machineName && *machineName) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    return true;
}

// The device class and data colour space of a profile file's header; false when the file is no
// profile.
bool readHeader(const QString &path, DWORD &deviceClass, DWORD &space)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char header[kHeaderBytes];
    const ssize_t got = ::pread(file, header, kHeaderBytes, 0);
    ::close(file);
    // The length is tested first because a short file leaves the end of the buffer unset. The
    // outputs are written only on success.
    if (got < kHeaderBytes || std::memcmp(header + kSignatureAt, "acsp", 4) != 0)
        return false;
    deviceClass = qFromBigEndian<quint32>(header + kDeviceClassAt);
    space = qFromBigEndian<quint32>(header + kDataSpaceAt);
    return true;
}

QStringList matchingProfiles(const ENUMTYPEW &record)
{
    const bool byClass = record.dwFields & ET_CLASS;
    const bool bySpace = record.dwFields & ET_DATACOLORSPACE;
    const auto matches = [&](DWORD deviceClass, DWORD space) {
        // A field that was not asked for matches anything, so a record with no fields lists every
        // profile found.
        return (!byClass || deviceClass == record.dwClass) && (!bySpace || space == record.dwDataColorSpace);
    };
    const QString directory = ColourDirectory();
    QStringList names;
    QDirIterator files(directory, QDir::Files, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (files.hasNext()) {
        const QString path = files.next();
        DWORD deviceClass = 0, space = 0;
        // The name starts after the directory and its slash: /usr/share/color/icc has 20
        // characters, so a/b.icc below it begins at index 21.
        if (readHeader(path, deviceClass, space) && matches(deviceClass, space))
            names << path.mid(directory.size() + 1);
    }
    const QString standard = QString::fromUtf16(kStandardSrgbProfileName);
    if (!names.contains(standard) && IsStandardSrgbStandIn(directory + '/' + standard) &&
        matches(kMonitorClass, kRgbSpace))
        names << standard;
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

QString ColourDirectory()
{
    QString directory = GetProfileString(u"Color Management", u"ColorDirectory").qstring();
    if (directory.isEmpty())
        directory = kSystemDirectory;
    directory.replace('\\', '/');
    while (directory.size() > 1 && directory.endsWith('/'))
        directory.chop(1);
    return directory;
}

bool IsStandardSrgbStandIn(const QString &path)
{
    const QString standard = ColourDirectory() + '/' + QString::fromUtf16(kStandardSrgbProfileName);
    // This compares text, case included, so a path that reaches the file through ".." or a link
    // does not count.
    return QString(path).replace('\\', '/') == standard && !QFileInfo::exists(standard);
}

std::shared_ptr<const colour::Profile> OpenColourDirectoryProfile(const QString &name)
{
    QString path = QString(name).replace('\\', '/');
    if (!path.startsWith('/'))
        path = ColourDirectory() + '/' + path;
    // Has to come before the isFile test, which the absent standard file would fail.
    if (IsStandardSrgbStandIn(path))
        return colour::Profile::describedSrgb();
    if (!QFileInfo(path).isFile()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    auto profile = colour::Profile::fromFile(path);
    if (!profile)
        SetLastError(ERROR_INVALID_PROFILE);
    return profile;
}

BOOL GetColorDirectoryW(LPCWSTR machineName, LPWSTR buffer, DWORD *size)
{
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!knownMachine(machineName))
        return false;
    const QString directory = ColourDirectory();
    // Counted in bytes: 20 characters and the NUL need 21 * 2 = 42.
    const DWORD needed = DWORD(directory.size() + 1) * sizeof(char16_t);
    if (!buffer || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::memcpy(buffer, directory.utf16(), needed);
    *size = needed;
    return true;
}

BOOL EnumColorProfilesW(LPCWSTR machineName, const ENUMTYPEW *record, BYTE *buffer, DWORD *size, DWORD *count)
{
    if (!record || !size || (record->dwFields & ~(ET_CLASS | ET_DATACOLORSPACE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!knownMachine(machineName))
        return false;
    const QStringList names = matchingProfiles(*record);
    std::u16string list;
    for (const QString &name : names) {
        list.append(reinterpret_cast<const char16_t *>(name.utf16()), size_t(name.size()));
        list.push_back(u'\0');
    }
    list.push_back(u'\0');
    // The names a.icc and b.icc give 6 + 6 + 1 = 13 units, so 26 bytes; with no match the closing
    // NUL alone needs 2. The count is set before the size test, so a call that only asks for the
    // size gets it too.
    const DWORD needed = DWORD(list.size() * sizeof(char16_t));
    if (count)
        *count = DWORD(names.size());
    if (!buffer || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::memcpy(buffer, list.data(), needed);
    *size = needed;
    return true;
}

QStringList EnumPrinterProfiles(const QString &printerName)
{
    QStringList names;
    const CString listed = GetProfileString(CString(kPrinterSection), CString(printerName));
    // Blank parts are dropped: "a.icc; ;b.icc" gives two names, and ";" alone falls through to the
    // installed printer profiles. Listed names are not checked against the folder.
    for (const QString &part : listed.qstring().split(';')) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            names << name;
    }
    if (!names.isEmpty())
        return names;
    ENUMTYPEW record;
    record.dwFields = ET_CLASS;
    record.dwClass = kPrinterClass;
    return matchingProfiles(record);
}
