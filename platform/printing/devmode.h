#pragma once
// DEVMODE, the driver settings of one printer (the stand-in of the Windows record): which fields it
// carries, their values, and the driver's own part (for a CUPS queue its job options), which the
// program copies and passes on without looking inside.
//
// Stored form (the settings' "DevMode" values), little-endian, kDevModeFixedSize bytes and then the
// driver part:
//   0 u16 version (kDevModeVersion)     2 u16 dmSize (kDevModeFixedSize)
//   4 u16 dmDriverExtra (driver bytes)  6 u16 CRC-16 (ISO 3309) of the whole record, this field 0
//   8 u32 dmFields                      12 i16 orientation, paper code, length, width, copies, quality
//   24 form name: 32 UTF-16 units, NUL-padded, at most 31 used
//   88 the driver part
// The record is its own length: dmSize + dmDriverExtra. A stored record is outside data: a reader
// refuses any length, version, checksum or field it would not have written.
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <QByteArray>

#include <optional>

// Fields a record carries (dmFields).
constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_FORMNAME = 0x00010000;
constexpr DWORD kDevModeKnownFields =
    DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_PRINTQUALITY | DM_FORMNAME;

constexpr SHORT DMORIENT_PORTRAIT = 1;
constexpr SHORT DMORIENT_LANDSCAPE = 2;
// Paper codes above this one are sizes a queue names itself; those up to it are the standard sizes.
constexpr SHORT DMPAPER_LAST_STANDARD = 255;
constexpr int CCHFORMNAME = 32;

constexpr WORD kDevModeVersion = 1;
constexpr WORD kDevModeFixedSize = 88;

struct DEVMODE {
    DWORD dmFields = 0;
    SHORT dmOrientation = 0;
    SHORT dmPaperSize = 0;
    // Tenths of a millimetre.
    SHORT dmPaperLength = 0;
    SHORT dmPaperWidth = 0;
    SHORT dmCopies = 0;
    // Dots per inch when positive.
    SHORT dmPrintQuality = 0;
    // At most CCHFORMNAME - 1 units are kept.
    CString dmFormName;
    QByteArray driverExtra;

    bool Has(DWORD field) const { return (dmFields & field) != 0; }

    // The stored form described above (the form name cut to fit, a driver part past 65535 bytes cut).
    QByteArray Store() const;
    // The record stored in `bytes`, or none when they are not exactly one record this program writes.
    static std::optional<DEVMODE> Read(const QByteArray &bytes);
};

bool operator==(const DEVMODE &a, const DEVMODE &b);
inline bool operator!=(const DEVMODE &a, const DEVMODE &b)
{
    return !(a == b);
}
