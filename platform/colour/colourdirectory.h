#pragma once
// The colour directory, where the machine's ICC profiles are installed, and the listing of the
// profiles in it, as Windows' colour management gives them. The directory is the setting
// "Color Management"/"ColorDirectory" when set, else the freedesktop system folder, where Debian's
// profile packages install. Names in it are relative paths with "/".
#include "platform/colour/colour.h"
#include "platform/types.h"

#include <QString>
#include <QStringList>

#include <memory>

// The profile file every machine has: when the directory holds no such file, it reads as lcms2's
// sRGB described "sRGB IEC61966-2.1" (colour::Profile::describedSrgb).
constexpr char16_t kStandardSrgbProfileName[] = u"sRGB Color Space Profile.icm";

// The directory as a path without a trailing "/".
QString ColourDirectory();

// Whether path names the standard sRGB file of the directory and no such file exists.
bool IsStandardSrgbStandIn(const QString &path);

// The profile named by a path, or by a name relative to the colour directory (a "\" in either
// counts as "/"), the standard sRGB included. Null, with ERROR_FILE_NOT_FOUND or
// ERROR_INVALID_PROFILE as the last error, when it cannot be read or is no profile.
std::shared_ptr<const colour::Profile> OpenColourDirectoryProfile(const QString &name);

// Writes the directory, NUL-terminated, into buffer, whose size in bytes is *size. Without a buffer,
// or when it is too small, *size becomes the bytes needed and the answer is FALSE with
// ERROR_INSUFFICIENT_BUFFER. Only the local machine is known: another machine gives
// ERROR_NOT_SUPPORTED.
BOOL GetColorDirectoryW(LPCWSTR machineName, LPWSTR buffer, DWORD *size);

// ENUMTYPEW: which profiles EnumColorProfilesW lists. Of the fields, only ET_CLASS and
// ET_DATACOLORSPACE are looked at; a record asking for any other is refused with
// ERROR_INVALID_PARAMETER.
constexpr DWORD ENUM_TYPE_VERSION = 0x0300;
constexpr DWORD ET_CLASS = 0x00000020;
constexpr DWORD ET_DATACOLORSPACE = 0x00000400;
struct ENUMTYPEW {
    DWORD dwSize = sizeof(ENUMTYPEW);
    DWORD dwVersion = ENUM_TYPE_VERSION;
    DWORD dwFields = 0;
    LPCWSTR pDeviceName = nullptr;
    DWORD dwMediaType = 0;
    DWORD dwDitheringMode = 0;
    DWORD dwResolution[2] = {};
    DWORD dwCMMType = 0;
    DWORD dwClass = 0;          // a device class signature as a big-endian number: 'prtr' is 0x70727472
    DWORD dwDataColorSpace = 0; // a signature as a big-endian number: 'RGB ' is 0x52474220
    DWORD dwConnectionSpace = 0;
    DWORD dwSignature = 0;
    DWORD dwPlatform = 0;
    DWORD dwProfileFlags = 0;
    DWORD dwManufacturer = 0;
    DWORD dwModel = 0;
    DWORD dwAttributes[2] = {};
    DWORD dwRenderingIntent = 0;
    DWORD dwCreator = 0;
    DWORD dwDeviceClass = 0;
};

// Lists the profiles of the directory and its subfolders that match the record: files whose header
// carries 'acsp', by their names relative to the directory, sorted, the standard sRGB among them.
// The buffer (*size bytes) receives the names as consecutive NUL-terminated wide texts and one more
// NUL; *count the number of names. A missing or small buffer gives FALSE with
// ERROR_INSUFFICIENT_BUFFER and the bytes needed in *size (and the count).
BOOL EnumColorProfilesW(LPCWSTR machineName, const ENUMTYPEW *record, BYTE *buffer, DWORD *size, DWORD *count);

// The profiles associated with a printer, by their names in the colour directory (what Windows
// answers over the printer's information context). Linux keeps no such association: the names
// listed, separated by ";", in the setting "Color Management\Printers"/<printer name>, else every
// installed profile of the printer class.
QStringList EnumPrinterProfiles(const QString &printerName);
