/*
 * Turns printer settings into a checksummed byte record and back. Store writes the fixed part at
 * the offsets below, appends the driver part and fills in the checksum last. Read tests length,
 * header and checksum before it decodes any value, then stores the result again and compares the
 * bytes, so a change to the layout has to be made in both.
 */
#include "platform/printing/devmode.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr int kVersionAt = 0;
constexpr int kSizeAt = 2;
constexpr int kExtraAt = 4;
constexpr int kChecksumAt = 6;
constexpr int kFieldsAt = 8;
constexpr int kValuesAt = 12;
constexpr int kFormNameAt = 24;
constexpr int kValueCount = 6;
constexpr int kMaxDriverExtra = 0xFFFF;

// Works on its own copy: writing through data() detaches it, so the caller's record keeps its
// checksum field. Needs at least 8 bytes, which Read's length test ensures.
quint16 checksum(QByteArray bytes)
{
    qToLittleEndian<quint16>(0, bytes.data() + kChecksumAt);
    return qChecksum(bytes.constData(), uint(bytes.size()), Qt::ChecksumIso3309);
}

// The values that would make no sense to a driver, for the fields the record says it carries.
bool valuesHold(const DEVMODE &mode)
{
    if (mode.dmFields & ~kDevModeKnownFields)
        return false;
    if (mode.Has(DM_ORIENTATION) && mode.dmOrientation != DMORIENT_PORTRAIT && mode.dmOrientation != DMORIENT_LANDSCAPE)
        return false;
    // Codes are signed here: 40000 would read back as -25536 and be refused.
    if (mode.Has(DM_PAPERSIZE) && mode.dmPaperSize <= 0)
        return false;
    if ((mode.Has(DM_PAPERLENGTH) && mode.dmPaperLength <= 0) || (mode.Has(DM_PAPERWIDTH) && mode.dmPaperWidth <= 0))
        return false;
    return !mode.Has(DM_COPIES) || mode.dmCopies > 0;
}

} // namespace

QByteArray DEVMODE::Store() const
{
    // The length field is 16 bits: 65536 bytes left uncut would be recorded as 0.
    const QByteArray extra = driverExtra.left(kMaxDriverExtra);
    QByteArray bytes(kDevModeFixedSize, '\0');
    char *data = bytes.data();
    qToLittleEndian<quint16>(kDevModeVersion, data + kVersionAt);
    qToLittleEndian<quint16>(kDevModeFixedSize, data + kSizeAt);
    qToLittleEndian<quint16>(quint16(extra.size()), data + kExtraAt);
    qToLittleEndian<quint32>(dmFields, data + kFieldsAt);
    const SHORT values[kValueCount] = {dmOrientation, dmPaperSize, dmPaperLength,
                                       dmPaperWidth,  dmCopies,    dmPrintQuality};
    for (int i = 0; i < kValueCount; ++i)
        qToLittleEndian<qint16>(values[i], data + kValuesAt + 2 * i);
    // A 40-unit name keeps 31 units, at bytes 24 to 85; bytes 86 and 87 stay zero as its end.
    const QString form = dmFormName.qstring().left(CCHFORMNAME - 1);
    for (int i = 0; i < form.size(); ++i)
        qToLittleEndian<quint16>(form.at(i).unicode(), data + kFormNameAt + 2 * i);
    bytes += extra;
    // Comes last because it covers the driver part; data() is asked for again since appending may
    // have moved the buffer.
    qToLittleEndian<quint16>(checksum(bytes), bytes.data() + kChecksumAt);
    return bytes;
}

std::optional<DEVMODE> DEVMODE::Read(const QByteArray &bytes)
{
    if (bytes.size() < kDevModeFixedSize)
        return std::nullopt;
    const char *data = bytes.constData();
    // With 10 driver bytes recorded, only a record of exactly 98 bytes passes.
    if (qFromLittleEndian<quint16>(data + kVersionAt) != kDevModeVersion ||
        qFromLittleEndian<quint16>(data + kSizeAt) != kDevModeFixedSize ||
        bytes.size() != kDevModeFixedSize + qFromLittleEndian<quint16>(data + kExtraAt) ||
        qFromLittleEndian<quint16>(data + kChecksumAt) != checksum(bytes))
        return std::nullopt;
    DEVMODE mode;
    mode.dmFields = qFromLittleEndian<quint32>(data + kFieldsAt);
    SHORT *values[kValueCount] = {&mode.dmOrientation, &mode.dmPaperSize, &mode.dmPaperLength,
                                  &mode.dmPaperWidth,  &mode.dmCopies,    &mode.dmPrintQuality};
    for (int i = 0; i < kValueCount; ++i)
        *values[i] = qFromLittleEndian<qint16>(data + kValuesAt + 2 * i);
    QString form;
    for (int i = 0; i < CCHFORMNAME; ++i) {
        const char16_t unit = qFromLittleEndian<quint16>(data + kFormNameAt + 2 * i);
        if (!unit)
            break;
        form += QChar(unit);
    }
    mode.dmFormName = form;
    mode.driverExtra = bytes.mid(kDevModeFixedSize);
    // Only what this program writes: a full-length name, bytes after its end or odd values are not.
    if (!valuesHold(mode) || mode.Store() != bytes)
        return std::nullopt;
    return mode;
}

bool operator==(const DEVMODE &a, const DEVMODE &b)
{
    // Values count even when their dmFields bit is clear, so records naming the same fields can
    // still differ.
    return a.dmFields == b.dmFields && a.dmOrientation == b.dmOrientation && a.dmPaperSize == b.dmPaperSize &&
           a.dmPaperLength == b.dmPaperLength && a.dmPaperWidth == b.dmPaperWidth && a.dmCopies == b.dmCopies &&
           a.dmPrintQuality == b.dmPrintQuality && a.dmFormName == b.dmFormName && a.driverExtra == b.driverExtra;
}
