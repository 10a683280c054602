/*
 * Checks how the main window's placement travels between the global GetMainWindowState(), the
 * 44-byte binary record and the profile entries under "Window State". Encode and Decode are tested
 * on their own first, then LoadMainWindowPlacement and SaveMainWindowPlacement against stored
 * values. Because the state is global, the fixture resets it around each test, on top of what
 * SettingsTest sets up.
 */
#include "app/windowplacement.h"

#include "tests/platform/settingsfixture.h"

#include <QProcess>

namespace {

class Placement : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        GetMainWindowState() = MainWindowState();
    }
    void TearDown() override
    {
        GetMainWindowState() = MainWindowState();
        SettingsTest::TearDown();
    }
    // Answers an empty array when no record exists, which differs from a stored record of 44 zero
    // bytes. The profile call hands over a new[] buffer, so the bytes are copied before it is
    // freed.
    QByteArray stored()
    {
        BYTE *data = nullptr;
        UINT size = 0;
        if (!GetProfileBinary(u"Window State", u"MainPlacement", &data, &size))
            return QByteArray();
        QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
        delete[] data;
        return bytes;
    }
};

TEST_F(Placement, RecordIsWindowsLayoutLittleEndian)
{
    WINDOWPLACEMENT p;
    p.length = 44;
    p.flags = 0;
    p.showCmd = SW_SHOWMAXIMIZED;
    p.minX = p.minY = p.maxX = p.maxY = -1;
    p.left = 10;
    p.top = 20;
    p.right = 810;
    p.bottom = 620;
    // Eleven fields of four bytes make the 44. SW_SHOWMAXIMIZED appears as 3 in python's answer.
    const QByteArray bytes = p.Encode();
    ASSERT_EQ(bytes.size(), 44);
    // Read back by Python's struct module, from the Windows layout: eleven little-endian int32.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys,struct; print(struct.unpack('<11i', bytes.fromhex(sys.argv[1])))"),
                  QString::fromLatin1(bytes.toHex())});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), QByteArray("(44, 0, 3, -1, -1, -1, -1, 10, 20, 810, 620)"));
    WINDOWPLACEMENT back;
    ASSERT_TRUE(WINDOWPLACEMENT::Decode(bytes, back));
    EXPECT_EQ(back, p);
    // The record holds edges and QRect takes a size: 810 - 10 = 800 wide and 620 - 20 = 600 high.
    EXPECT_EQ(back.Normal(), QRect(10, 20, 800, 600));
}

TEST_F(Placement, StoredRecordOfAnotherLengthIsIgnored)
{
    // Size 0 writes nothing and must come first, while no record is stored; the other sizes lie
    // around the one accepted length, 44.
    for (int size : {0, 40, 43, 45, 48}) {
        SCOPED_TRACE(size);
        const QByteArray bytes(size, '\x07');
        if (size > 0)
            WriteProfileBinary(u"Window State", u"MainPlacement", reinterpret_cast<const BYTE *>(bytes.constData()),
                               UINT(size));
        GetMainWindowState().placement.length = 44; // left over from before: must be zeroed
        LoadMainWindowPlacement();
        EXPECT_FALSE(GetMainWindowState().loaded);
        EXPECT_EQ(GetMainWindowState().placement, WINDOWPLACEMENT());
    }
    WINDOWPLACEMENT p;
    p.length = 44;
    p.showCmd = SW_SHOWNORMAL;
    const QByteArray good = p.Encode();
    WriteProfileBinary(u"Window State", u"MainPlacement", reinterpret_cast<const BYTE *>(good.constData()), 44);
    LoadMainWindowPlacement();
    EXPECT_TRUE(GetMainWindowState().loaded);
    EXPECT_EQ(GetMainWindowState().placement, p);
}

TEST_F(Placement, ExitWithNothingStoredWritesZeroRecordAndNoMode)
{
    LoadMainWindowPlacement();
    SaveMainWindowPlacement();
    EXPECT_EQ(stored(), QByteArray(44, '\0'));
    // The default 77 comes back only if no LastMode was written.
    EXPECT_EQ(GetProfileInt(u"Window State", u"LastMode", 77), 77u);
}

TEST_F(Placement, LastModeKeepsTheStoredValueWhenNoneWasNoted)
{
    WriteProfileInt(u"Window State", u"LastMode", 5);
    LoadMainWindowPlacement();
    EXPECT_EQ(GetMainWindowState().lastMode, 5);
    GetMainWindowState().lastMode = 2;
    SaveMainWindowPlacement();
    EXPECT_EQ(GetProfileInt(u"Window State", u"LastMode", 0), 2u);
    // Zero means that no mode was noted, so saving must leave the stored 2 alone.
    GetMainWindowState().lastMode = 0;
    SaveMainWindowPlacement();
    EXPECT_EQ(GetProfileInt(u"Window State", u"LastMode", 0), 2u);
}

} // namespace
