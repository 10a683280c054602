// The images settings in the profile: the defaults of an empty profile as python's json reader finds
// them in the settings file after a save, the corrections made on load, the removed "PathEdit", the
// sharpen values before and after the first load, and the LUT lists each under its own name.
#include "images/exportsettings.h"
#include "images/graphicssettings.h"
#include "images/importsettings.h"

#include "document/importexport/importplacement.h"
#include "platform/profile.h"
#include "tests/model/images/luttesting.h"
#include "tests/platform/settingsfixture.h"

namespace {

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
    static void SetUpTestSuite() { LutEntryTest::SetUpTestSuite(); }
    void SetUp() override
    {
        SettingsTest::SetUp();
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
        return runPython(QString::fromUtf8(kApp) + QString::fromUtf8(checks));
    }
};

} // namespace

TEST_F(ImagesSettings, AnEmptyProfileGivesTheDefaultsThatASaveWrites)
{
    ImagesFromDiskSettings::Load();
    ImagesFromHotSettings::Load();
    ImagesExportSettings::Load();
    LoadGraphicsSettings();
    ImagesFromDiskSettings::Save();
    ImagesFromHotSettings::Save();
    ImagesExportSettings::Save();
    SaveGraphicsSettings();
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
    EXPECT_EQ(ImagesExportSettings::Get().PathEdit, CString());
}

TEST_F(ImagesSettings, SharpenValuesAreOffThreeAndHundredUntilTheFirstLoad)
{
    const SharpenValues before{false, 3, 100}, loaded{false, 3, 50};
    EXPECT_EQ(ImagesFromDiskSettings().Sharpen, before);
    EXPECT_EQ(ImagesFromHotSettings().Sharpen, before);
    EXPECT_EQ(ImagesExportSettings().Sharpen, before);
    ImagesFromDiskSettings::Load();
    ImagesFromHotSettings::Load();
    ImagesExportSettings::Load();
    EXPECT_EQ(ImagesFromDiskSettings::Get().Sharpen, loaded);
    EXPECT_EQ(ImagesFromHotSettings::Get().Sharpen, loaded);
    EXPECT_EQ(ImagesExportSettings::Get().Sharpen, loaded);

    WriteProfileInt(u"Sharpen\\ImportFromDisk", u"Kernel", 4);
    WriteProfileInt(u"Sharpen\\ImportFromDisk", u"On", 1);
    ImagesFromDiskSettings::Load();
    EXPECT_EQ(ImagesFromDiskSettings::Get().Sharpen, (SharpenValues{true, 3, 50}));
}

TEST_F(ImagesSettings, RotateReadsAsZeroOutsideZeroToThree)
{
    struct Case {
        int stored, read;
    } cases[] = {{0, 0}, {3, 3}, {4, 0}, {-1, 0}, {-4, 0}, {1000, 0}};
    for (const Case &c : cases) {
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
    ImagesExportSettings &s = ImagesExportSettings::Get();
    s.Path = u"/out";
    s.PathEdit = u"/OUT"; // compared with regard to case
    ImagesExportSettings::Save();
    EXPECT_TRUE(python("assert values('Image Export')['PathEdit'] == '/OUT'\n"));
    s.PathEdit = u"/out";
    ImagesExportSettings::Save();
    EXPECT_TRUE(python("assert 'PathEdit' not in values('Image Export')\n"));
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
    EXPECT_EQ(s.GetFileNameChoice(image), ImagesExportSettings::Numbered);
    EXPECT_EQ(s.GetFilenameText(image), CString(u"@imagefilename"));
    EXPECT_EQ(s.GetFilenameText(2), CString(u"@imagefilename")); // an absent type: the default
    s.SetFileNameChoice(image, ImagesExportSettings::TextTemplate);
    s.SetFilenamePre(image, u"img_");
    s.SetFilenamePost(image, u"_x");
    s.SetFilenameText(image, u"@name");
    ImagesExportSettings::Save();
    EXPECT_TRUE(python(R"(
v = values('Image Export')
assert (v['OriginalFilename'], v['FilenamePre'], v['FilenamePost'], v['FilenameText']) == (2, 'img_', '_x', '@name'), v
)"));
    ImagesExportSettings::Get() = ImagesExportSettings();
    ImagesExportSettings::Load();
    EXPECT_EQ(s.GetFileNameChoice(image), ImagesExportSettings::TextTemplate);
    EXPECT_EQ(s.GetFilenamePre(image), CString(u"img_"));
    EXPECT_EQ(s.GetFilenamePost(image), CString(u"_x"));
    EXPECT_EQ(s.GetFilenameText(image), CString(u"@name"));
}

TEST(ExportFileTypes, TheSevenRowsInTheirOrder)
{
    const struct {
        const char16_t *name;
        int type;
        const char16_t *extension;
    } rows[] = {
        {u"JPEG (JPG)", 10, u"jpg"},    {u"PNG (PNG)", 75, u"png"},           {u"TIFF (TIF)", 3, u"tif"},
        {u"TARGA (TGA)", 4, u"tga"},    {u"Windows bitmap (BMP)", 6, u"bmp"}, {u"PCX (PCX)", 1, u"pcx"},
        {u"MacPict (PCT)", 56, u"pct"},
    };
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
    ImagesFromHotSettings::Get().Sharpen = {true, 5, 70};
    ImagesFromHotSettings::Save();
    ImagesExportSettings::Get().LutList.Add(LutEntryTest::entryWithTable(u"out", u"Out", 1));
    ImagesExportSettings::Get().Sharpen = {true, 7, 20};
    ImagesExportSettings::Save();

    ImagesFromHotSettings::Get() = ImagesFromHotSettings();
    ImagesExportSettings::Get() = ImagesExportSettings();
    ImagesFromHotSettings::Load();
    ImagesExportSettings::Load();
    const LUTList &hot = ImagesFromHotSettings::Get().LutList;
    ASSERT_EQ(hot.GetCount(), 1u);
    EXPECT_EQ(hot.GetAt(0).Id, CString(u"hot"));
    EXPECT_EQ(ImagesFromHotSettings::Get().Sharpen, (SharpenValues{true, 5, 70}));
    const LUTList &out = ImagesExportSettings::Get().LutList;
    ASSERT_EQ(out.GetCount(), 1u);
    EXPECT_EQ(out.GetAt(0).Id, CString(u"out"));
    EXPECT_EQ(ImagesExportSettings::Get().Sharpen, (SharpenValues{true, 7, 20}));
    EXPECT_TRUE(python(R"(
assert values('Sharpen\\ImagesExport') == {'On': 1, 'Kernel': 7, 'Strength': 20}
assert values('Sharpen\\ImportFromHot') == {'On': 1, 'Kernel': 5, 'Strength': 70}
assert b'hot' in base64.b64decode(values('LUTs')['ImportFromHot'])
assert b'out' in base64.b64decode(values('LUTs')['ImagesExport'])
)"));
}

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
