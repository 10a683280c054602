// The images settings in the profile: the defaults of an empty profile as python's json reader finds
// them in the settings file after a save, the corrections made on load, the removed "PathEdit", the
// sharpen values before and after the first load, every value read back after a save, and the LUT
// lists each under its own name.
#include "images/exportsettings.h"
#include "images/graphicssettings.h"
#include "images/importsettings.h"

#include "document/importexport/importplacement.h"
#include "platform/settings/profile.h"
#include "tests/model/images/luttesting.h"
#include "tests/platform/settingsfixture.h"

namespace {

// Drives the image settings through the profile in both directions: a test puts values into the
// profile or into the settings objects, calls Load or Save, and looks at what came out. The
// objects reached through Get() and GetGraphicsSettings() are shared by the whole process, so the
// fixture replaces them before each test and frees the LUT lists after it. What Save wrote is
// judged by python, which reads the settings file without the program's own reader. The prelude
// below gives those checks values(), which follows a section such as Sharpen\ImagesExport key by
// key and returns its values by name.
const char *const kApp = R"(
import base64, json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
def values(section):
    key = {'keys': app}
    for part in section.split('\\'):
        key = key['keys'][part]
    return {name: v['data'] for name, v in key['values'].items()}
)";

// Each test starts from the objects as the program makes them.
class ImagesSettings : public SettingsTest {
protected:
    // This fixture derives from SettingsTest, yet EachLutListKeepsItsOwnName builds its entries
    // with LutEntryTest's helper, so the suite setup of that class is called by hand.
    static void SetUpTestSuite() { LutEntryTest::SetUpTestSuite(); }
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so the resets below and the release of
        // the LUT lists both run while the settings fixture is in place.
        SettingsTest::SetUp();
        // Assigning through the reference keeps the shared object and replaces only its contents.
        // Without this, values loaded by one test would be the starting values of the next.
        ImagesFromDiskSettings::Get() = ImagesFromDiskSettings();
        ImagesFromHotSettings::Get() = ImagesFromHotSettings();
        ImagesExportSettings::Get() = ImagesExportSettings();
        GetGraphicsSettings() = GraphicsSettings();
    }
    void TearDown() override
    {
        ReleaseAllLUTLists();
        SettingsTest::TearDown();
    }

    ::testing::AssertionResult python(const char *checks) const
    {
        // Prelude and checks become one script, which is why the checks can use base64 and
        // values() without an import. Both are raw strings, so python itself turns the two
        // backslashes in 'Sharpen\\' into one.
        return runPython(QString::fromUtf8(kApp) + QString::fromUtf8(checks));
    }
};

} // namespace

TEST_F(ImagesSettings, AnEmptyProfileGivesTheDefaultsThatASaveWrites)
{
    // Loading before saving matters for the sharpen values: a fresh object has strength 100, and
    // only a load from an empty profile brings the 50 that the script expects.
    ImagesFromDiskSettings::Load();
    ImagesFromHotSettings::Load();
    ImagesExportSettings::Load();
    LoadGraphicsSettings();
    ImagesFromDiskSettings::Save();
    ImagesFromHotSettings::Save();
    ImagesExportSettings::Save();
    SaveGraphicsSettings();
    // Whole dictionaries are compared, so a value too many fails just as a missing one does.
    // Booleans are stored as 0 and 1, and an empty LUT list still writes a value, of six bytes.
    EXPECT_TRUE(python(R"(
disk = values('Image From Disk')
assert disk == {'Path': '', 'FilenamePre': '', 'FilenameWidth': 1, 'FilenamePost': '', 'FilenameExt': '',
                'Rotate': 0, 'FlipHorizontal': 0, 'FlipVertical': 0, 'LUT': '', 'Reference': 1, 'KeepPath': 1,
                'Order': 0}, disk
hot = values('Images From Hot')
assert hot == {'OnClipboard': 0, 'OnVorrel': 0, 'Rotate': 0, 'FlipHorizontal': 0, 'FlipVertical': 0,
               'LUT': ''}, hot
export = values('Image Export')
assert export == {'Path': '', 'FilenameWidth': 1, 'OriginalFilename': 0, 'FilenamePre': '', 'FilenamePost': '',
                  'FilenameText': '@imagefilename', 'FilenameExt': 'jpg', 'Type': 10, 'Bits': 24, 'SameSize': 1,
                  'SizeX': 100, 'SizeY': 100, 'DPI': 75, 'LUT': '', 'DoSelected': 0, 'DoFiltered': 0, 'DoOff': 0,
                  'TransparencyUse': 0, 'TransparencyColor': 0, 'CopyOriginals': 0, 'UseDrafts': 0,
                  'WithMask': 1, 'WithBackground': 1}, export
assert values('Graphics') == {'Path': '', 'Reference': 1, 'KeepPath': 1}, values('Graphics')
for name in ('ImportFromDisk', 'ImportFromHot', 'ImagesExport'):
    assert values('Sharpen\\' + name) == {'On': 0, 'Kernel': 3, 'Strength': 50}, name
luts = values('LUTs')
assert sorted(luts) == ['ImagesExport', 'ImportFromDisk', 'ImportFromHot'], luts
for data in luts.values():
    assert base64.b64decode(data) == bytes([0, 1, 0, 0, 0, 0]), data
)"));
    // With nothing stored, PathEdit follows the empty Path. The two are then equal, and so the
    // export section checked above has no PathEdit value.
    EXPECT_EQ(ImagesExportSettings::Get().PathEdit, CString());
}

TEST_F(ImagesSettings, SharpenValuesAreOffThreeAndHundredUntilTheFirstLoad)
{
    // The members are on, kernel and strength, in that order. Only the strength tells a fresh
    // object (100) from one loaded out of an empty profile (50).
    const SharpenValues before{false, 3, 100}, loaded{false, 3, 50};
    // Newly constructed objects are compared here, not the shared ones, so no load can have
    // touched them.
    EXPECT_EQ(ImagesFromDiskSettings().Sharpen, before);
    EXPECT_EQ(ImagesFromHotSettings().Sharpen, before);
    EXPECT_EQ(ImagesExportSettings().Sharpen, before);
    ImagesFromDiskSettings::Load();
    ImagesFromHotSettings::Load();
    ImagesExportSettings::Load();
    EXPECT_EQ(ImagesFromDiskSettings::Get().Sharpen, loaded);
    EXPECT_EQ(ImagesFromHotSettings::Get().Sharpen, loaded);
    EXPECT_EQ(ImagesExportSettings::Get().Sharpen, loaded);

    // An even kernel is stored directly in the profile: 4 reads back as 3, while the On beside it
    // is taken as stored and the strength, which was never stored, stays 50. Kernels 5 and 7 are
    // kept, as the LUT list test shows.
    WriteProfileInt(u"Sharpen\\ImportFromDisk", u"Kernel", 4);
    WriteProfileInt(u"Sharpen\\ImportFromDisk", u"On", 1);
    ImagesFromDiskSettings::Load();
    EXPECT_EQ(ImagesFromDiskSettings::Get().Sharpen, (SharpenValues{true, 3, 50}));
}

TEST_F(ImagesSettings, RotateReadsAsZeroOutsideZeroToThree)
{
    // The rows tell a reset to zero from other corrections. Clamping would turn 4 and 1000 into 3,
    // and keeping only the low two bits would turn -1 into 3; both must read as 0.
    struct Case {
        int stored, read;
    } cases[] = {{0, 0}, {3, 3}, {4, 0}, {-1, 0}, {-4, 0}, {1000, 0}};
    for (const Case &c : cases) {
        // The same number goes into both sections, because the disk and the hot settings each read
        // a Rotate of their own.
        WriteProfileInt(u"Image From Disk", u"Rotate", c.stored);
        WriteProfileInt(u"Images From Hot", u"Rotate", c.stored);
        ImagesFromDiskSettings::Load();
        ImagesFromHotSettings::Load();
        EXPECT_EQ(ImagesFromDiskSettings::Get().Rotate, c.read) << c.stored;
        EXPECT_EQ(ImagesFromHotSettings::Get().Rotate, c.read) << c.stored;
    }
}

TEST_F(ImagesSettings, StoredValuesReadBackAndBooleansAreAnyNonZero)
{
    // The values are written straight into the profile, since a Save stores a true flag as 1 and
    // could never produce the 7 or the -1 that must also read as true.
    WriteProfileString(u"Image From Disk", u"Path", u"/photos/in");
    WriteProfileInt(u"Image From Disk", u"FlipHorizontal", 7);
    WriteProfileInt(u"Image From Disk", u"Reference", 0);
    WriteProfileInt(u"Image From Disk", u"Order", 1);
    WriteProfileString(u"Image From Disk", u"LUT", u"abc");
    WriteProfileInt(u"Images From Hot", u"OnVorrel", -1);
    WriteProfileInt(u"Graphics", u"KeepPath", 0);
    WriteProfileString(u"Graphics", u"Path", u"/art");
    ImagesFromDiskSettings::Load();
    ImagesFromHotSettings::Load();
    LoadGraphicsSettings();
    const ImagesFromDiskSettings &disk = ImagesFromDiskSettings::Get();
    EXPECT_EQ(disk.Path, CString(u"/photos/in"));
    EXPECT_TRUE(disk.FlipHorizontal);
    // FlipVertical, KeepPath, OnClipboard and the Reference of the graphics were not stored. They
    // must show their own defaults, false or true, and not be affected by the stored values beside
    // them.
    EXPECT_FALSE(disk.FlipVertical);
    EXPECT_FALSE(disk.Reference);
    EXPECT_TRUE(disk.KeepPath);
    EXPECT_EQ(disk.Order, 1);
    EXPECT_EQ(disk.LUT, CString(u"abc"));
    EXPECT_TRUE(ImagesFromHotSettings::Get().OnVorrel);
    EXPECT_FALSE(ImagesFromHotSettings::Get().OnClipboard);
    EXPECT_FALSE(GetGraphicsSettings().KeepPath);
    EXPECT_TRUE(GetGraphicsSettings().Reference);
    EXPECT_EQ(GetGraphicsSettings().Path, CString(u"/art"));
}

TEST_F(ImagesSettings, ExportTypeAndBitsAreCorrectedOnLoad)
{
    // Type and bits are corrected independently. Types 7 and 0 are not among the seven export file
    // types and become 10, while 75, 56 and 3 are kept. Of the depths only 8 and 24 are kept; so
    // {3, 32} keeps its type and reads as {3, 24}.
    struct Case {
        int type, bits;
        int readType, readBits;
    } cases[] = {{7, 16, 10, 24}, {75, 8, 75, 8}, {56, 24, 56, 24}, {0, 1, 10, 24}, {3, 32, 3, 24}};
    for (const Case &c : cases) {
        WriteProfileInt(u"Image Export", u"Type", c.type);
        WriteProfileInt(u"Image Export", u"Bits", c.bits);
        ImagesExportSettings::Load();
        EXPECT_EQ(ImagesExportSettings::Get().Type, c.readType) << c.type;
        EXPECT_EQ(ImagesExportSettings::Get().Bits, c.readBits) << c.bits;
    }
}

TEST_F(ImagesSettings, PathEditIsRemovedWhenEqualToPathAndThenReadsAsPath)
{
    // The reference stays bound to the shared object, so the static Save writes what is set
    // through s, and the static Load changes what s shows.
    ImagesExportSettings &s = ImagesExportSettings::Get();
    s.Path = u"/out";
    s.PathEdit = u"/OUT"; // compared with regard to case
    // The two paths differ only in case, which counts as different, so PathEdit is written. This
    // also puts a value into the profile for the next save to remove.
    ImagesExportSettings::Save();
    EXPECT_TRUE(python("assert values('Image Export')['PathEdit'] == '/OUT'\n"));
    s.PathEdit = u"/out";
    // Now that both are equal, the stored value has to be deleted, not merely left unwritten:
    // otherwise the old /OUT would still be there for the next load.
    ImagesExportSettings::Save();
    EXPECT_TRUE(python("assert 'PathEdit' not in values('Image Export')\n"));
    // Both members get values that are not in the profile. A load that left PathEdit alone would
    // show /stale, and one that copied Path before reading it would show /elsewhere; only /new is
    // right.
    s.Path = u"/elsewhere";
    s.PathEdit = u"/stale";
    WriteProfileString(u"Image Export", u"Path", u"/new");
    ImagesExportSettings::Load();
    EXPECT_EQ(s.PathEdit, CString(u"/new"));
}

TEST_F(ImagesSettings, FileNameValuesPerObjectType)
{
    ImagesExportSettings &s = ImagesExportSettings::Get();
    const int image = ImagesExportSettings::ImageType;
    // The getters and setters take an object type. A fresh object numbers its files, which the
    // profile holds as an OriginalFilename of 0.
    EXPECT_EQ(s.GetFileNameChoice(image), ImagesExportSettings::Numbered);
    EXPECT_EQ(s.GetFilenameText(image), CString(u"@imagefilename"));
    EXPECT_EQ(s.GetFilenameText(2), CString(u"@imagefilename")); // an absent type: the default
    s.SetFileNameChoice(image, ImagesExportSettings::TextTemplate);
    s.SetFilenamePre(image, u"img_");
    s.SetFilenamePost(image, u"_x");
    s.SetFilenameText(image, u"@name");
    ImagesExportSettings::Save();
    // The choice is stored as a number under OriginalFilename: TextTemplate is 2 here, and
    // OriginalName is the 1 expected in the test of all values below.
    EXPECT_TRUE(python(R"(
v = values('Image Export')
assert (v['OriginalFilename'], v['FilenamePre'], v['FilenamePost'], v['FilenameText']) == (2, 'img_', '_x', '@name'), v
)"));
    // Clearing the shared object first proves that the values checked next came from the profile
    // and were not simply left in memory. The reference s stays valid, as only the contents are
    // replaced.
    ImagesExportSettings::Get() = ImagesExportSettings();
    ImagesExportSettings::Load();
    EXPECT_EQ(s.GetFileNameChoice(image), ImagesExportSettings::TextTemplate);
    EXPECT_EQ(s.GetFilenamePre(image), CString(u"img_"));
    EXPECT_EQ(s.GetFilenamePost(image), CString(u"_x"));
    EXPECT_EQ(s.GetFilenameText(image), CString(u"@name"));
}

// Values that Load corrects must be chosen from those it accepts, such as Rotate 3, Type 75 and
// Bits 8; others would read back changed. A setting left at its default would prove nothing, since
// the reset before the load gives the same value.
TEST_F(ImagesSettings, EveryValueAwayFromItsDefaultReadsBackAfterASave)
{
    ImagesFromDiskSettings &disk = ImagesFromDiskSettings::Get();
    disk.Path = u"/in";
    disk.FilenamePre = u"a";
    disk.FilenameWidth = 4;
    disk.FilenamePost = u"b";
    disk.FilenameExt = u"tif";
    disk.Rotate = 3;
    disk.FlipHorizontal = disk.FlipVertical = true;
    disk.LUT = u"lut1";
    disk.Reference = disk.KeepPath = false;
    disk.Order = 1;
    ImagesFromHotSettings &hot = ImagesFromHotSettings::Get();
    hot.OnClipboard = hot.OnVorrel = hot.FlipHorizontal = hot.FlipVertical = true;
    hot.Rotate = 2;
    hot.LUT = u"lut2";
    ImagesExportSettings &out = ImagesExportSettings::Get();
    out.Path = u"/out";
    // It has to differ from Path, because an equal PathEdit is removed on save and python would
    // not find it.
    out.PathEdit = u"/edit";
    out.FilenameWidth = 5;
    out.SetFileNameChoice(ImagesExportSettings::ImageType, ImagesExportSettings::OriginalName);
    out.SetFilenamePre(ImagesExportSettings::ImageType, u"p");
    out.SetFilenamePost(ImagesExportSettings::ImageType, u"q");
    out.SetFilenameText(ImagesExportSettings::ImageType, u"@t");
    out.FilenameExt = u"png";
    out.Type = 75;
    out.Bits = 8;
    out.SameSize = out.WithMask = out.WithBackground = false;
    out.SizeX = 640;
    out.SizeY = 480;
    out.DPI = 300;
    out.LUT = u"lut3";
    out.DoSelected = out.DoFiltered = out.DoOff = out.TransparencyUse = out.CopyOriginals = out.UseDrafts = true;
    // Three different bytes, so a colour whose parts changed places on the way would not compare
    // equal.
    out.TransparencyColor = 0x123456;
    GraphicsSettings &graphics = GetGraphicsSettings();
    graphics.Path = u"/art";
    graphics.Reference = graphics.KeepPath = false;
    // Copies are needed because disk, hot and out refer to the shared objects, which are reset
    // before the load; comparing them with themselves would always succeed.
    const ImagesFromDiskSettings savedDisk = disk;
    const ImagesFromHotSettings savedHot = hot;
    const ImagesExportSettings savedOut = out;
    ImagesFromDiskSettings::Save();
    ImagesFromHotSettings::Save();
    ImagesExportSettings::Save();
    SaveGraphicsSettings();
    // The file is checked before anything is loaded again. A Save and a Load that both used the
    // same wrong name would agree with each other, but not with this script.
    EXPECT_TRUE(python(R"(
assert values('Image From Disk') == {'Path': '/in', 'FilenamePre': 'a', 'FilenameWidth': 4, 'FilenamePost': 'b',
                                     'FilenameExt': 'tif', 'Rotate': 3, 'FlipHorizontal': 1, 'FlipVertical': 1,
                                     'LUT': 'lut1', 'Reference': 0, 'KeepPath': 0, 'Order': 1}
assert values('Images From Hot') == {'OnClipboard': 1, 'OnVorrel': 1, 'Rotate': 2, 'FlipHorizontal': 1,
                                     'FlipVertical': 1, 'LUT': 'lut2'}
assert values('Image Export') == {'Path': '/out', 'PathEdit': '/edit', 'FilenameWidth': 5, 'OriginalFilename': 1,
                                  'FilenamePre': 'p', 'FilenamePost': 'q', 'FilenameText': '@t',
                                  'FilenameExt': 'png', 'Type': 75, 'Bits': 8, 'SameSize': 0, 'SizeX': 640,
                                  'SizeY': 480, 'DPI': 300, 'LUT': 'lut3', 'DoSelected': 1, 'DoFiltered': 1,
                                  'DoOff': 1, 'TransparencyUse': 1, 'TransparencyColor': 0x123456,
                                  'CopyOriginals': 1, 'UseDrafts': 1, 'WithMask': 0, 'WithBackground': 0}
assert values('Graphics') == {'Path': '/art', 'Reference': 0, 'KeepPath': 0}
)"));

    // Back to the defaults through the references, so a value that Load fails to read shows up as
    // a default and not as the one set above.
    disk = ImagesFromDiskSettings();
    hot = ImagesFromHotSettings();
    out = ImagesExportSettings();
    graphics = GraphicsSettings();
    ImagesFromDiskSettings::Load();
    ImagesFromHotSettings::Load();
    ImagesExportSettings::Load();
    LoadGraphicsSettings();
    EXPECT_EQ(disk.Path, savedDisk.Path);
    EXPECT_EQ(disk.FilenamePre, savedDisk.FilenamePre);
    EXPECT_EQ(disk.FilenameWidth, savedDisk.FilenameWidth);
    EXPECT_EQ(disk.FilenamePost, savedDisk.FilenamePost);
    EXPECT_EQ(disk.FilenameExt, savedDisk.FilenameExt);
    EXPECT_EQ(disk.Rotate, savedDisk.Rotate);
    // Flags that were turned on are joined with && and those turned off with ||, so one flag that
    // kept its default is enough to fail the line.
    EXPECT_TRUE(disk.FlipHorizontal && disk.FlipVertical);
    EXPECT_EQ(disk.LUT, savedDisk.LUT);
    EXPECT_FALSE(disk.Reference || disk.KeepPath);
    EXPECT_EQ(disk.Order, savedDisk.Order);
    EXPECT_TRUE(hot.OnClipboard && hot.OnVorrel && hot.FlipHorizontal && hot.FlipVertical);
    EXPECT_EQ(hot.Rotate, savedHot.Rotate);
    EXPECT_EQ(hot.LUT, savedHot.LUT);
    EXPECT_EQ(out.Path, savedOut.Path);
    EXPECT_EQ(out.PathEdit, savedOut.PathEdit);
    EXPECT_EQ(out.FilenameWidth, savedOut.FilenameWidth);
    const int image = ImagesExportSettings::ImageType;
    EXPECT_EQ(out.GetFileNameChoice(image), savedOut.GetFileNameChoice(image));
    EXPECT_EQ(out.GetFilenamePre(image), savedOut.GetFilenamePre(image));
    EXPECT_EQ(out.GetFilenamePost(image), savedOut.GetFilenamePost(image));
    EXPECT_EQ(out.GetFilenameText(image), savedOut.GetFilenameText(image));
    EXPECT_EQ(out.FilenameExt, savedOut.FilenameExt);
    EXPECT_EQ(out.Type, savedOut.Type);
    EXPECT_EQ(out.Bits, savedOut.Bits);
    EXPECT_EQ(out.SizeX, savedOut.SizeX);
    EXPECT_EQ(out.SizeY, savedOut.SizeY);
    EXPECT_EQ(out.DPI, savedOut.DPI);
    EXPECT_EQ(out.LUT, savedOut.LUT);
    EXPECT_EQ(out.TransparencyColor, savedOut.TransparencyColor);
    EXPECT_TRUE(out.DoSelected && out.DoFiltered && out.DoOff && out.TransparencyUse && out.CopyOriginals &&
                out.UseDrafts);
    EXPECT_FALSE(out.SameSize || out.WithMask || out.WithBackground);
    EXPECT_EQ(graphics.Path, CString(u"/art"));
    EXPECT_FALSE(graphics.Reference || graphics.KeepPath);
}

TEST(ExportFileTypes, TheSevenRowsInTheirOrder)
{
    // The row index is part of what is checked: GetFileType(i) must match row i here. The first
    // row, 10 with jpg, is also the default type and extension of an export.
    const struct {
        const char16_t *name;
        int type;
        const char16_t *extension;
    } rows[] = {
        {u"JPEG (JPG)", 10, u"jpg"},    {u"PNG (PNG)", 75, u"png"},           {u"TIFF (TIF)", 3, u"tif"},
        {u"TARGA (TGA)", 4, u"tga"},    {u"Windows bitmap (BMP)", 6, u"bmp"}, {u"PCX (PCX)", 1, u"pcx"},
        {u"MacPict (PCT)", 56, u"pct"},
    };
    // An assertion that ends the test, since a larger count would make the loop read past the
    // seven rows above.
    ASSERT_EQ(ImagesExportSettings::FileTypeCount, 7);
    for (int i = 0; i < ImagesExportSettings::FileTypeCount; ++i) {
        const ExportFileType &row = ImagesExportSettings::GetFileType(i);
        EXPECT_EQ(CString(row.Name), CString(rows[i].name));
        EXPECT_EQ(row.Type, rows[i].type);
        EXPECT_EQ(CString(row.Extension), CString(rows[i].extension));
    }
}

TEST_F(ImagesSettings, EachLutListKeepsItsOwnName)
{
    ImagesFromHotSettings::Get().LutList.Add(LutEntryTest::entryWithTable(u"hot", u"Hot"));
    // Kernel and strength differ from the defaults and from the export's 7 and 20, so values saved
    // under the wrong one of the two names would be noticed.
    ImagesFromHotSettings::Get().Sharpen = {true, 5, 70};
    ImagesFromHotSettings::Save();
    ImagesExportSettings::Get().LutList.Add(LutEntryTest::entryWithTable(u"out", u"Out", 1));
    ImagesExportSettings::Get().Sharpen = {true, 7, 20};
    ImagesExportSettings::Save();

    // Both objects are emptied only after both saves, so the lists found below were read from the
    // profile, and the second save is shown not to have overwritten the first list.
    ImagesFromHotSettings::Get() = ImagesFromHotSettings();
    ImagesExportSettings::Get() = ImagesExportSettings();
    ImagesFromHotSettings::Load();
    ImagesExportSettings::Load();
    const LUTList &hot = ImagesFromHotSettings::Get().LutList;
    // Ends the test if the list did not come back, because GetAt(0) below needs an entry.
    ASSERT_EQ(hot.GetCount(), 1u);
    EXPECT_EQ(hot.GetAt(0).Id, CString(u"hot"));
    EXPECT_EQ(ImagesFromHotSettings::Get().Sharpen, (SharpenValues{true, 5, 70}));
    const LUTList &out = ImagesExportSettings::Get().LutList;
    ASSERT_EQ(out.GetCount(), 1u);
    EXPECT_EQ(out.GetAt(0).Id, CString(u"out"));
    EXPECT_EQ(ImagesExportSettings::Get().Sharpen, (SharpenValues{true, 7, 20}));
    // Both lists are values of one LUTs section, told apart by name only. The byte search regards
    // case, so it is the id 'hot' that must be in the data; the entry's other text, 'Hot', would
    // not match.
    EXPECT_TRUE(python(R"(
assert values('Sharpen\\ImagesExport') == {'On': 1, 'Kernel': 7, 'Strength': 20}
assert values('Sharpen\\ImportFromHot') == {'On': 1, 'Kernel': 5, 'Strength': 70}
assert b'hot' in base64.b64decode(values('LUTs')['ImportFromHot'])
assert b'out' in base64.b64decode(values('LUTs')['ImagesExport'])
)"));
}

// No load takes place: these are the values the members have on construction. ImportFollowImages
// belongs to ImportPlacement, a separate type, and is therefore read from a temporary of that
// type.
TEST(ImagesImportOptions, TheInitialValues)
{
    const ImagesImportOptions o;
    EXPECT_TRUE(o.ImportEnabled);
    EXPECT_TRUE(o.ImportUseExif);
    EXPECT_FALSE(o.ImportUseBarcode);
    EXPECT_EQ(o.ImportBarcodeMode, 0);
    EXPECT_TRUE(o.ImportLeadImage);
    EXPECT_FALSE(o.ImportLeadNoMatch);
    EXPECT_FALSE(ImportPlacement().ImportFollowImages);
}
