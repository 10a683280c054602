/*
 * Checks how print settings travel between the stored "Print" section and the fields of the one
 * shared CPrint object, and how that object answers by output type. The storage tests write
 * profile values or set fields, call LoadSettings or SaveSettings, then compare the fields in
 * memory and, after a save, the settings file as a Python script reads it. CPrint is a singleton,
 * so its fields outlive a test, which is why the tests load before they rely on them. The other
 * tests set ToScript and follow folders, color profiles and the renderer's queries to the fields
 * it selects.
 */
#include "print/print.h"

#include "platform/settings/profile.h"
#include "tests/print/printtesting.h"

namespace {

// The Python text below spells the same section name itself, so the two have to change together.
constexpr char16_t kPrintSection[] = u"Print";

// The values of the settings file's "Print" section, as python's json reads them, with a check.
constexpr char kReadPrint[] = R"(
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
section = app['Print']
values = {name: value['data'] for name, value in section['values'].items()}
keys = section['keys']
)";

} // namespace

using PrintSettingsTest = PrintTest;

// One old value feeds several new ones: IcmProfile goes to three outputs and FilenamePath to four.
// The save then writes the new keys and removes the old three, while values it does not own stay
// in the section untouched.
TEST_F(PrintSettingsTest, LegacyValuesGiveTheDefaultsAndGoAtTheNextSave)
{
    // The old keys go in before the first load, so LoadSettings meets them as it would in an
    // existing settings file.
    WriteProfileString(kPrintSection, u"IcmProfile", u"Studio Gloss.icc");
    WriteProfileString(kPrintSection, u"FilenamePath", u"/srv/prints");
    WriteProfileInt(kPrintSection, u"Batch", 12);
    WriteProfileInt(kPrintSection, u"BitmapQuality", 7);
    WriteProfileInt(kPrintSection, u"Headers", 1);
    WriteProfileInt(kPrintSection, u"PrintDPI", 600);
    CPrint &print = CPrint::GetInstance();
    print.LoadSettings();
    for (const CString *profile : {&print.IcmProfileBZX, &print.IcmProfileBitmap, &print.IcmProfilePDF})
        EXPECT_EQ(*profile, "Studio Gloss.icc");
    for (const CString *folder :
         {&print.FilenamePathPrinter, &print.FilenamePathBZX, &print.FilenamePathBitmap, &print.FilenamePathPDF})
        EXPECT_EQ(*folder, "/srv/prints");
    // The single old number splits in two: Batch 12 turns batch printing on (1) and gives the
    // count (12).
    EXPECT_EQ(print.BatchPrint, 1);
    EXPECT_EQ(print.BatchCount, 12);
    EXPECT_EQ(print.BitmapQuality, 7);
    EXPECT_EQ(print.PrintDPI, 600);
    EXPECT_EQ(print.FilenameExt, "jpg") << "a missing value is its default";
    EXPECT_EQ(print.BackprintText, "@page");

    print.SaveSettings();
    // Reading the file from Python shows what was really stored, not what the object still holds
    // in memory. With no plugin chosen, BmpDump must have no Current value, and the Printer key
    // must hold exactly Name and DevMode.
    EXPECT_TRUE(runPython(QString::fromLatin1(kReadPrint) + R"(
for legacy in ('IcmProfile', 'FilenamePath', 'Batch'):
    assert legacy not in values, legacy
for key in ('IcmProfileBZX', 'IcmProfileBitmap', 'IcmProfilePDF'):
    assert values[key] == 'Studio Gloss.icc', (key, values)
for key in ('FilenamePathPrinter', 'FilenamePathBZX', 'FilenamePathBitmap', 'FilenamePathPDF'):
    assert values[key] == '/srv/prints', (key, values)
assert values['BatchPrint'] == 1 and values['BatchCount'] == 12, values
# Never written: as they were.
assert values['BitmapQuality'] == 7 and values['Headers'] == 1 and values['PrintDPI'] == 600, values
assert values['ToScript'] == 0 and values['FilenameExt'] == 'jpg' and values['BackprintText'] == '@page'
assert 'Current' not in keys.get('BmpDump', {}).get('values', {}), keys
assert set(keys['Printer']['values']) == {'Name', 'DevMode'}, keys['Printer']
)"));
}

// A bad number is replaced by the default, not moved to the nearest limit: FilenameUse gives 2 for
// both 9 and -1, which clamping could not do. ToScript 4 and ToFile 2 are accepted values and come
// back unchanged.
TEST_F(PrintSettingsTest, ValuesOutOfRangeReadAsTheirDefaults)
{
    const struct {
        const char16_t *key;
        int stored;
        // A pointer to member lets one loop check different int fields of the same object.
        int CPrint::*field;
        int read;
    } cases[] = {
        {u"ToScript", 7, &CPrint::ToScript, 0},
        {u"ToScript", 4, &CPrint::ToScript, 4},
        {u"FilenameUse", 9, &CPrint::FilenameUse, 2},
        {u"FilenameUse", -1, &CPrint::FilenameUse, 2},
        {u"ToFile", 3, &CPrint::ToFile, 0},
        {u"ToFile", 2, &CPrint::ToFile, 2},
        {u"BitmapRotate", 6, &CPrint::BitmapRotate, 2},
        {u"What", 3, &CPrint::What, 0},
        {u"Headers", 5, &CPrint::Headers, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.key).toStdString() + " " + std::to_string(c.stored));
        // Values from earlier rows stay stored, which does no harm because each pass looks only at
        // its own field.
        WriteProfileInt(kPrintSection, c.key, c.stored);
        CPrint::GetInstance().LoadSettings();
        EXPECT_EQ(CPrint::GetInstance().*c.field, c.read);
    }
}

TEST_F(PrintSettingsTest, EveryStoredValueKeepsItsKeyAndReadsBackAfterASave)
{
    // Every stored field away from its default and within its range.
    const struct {
        // Each row sets exactly one of number, flag and text, and that choice selects the branch
        // in both loops below. For text rows value is unused, since the text is made from the key.
        // For flags it is 0 or 1, which is also the number expected in the file.
        const char *key;
        int CPrint::*number;
        bool CPrint::*flag;
        CString CPrint::*text;
        int value;
    } fields[] = {
        {"ToScript", &CPrint::ToScript, nullptr, nullptr, 3},
        {"IcmProfileBZX", nullptr, nullptr, &CPrint::IcmProfileBZX, 0},
        {"IcmProfileBitmap", nullptr, nullptr, &CPrint::IcmProfileBitmap, 0},
        {"IcmProfilePDF", nullptr, nullptr, &CPrint::IcmProfilePDF, 0},
        {"PickBestSize", &CPrint::PickBestSize, nullptr, nullptr, 1},
        {"UseCustomSizesOnly", nullptr, &CPrint::UseCustomSizesOnly, nullptr, 1},
        {"SendSeparatePages", nullptr, &CPrint::SendSeparatePages, nullptr, 1},
        {"Align", &CPrint::Align, nullptr, nullptr, 2},
        {"CutMarksOn", nullptr, &CPrint::CutMarksOn, nullptr, 0},
        {"BitmapDPI", &CPrint::BitmapDPI, nullptr, nullptr, 600},
        {"BitmapFormat", &CPrint::BitmapFormat, nullptr, nullptr, 75},
        {"BitmapRotate", &CPrint::BitmapRotate, nullptr, nullptr, 3},
        {"ToFile", &CPrint::ToFile, nullptr, nullptr, 2},
        {"ToFileRerender", nullptr, &CPrint::ToFileRerender, nullptr, 1},
        {"ToFileCopies", nullptr, &CPrint::ToFileCopies, nullptr, 1},
        {"FilenameUse", &CPrint::FilenameUse, nullptr, nullptr, 4},
        {"FilenamePathPrinter", nullptr, nullptr, &CPrint::FilenamePathPrinter, 0},
        {"FilenamePathBZX", nullptr, nullptr, &CPrint::FilenamePathBZX, 0},
        {"FilenamePathBitmap", nullptr, nullptr, &CPrint::FilenamePathBitmap, 0},
        {"FilenamePathPDF", nullptr, nullptr, &CPrint::FilenamePathPDF, 0},
        {"FilenamePre", nullptr, nullptr, &CPrint::FilenamePre, 0},
        {"FilenamePost", nullptr, nullptr, &CPrint::FilenamePost, 0},
        {"FilenameExt", nullptr, nullptr, &CPrint::FilenameExt, 0},
        {"FilenameNextNo", &CPrint::FilenameNextNo, nullptr, nullptr, 57},
        {"Mirror", nullptr, &CPrint::Mirror, nullptr, 1},
        {"BackprintText", nullptr, nullptr, &CPrint::BackprintText, 0},
        {"LUT", nullptr, nullptr, &CPrint::LUT, 0},
        {"What", &CPrint::What, nullptr, nullptr, 2},
        {"IgnoreUnmatched", nullptr, &CPrint::IgnoreUnmatched, nullptr, 1},
        {"UnprintedOnly", nullptr, &CPrint::UnprintedOnly, nullptr, 0},
        {"IncludeHeld", nullptr, &CPrint::IncludeHeld, nullptr, 1},
        {"CopiesOne", nullptr, &CPrint::CopiesOne, nullptr, 0},
        {"CopiesExtra", &CPrint::CopiesExtra, nullptr, nullptr, 3},
        {"UseDrafts", nullptr, &CPrint::UseDrafts, nullptr, 1},
        {"UseDraftsSheets", nullptr, &CPrint::UseDraftsSheets, nullptr, 1},
        {"BatchPrint", &CPrint::BatchPrint, nullptr, nullptr, 1},
        {"BatchCount", &CPrint::BatchCount, nullptr, nullptr, 35},
        {"BatchPrintPreak", &CPrint::BatchPrintPreak, nullptr, nullptr, 4},
        {"BatchPrintSheets", &CPrint::BatchPrintSheets, nullptr, nullptr, 6},
        {"SetPrintPreak", &CPrint::SetPrintPreak, nullptr, nullptr, 5},
        {"PDF_DPI", &CPrint::PDF_DPI, nullptr, nullptr, 150},
        {"PDF_References", nullptr, &CPrint::PDF_References, nullptr, 0},
        {"PrintCutter", nullptr, &CPrint::PrintCutter, nullptr, 1},
    };
    CPrint &print = CPrint::GetInstance();
    print.LoadSettings();
    // Builds a Python dictionary as source text. The ToScript row adds 'ToScript': 3 and the LUT
    // row adds 'LUT': 'LUT text'. The closing brace comes with the script appended after the save,
    // and Python accepts the trailing comma.
    QString expected = QStringLiteral("expected = {");
    for (const auto &f : fields) {
        if (f.number)
            print.*f.number = f.value;
        else if (f.flag)
            print.*f.flag = f.value != 0;
        else
            print.*f.text = CString(QStringLiteral("%1 text").arg(QLatin1String(f.key)));
        expected += f.text ? QStringLiteral("'%1': '%1 text', ").arg(QLatin1String(f.key))
                           : QStringLiteral("'%1': %2, ").arg(QLatin1String(f.key)).arg(f.value);
    }
    // The whole dictionaries are compared, so a key that SaveSettings adds, drops or renames fails
    // the test until the table agrees. The assert message lists only the keys that differ.
    print.SaveSettings();
    // The keys as they were stored before the section moved into one table.
    EXPECT_TRUE(runPython(QString::fromLatin1(kReadPrint) + expected + QStringLiteral(R"(}
assert values == expected, {k: (values.get(k), expected.get(k)) for k in set(values) | set(expected) if values.get(k) != expected.get(k)}
)")));

    // Loading applies the range checks again, so a number in the table outside its range would
    // come back as its default here.
    print.LoadSettings();
    for (const auto &f : fields) {
        SCOPED_TRACE(f.key);
        if (f.number)
            EXPECT_EQ(print.*f.number, f.value);
        else if (f.flag)
            EXPECT_EQ(print.*f.flag, f.value != 0);
        else
            EXPECT_EQ(print.*f.text, CString(QStringLiteral("%1 text").arg(QLatin1String(f.key))));
    }
}

// The id is given in lower case and must be stored in upper case with its braces.
TEST_F(PrintSettingsTest, ThePluginChoiceIsKeptAsBracedUpperCaseText)
{
    CPrint &print = CPrint::GetInstance();
    print.LoadSettings();
    GUID plugin;
    ASSERT_TRUE(GuidFromString("{c825d69b-052e-4b93-b4ca-ef08b8e66980}", plugin));
    print.SetBmpDumpPlugin(CPrinterPluginInfo::FromClassId(plugin));
    print.SaveSettings();
    EXPECT_TRUE(runPython(QString::fromLatin1(kReadPrint) + R"(
assert keys['BmpDump']['values']['Current']['data'] == '{C825D69B-052E-4B93-B4CA-EF08B8E66980}', keys
)"));
    print.LoadSettings();
    EXPECT_TRUE(print.GetBmpDumpPlugin().valid);
    EXPECT_EQ(print.GetBmpDumpPlugin().classId, plugin);
    // The name is empty after a load because the stored text carries only the class id.
    EXPECT_TRUE(print.GetBmpDumpPlugin().name.IsEmpty());
    // An empty plugin info clears the choice: the save must remove the Current value, not write an
    // empty one. The script still expects the BmpDump key itself to exist.
    print.SetBmpDumpPlugin(CPrinterPluginInfo());
    print.SaveSettings();
    EXPECT_TRUE(runPython(QString::fromLatin1(kReadPrint) + R"(
assert 'Current' not in keys['BmpDump'].get('values', {}), keys
)"));
}

// ToScript decides which field the folder and profile calls reach. A null folder means the output
// has none, so its getter must give an empty string. A null profile only means there is no CPrint
// field to compare.
TEST_F(PrintSettingsTest, EachOutputHasItsFolderAndProfile)
{
    CPrint &print = CPrint::GetInstance();
    print.LoadSettings();
    // The profile for printer output is kept in the printer choice and not in a CPrint field, so a
    // printer is set first.
    print.SetPrinter(PrinterChoice(CString("Photo")));
    const struct {
        int type;
        CString CPrint::*folder;
        CString CPrint::*profile;
    } cases[] = {{kOutputPrinter, &CPrint::FilenamePathPrinter, nullptr},
                 {kOutputPrintJobFile, &CPrint::FilenamePathBZX, &CPrint::IcmProfileBZX},
                 {kOutputBitmaps, &CPrint::FilenamePathBitmap, &CPrint::IcmProfileBitmap},
                 {kOutputUpload, nullptr, nullptr},
                 {kOutputPdf, &CPrint::FilenamePathPDF, &CPrint::IcmProfilePDF},
                 {9, nullptr, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        print.ToScript = c.type;
        // The type is part of both texts, such as "/out/2" and "p2.icc", so a value that lands in
        // another output's field can be told apart.
        const CString folder = CString("/out/") + CString(QString::number(c.type));
        const CString profile = CString("p") + CString(QString::number(c.type)) + ".icc";
        print.SetOutputFolder(folder);
        print.SetColorProfile(profile);
        EXPECT_EQ(print.GetOutputFolder(), c.folder ? folder : CString());
        if (c.folder) {
            EXPECT_EQ(print.*c.folder, folder);
        }
        // Type 9 lies outside the known outputs, so setting a profile for it must leave the getter
        // empty.
        const bool hasProfile = c.type >= kOutputPrinter && c.type <= kOutputPdf;
        EXPECT_EQ(print.GetColorProfile(), hasProfile ? profile : CString());
        if (c.profile) {
            EXPECT_EQ(print.*c.profile, profile);
        }
    }
    // Checked after the loop, so it also shows that the later outputs did not overwrite the
    // printer's profile.
    EXPECT_EQ(print.GetPrinter().GetProfileName(), "p0.icc") << "the printer's own profile name too";
}

TEST_F(PrintSettingsTest, TheRendererAsksThePrintSettingsOnceRegistered)
{
    CPrint &print = CPrint::GetInstance();
    print.LoadSettings();
    // The registered settings are global to the program, so the previous pointer is kept and put
    // back at the end.
    PrintSettingsAccess *before = GetPrintSettings();
    RegisterPrintSettings(&print);
    ASSERT_EQ(GetPrintSettings(), &print);
    // With PDF output selected, the renderer's profile call reads IcmProfilePDF, and SetIcmProfile
    // through the interface writes to that same field.
    print.ToScript = kOutputPdf;
    print.IcmProfilePDF = "Press.icc";
    EXPECT_EQ(GetPrintIcmProfile(), "Press.icc");
    GetPrintSettings()->SetIcmProfile("Proof.icc");
    EXPECT_EQ(print.IcmProfilePDF, "Proof.icc");
    EXPECT_EQ(GetPrintSettings()->GetOutputType(), kOutputPdf);

    PrinterChoice photo(CString("Photo"));
    // An assert, because the device mode is dereferenced a few lines below.
    ASSERT_EQ(photo.UpdateDevMode(nullptr, false), IDOK);
    print.SetPrinter(photo);
    EXPECT_EQ(GetPrintSettings()->GetPrinterName(), "Photo");
    EXPECT_EQ(GetPrintSettings()->GetPrinterSettings(), photo.GetDevMode()->Store());
    CPrinterPluginInfo plugin;
    plugin.valid = true;
    plugin.name = "Lab upload";
    plugin.progId = "Lab.Upload.1";
    print.SetBmpDumpPlugin(plugin);
    // Index 0 gives the plugin's name and index 1 its program id.
    EXPECT_EQ(GetPrintSettings()->GetUploadName(0), "Lab upload");
    EXPECT_EQ(GetPrintSettings()->GetUploadName(1), "Lab.Upload.1");
    RegisterPrintSettings(before);
    // Nothing was saved in this test, so loading again puts the stored values over those set here.
    print.LoadSettings();
}

// The LUT list of bitmap-file output is kept as the value "Print" of the section "LUTs", beside the
// sharpening values, and read back in its order.
TEST_F(PrintSettingsTest, TheLutListIsKeptUnderItsOwnName)
{
    CPrint &print = CPrint::GetInstance();
    print.LoadSettings();
    print.LUTs.RemoveAll();
    // lutB is added before lutA on purpose: a list sorted by id would come back in the other order
    // and fail.
    for (const char16_t *id : {u"lutB", u"lutA"}) {
        LUTEntry entry;
        entry.Id = id;
        entry.Name = CString(u"Gloss ") + id;
        print.LUTs.Add(entry);
    }
    print.LUT = u"lutA";
    print.SaveSettings();
    EXPECT_TRUE(runPython(QString::fromLatin1(kReadPrint) + R"(
luts = app['LUTs']['values']
assert set(luts) == {'Print'}, luts
assert values['LUT'] == 'lutA', values
)"));
    // Emptied before the load, so the two entries found afterwards can only come from the settings
    // file.
    print.LUTs.RemoveAll();
    print.LoadSettings();
    ASSERT_EQ(print.LUTs.GetCount(), 2u);
    EXPECT_EQ(print.LUTs.GetAt(0).Id, "lutB");
    EXPECT_EQ(print.LUTs.Find(print.LUT).Name, "Gloss lutA") << "the setting names one of them";
    // Saves an empty list so that these two tables remain neither in the shared object nor in the
    // stored settings.
    print.LUTs.RemoveAll();
    print.SaveSettings();
}
