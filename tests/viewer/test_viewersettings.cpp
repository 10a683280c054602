// The viewer's ten settings: the load rules, and what is written at exit as Python's json reads the
// settings file.
#include "viewer/viewersettings.h"

#include "platform/settings/profile.h"
#include "tests/platform/settingsfixture.h"

#include <functional>

namespace {

// Must match the section name that viewersettings.cpp keeps in its own anonymous namespace, or the
// tests would store values the loader does not look at.
constexpr LPCWSTR kSection = u"Settings";

// Gives each test untouched settings. LoadViewerSettings passes the current field values as the
// defaults for absent entries, so a value left by one test would otherwise show up as a loaded
// value in the next.
class ViewerSettingsTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        GetViewerSettings() = ViewerSettings();
    }
    void TearDown() override
    {
        // Reset here as well, because the settings are one static object that outlives the
        // fixture.
        GetViewerSettings() = ViewerSettings();
        SettingsTest::TearDown();
    }
    // The Python expression `check` over `values`, the section's values as the file holds them.
    ::testing::AssertionResult stored(const QString &check)
    {
        // The expression replaces %1 inside a Python assert, whose message is the whole section,
        // so a failing check prints what was really stored. The path through the JSON follows the
        // registry key down to the Settings section.
        return runPython(QStringLiteral(R"(
import json, sys, struct, base64
doc = json.load(open(sys.argv[1]))
values = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']['Settings']['values']
def value(name):
    return values[name]['data']
assert %1, values
)")
                             .arg(check));
    }
};

TEST_F(ViewerSettingsTest, AFreshStartHasNothingOnAndWritesEveryValue)
{
    // Nothing is stored yet, so each field that is read with itself as the default keeps its
    // initial value.
    LoadViewerSettings();
    const ViewerSettings &s = GetViewerSettings();
    EXPECT_EQ(s.displayMode, kDisplayFit);
    EXPECT_FALSE(s.alwaysOnTop);
    EXPECT_EQ(s.placement, WINDOWPLACEMENT());
    EXPECT_FALSE(s.icmEnabled);
    EXPECT_FALSE(s.icmProofing);
    EXPECT_TRUE(s.lastFile.IsEmpty());
    // Two recognisable numbers let the check below find both ends of the encoded record: length is
    // its first integer and right its tenth.
    GetViewerSettings().placement.length = 44;
    GetViewerSettings().placement.right = 640;
    SaveViewerSettings();
    // Comparing the sorted names fails on an extra entry as well as on a missing one. The
    // placement unpacks as eleven little-endian 32-bit integers, 11 * 4 = 44 bytes, where index 0
    // is length and index 9 is right.
    EXPECT_TRUE(stored(QStringLiteral(
        "sorted(values) == sorted(['DisplayMode', 'AlwaysOnTop', 'FilesPath', 'LastFile', 'WindowPlacement', "
        "'IcmEnabled', 'IcmImageProfile', 'IcmIntent', 'IcmProofing', 'IcmPrinterProfile']) and "
        "values['WindowPlacement']['type'] == 'REG_BINARY' and "
        "struct.unpack('<11i', base64.b64decode(value('WindowPlacement')))[0] == 44 and "
        "struct.unpack('<11i', base64.b64decode(value('WindowPlacement')))[9] == 640 and "
        "values['DisplayMode'] == {'type': 'REG_DWORD', 'data': 0} and value('LastFile') == ''")));
}

TEST_F(ViewerSettingsTest, LoadRules)
{
    const auto writeProfiles = [](LPCWSTR image, LPCWSTR printer) {
        WriteProfileString(kSection, u"IcmImageProfile", image);
        WriteProfileString(kSection, u"IcmPrinterProfile", printer);
    };
    // One load rule: store writes raw entries, possibly out of range, and holds judges the
    // settings after the load.
    struct Case {
        const char *what;
        std::function<void()> store;
        std::function<bool(const ViewerSettings &)> holds;
    } cases[] = {
        {"display mode 7 loads as stretch", [] { WriteProfileInt(kSection, u"DisplayMode", 7); },
         [](const ViewerSettings &s) { return s.displayMode == kDisplayStretch; }},
        {"display mode -1 loads as fit", [] { WriteProfileInt(kSection, u"DisplayMode", -1); },
         [](const ViewerSettings &s) { return s.displayMode == kDisplayFit; }},
        {"any non-zero always-on-top is on", [] { WriteProfileInt(kSection, u"AlwaysOnTop", 5); },
         [](const ViewerSettings &s) { return s.alwaysOnTop; }},
        {"intent 5 is ignored", [] { WriteProfileInt(kSection, u"IcmIntent", 5); },
         [](const ViewerSettings &s) { return s.icmIntent == 0; }},
        {"intent 3 is taken", [] { WriteProfileInt(kSection, u"IcmIntent", 3); },
         [](const ViewerSettings &s) { return s.icmIntent == 3; }},
        {"management on with a blank profile is off",
         [&] {
             // Both switches are stored as on, so it is the trimmed, empty names alone that turn
             // the features off.
             WriteProfileInt(kSection, u"IcmEnabled", 1);
             WriteProfileInt(kSection, u"IcmProofing", 1);
             writeProfiles(u"   ", u"\t ");
         },
         [](const ViewerSettings &s) {
             return !s.icmEnabled && !s.icmProofing && s.icmImageProfile.IsEmpty() && s.icmPrinterProfile.IsEmpty();
         }},
        {"profile names lose their blanks and switch the features on",
         [&] {
             // The 2 shows that proofing, like the other switches, takes any non-zero number as
             // on.
             WriteProfileInt(kSection, u"IcmEnabled", 1);
             WriteProfileInt(kSection, u"IcmProofing", 2);
             writeProfiles(u"  a b.icc ", u" /p/c.icc");
         },
         [](const ViewerSettings &s) {
             // Blanks are cut at the ends only: the one inside "a b.icc" stays.
             return s.icmEnabled && s.icmProofing && s.icmImageProfile == CString("a b.icc") &&
                    s.icmPrinterProfile == CString("/p/c.icc");
         }},
        {"a profile alone does not switch management on", [&] { writeProfiles(u"a.icc", u"b.icc"); },
         [](const ViewerSettings &s) { return !s.icmEnabled && !s.icmProofing; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A null entry name removes the whole section, so entries of the previous case cannot
        // reach this one. The reset on the next line does the same for values still in memory.
        WriteProfileString(kSection, nullptr, nullptr);
        GetViewerSettings() = ViewerSettings();
        c.store();
        LoadViewerSettings();
        EXPECT_TRUE(c.holds(GetViewerSettings()));
    }
}

TEST_F(ViewerSettingsTest, APlacementIsTakenOnlyAtFortyFourBytes)
{
    WINDOWPLACEMENT placement;
    placement.length = 44;
    placement.showCmd = SW_SHOWNORMAL;
    placement.left = 10;
    placement.top = 20;
    placement.right = 410;
    placement.bottom = 320;
    // Serves as the valid 44-byte record from which the wrong sizes are cut or extended.
    const QByteArray good = placement.Encode();
    // Covers no data, one byte short and one byte over.
    for (int size : {0, 43, 45}) {
        SCOPED_TRACE(size);
        // Sizes up to 44 take a prefix of the good record; 45 is the good record with one zero
        // byte added, so its first 44 bytes would decode well if the length were not checked.
        const QByteArray bytes = size <= 44 ? good.left(size) : good + '\0';
        WriteProfileBinary(kSection, u"WindowPlacement", reinterpret_cast<const BYTE *>(bytes.constData()),
                           UINT(bytes.size()));
        GetViewerSettings().placement.length = 44; // left over: must be zeroed
        LoadViewerSettings();
        EXPECT_EQ(GetViewerSettings().placement, WINDOWPLACEMENT());
    }
    // The loop left the placement zeroed, so a match here can come only from the stored bytes.
    WriteProfileBinary(kSection, u"WindowPlacement", reinterpret_cast<const BYTE *>(good.constData()), 44);
    LoadViewerSettings();
    EXPECT_EQ(GetViewerSettings().placement, placement);
}

TEST_F(ViewerSettingsTest, ABlankProfileIsWrittenBackEmpty)
{
    // Loading clears the switch because the name trims to nothing, and saving then writes that
    // cleared state: the stored 1 becomes 0 and the three blanks become an empty string.
    WriteProfileInt(kSection, u"IcmEnabled", 1);
    WriteProfileString(kSection, u"IcmImageProfile", u"   ");
    LoadViewerSettings();
    SaveViewerSettings();
    EXPECT_TRUE(stored(QStringLiteral("value('IcmEnabled') == 0 and value('IcmImageProfile') == ''")));
}

} // namespace
