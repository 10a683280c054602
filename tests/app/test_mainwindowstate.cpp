/*
 * Checks how the main window's placement record is loaded from and saved to the profile. The state
 * behind GetMainWindowState() is global, so the fixture resets it before and after a test. A test
 * puts raw values into the profile, calls LoadMainWindowPlacement and looks at the state, or saves
 * and reads the profile back.
 */
#include "app/mainwindowstate.h"

#include "tests/platform/settingsfixture.h"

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
    QByteArray stored()
    {
        // The buffer comes from new[], so it is copied before delete[]; a missing entry gives an
        // empty array, which differs from 44 zero bytes.
        BYTE *data = nullptr;
        UINT size = 0;
        if (!GetProfileBinary(u"Window State", u"MainPlacement", &data, &size))
            return QByteArray();
        QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
        delete[] data;
        return bytes;
    }
};

TEST_F(Placement, StoredRecordOfAnotherLengthIsIgnored)
{
    // Size 0 writes nothing and so stands for a missing entry; 43 and 45 sit just beside the
    // accepted 44.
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
    // Zero means no mode was noted, so this save leaves the 2.
    GetMainWindowState().lastMode = 0;
    SaveMainWindowPlacement();
    EXPECT_EQ(GetProfileInt(u"Window State", u"LastMode", 0), 2u);
}

} // namespace
