/*
 * Checks how a DEVMODE record is stored as bytes and read back. Store writes a fixed part of 88
 * bytes followed by the driver's own data, with a checksum over the whole, and Read gives a record
 * only when length, checksum and field values are all acceptable. The tests go from round trips to
 * a separate decoder in Python, then to damaged bytes, and last to records that are intact but
 * hold values that must be refused.
 */
#include "platform/printing/devmode.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Flags all known fields, so that Read checks each value and a test can spoil one at a time.
DEVMODE fullRecord()
{
    DEVMODE mode;
    mode.dmFields = kDevModeKnownFields;
    mode.dmOrientation = DMORIENT_LANDSCAPE;
    mode.dmPaperSize = 300;
    mode.dmPaperLength = 1524;
    mode.dmPaperWidth = 1016;
    mode.dmCopies = 3;
    mode.dmPrintQuality = 600;
    mode.dmFormName = u"Photo 6x4 \u00e9";
    // The length is given because the data holds zero bytes, at which a plain C string would end:
    // 6 + 6 + 11 + 4 = 27.
    mode.driverExtra = QByteArray("media\0photo\0ColorModel\0RGB\0", 27);
    return mode;
}

} // namespace

TEST(DevMode, StoredRecordsReadBackByteForByte)
{
    DEVMODE portrait;
    portrait.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    portrait.dmOrientation = DMORIENT_PORTRAIT;
    portrait.dmPaperSize = 9;
    DEVMODE longName = fullRecord();
    // One character short of the field, which leaves room for the closing zero.
    longName.dmFormName = QString(CCHFORMNAME - 1, QLatin1Char('F'));
    longName.driverExtra = QByteArray(5000, '\x7f');
    const struct {
        const char *what;
        DEVMODE mode;
    } cases[] = {{"no fields", DEVMODE()},
                 {"paper and orientation", portrait},
                 {"every field", fullRecord()},
                 {"longest form name, large driver part", longName}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = c.mode.Store();
        EXPECT_EQ(bytes.size(), kDevModeFixedSize + c.mode.driverExtra.size());
        const std::optional<DEVMODE> read = DEVMODE::Read(bytes);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, c.mode);
        EXPECT_EQ(read->Store(), bytes);
    }
}

TEST(DevMode, LayoutAsAnIndependentReaderSeesIt)
{
    const QByteArray bytes = fullRecord().Store();
    // CRC-16/X-25 (ISO 3309) written out bit by bit, and the fields by struct.
    const char *script = R"(
import struct, sys
b = sys.stdin.buffer.read()
version, size, extra, crc, fields = struct.unpack_from('<HHHHI', b, 0)
values = struct.unpack_from('<6h', b, 12)
form = b[24:88].decode('utf-16-le').split('\0')[0]
def x25(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
    return crc ^ 0xFFFF
zeroed = b[:6] + b'\0\0' + b[8:]
print(version, size, extra, len(b), fields, *values, form, b[88:].split(b'\0')[:4], crc == x25(zeroed))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script)});
    ASSERT_TRUE(python.waitForStarted());
    python.write(bytes);
    // The script reads its input to the end, so it prints nothing until this channel is closed.
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(30000));
    // 88 fixed bytes and 27 of driver data make 115. The field mask 66831 is 0x1050F, one bit for
    // each of the seven fields set. The script computes the checksum with the checksum's own two
    // bytes set to zero.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed().toStdString(),
              QString::fromUtf8("1 88 27 115 66831 2 300 1524 1016 3 600 Photo 6x4 \u00e9 "
                                "[b'media', b'photo', b'ColorModel', b'RGB'] True")
                  .toStdString())
        << python.readAllStandardError().constData();
}

TEST(DevMode, CutOrChangedRecordsReadAsNone)
{
    const QByteArray bytes = fullRecord().Store();
    for (int length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(DEVMODE::Read(bytes.left(length))) << "cut to " << length;
    EXPECT_FALSE(DEVMODE::Read(bytes + '\0')) << "a byte past its length";
    // Flips each of the 920 bits in turn, including those of the checksum: bit 50, for example, is
    // bit 2 of byte 6. A CRC detects any single flipped bit.
    for (int bit = 0; bit < bytes.size() * 8; ++bit) {
        QByteArray flipped = bytes;
        flipped[bit / 8] = char(flipped[bit / 8] ^ (1 << (bit % 8)));
        EXPECT_FALSE(DEVMODE::Read(flipped)) << "bit " << bit;
    }
}

TEST(DevMode, ValuesNoDriverTakesReadAsNone)
{
    const struct {
        const char *what;
        std::function<void(DEVMODE &)> change;
    } cases[] = {
        {"orientation 3", [](DEVMODE &m) { m.dmOrientation = 3; }},
        {"no copies", [](DEVMODE &m) { m.dmCopies = 0; }},
        {"paper code 0", [](DEVMODE &m) { m.dmPaperSize = 0; }},
        {"negative width", [](DEVMODE &m) { m.dmPaperWidth = -5; }},
        {"unknown field bit", [](DEVMODE &m) { m.dmFields |= 0x00800000; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DEVMODE mode = fullRecord();
        c.change(mode);
        // Store computes the checksum after the change, so the record is intact and only the check
        // of its values can refuse it.
        EXPECT_FALSE(DEVMODE::Read(mode.Store()));
    }
    // A field the record does not carry may hold anything.
    DEVMODE unflagged = fullRecord();
    unflagged.dmFields &= ~DM_ORIENTATION;
    unflagged.dmOrientation = 7;
    EXPECT_TRUE(DEVMODE::Read(unflagged.Store()));
}
