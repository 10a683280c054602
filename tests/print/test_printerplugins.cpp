/*
 * Checks print plug-ins by loading a real one from the folder TEST_PLUGIN_DIR. The fixture sets
 * that folder for the whole process before each test and clears it afterwards, so a test may point
 * it elsewhere. The tests look a class up by its identifier, make the plug-in, save and reread its
 * colour profile, and plant library paths in the settings that must have no effect. FieldSource
 * plays the program for the last test: the plug-in requests texts when it gets the source and
 * reads the values when it builds a path.
 */
#include "print/plugins/printerplugins.h"

#include "platform/settings/profile.h"
#include "print/print.h"
#include "print/plugins/printerplugininfo.h"
#include "tests/print/printtesting.h"

#include <QFile>

#include <map>
#include <vector>

namespace {

constexpr char kTestClass[] = "{5D0B7C1E-2A47-4C39-9E61-3F8A2B6C7D10}";

class PrinterPluginsTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        SetPrinterPluginFolderForTests(QStringLiteral(TEST_PLUGIN_DIR));
        ASSERT_TRUE(GuidFromString(kTestClass, testClass));
    }
    void TearDown() override
    {
        SetPrinterPluginFolderForTests(QString());
        PrintTest::TearDown();
    }
    CLSID testClass;
};

// The program's side of the field source: set fields and the values of the texts asked for.
class FieldSource : public ComObject<IBmpDumpInfoSource2> {
public:
    // An unset field gives an empty string with S_FALSE, which still counts as success in COM. The
    // caller gets a new string either way and frees it.
    HRESULT GetValue(LONG field, BSTR *value) override
    {
        const auto found = fields.find(field);
        *value = SysAllocString(found != fields.end() ? found->second.c_str() : u"");
        return found != fields.end() ? S_OK : S_FALSE;
    }
    // Only records the request. GetText answers from texts whether or not the text was asked for.
    HRESULT RequestText(BSTR text) override
    {
        requested.emplace_back(text);
        return S_OK;
    }
    HRESULT GetText(BSTR text, BSTR *value) override
    {
        // The key is built from text as a null-terminated string, so text must not be null.
        const auto found = texts.find(text);
        *value = SysAllocString(found != texts.end() ? found->second.c_str() : u"");
        return found != texts.end() ? S_OK : S_FALSE;
    }
    std::map<LONG, std::u16string> fields;
    std::map<std::u16string, std::u16string> texts;
    std::vector<std::u16string> requested;
};

} // namespace

TEST_F(PrinterPluginsTest, AnInstalledPluginIsFoundMadeAndKeepsItsSettings)
{
    const CPrinterPluginInfo info = CPrinterPluginInfo::FromClassId(testClass);
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.name, "Test Upload");
    EXPECT_EQ(info.progId, "Tessalin.TestUpload.1");
    const ComPtr<IPrinterPlugin> plugin = CreatePrinterPlugin(testClass);
    ASSERT_TRUE(plugin);
    PluginOutputFormat format;
    EXPECT_EQ(plugin->GetOutputFormat(&format), S_OK);
    EXPECT_EQ(format.dpi, 300);
    EXPECT_TRUE(QueryPrinterPluginSetup(plugin.get()));

    EXPECT_EQ(info.GetColorProfile(), CString()) << "no settings yet";
    info.SetColorProfile("Upload sRGB.icc");
    EXPECT_EQ(info.GetColorProfile(), "Upload sRGB.icc") << "a new object loads what the last one saved";
    // Parses the saved file outside the program's own settings code. Comparing the whole
    // dictionary makes an extra value under the class fail too.
    EXPECT_TRUE(runPython(QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
bag = app['Print']['keys']['BmpDump']['keys']['%1']['values']
assert bag == {'ColorProfile': {'type': 'REG_SZ', 'data': 'Upload sRGB.icc'}}, bag
)")
                              .arg(kTestClass)));

    // The print settings read the chosen plug-in's profile from it.
    CPrint &print = CPrint::GetInstance();
    print.LoadSettings();
    print.SetBmpDumpPlugin(info);
    print.ToScript = kOutputUpload;
    EXPECT_EQ(print.GetColorProfile(), "Upload sRGB.icc");
    // Writing goes to the plug-in's settings as well: info sees the new name without being made
    // again.
    print.SetColorProfile("Other.icc");
    EXPECT_EQ(info.GetColorProfile(), "Other.icc");
}

TEST_F(PrinterPluginsTest, AClassNoLibraryOffersGivesAValidRecordWithoutTexts)
{
    GUID other;
    ASSERT_TRUE(GuidFromString("{11111111-2222-3333-4444-555555555555}", other));
    const CPrinterPluginInfo info = CPrinterPluginInfo::FromClassId(other);
    // A valid record means only that a class identifier is given, not that the plug-in can be
    // made, so callers must still check CreatePrinterPlugin for null.
    EXPECT_TRUE(info.valid);
    EXPECT_TRUE(info.name.IsEmpty());
    EXPECT_TRUE(info.progId.IsEmpty());
    EXPECT_FALSE(CreatePrinterPlugin(other));
    EXPECT_EQ(info.GetColorProfile(), CString());
}

TEST_F(PrinterPluginsTest, ALibraryNamedInTheSettingsIsNeverLoaded)
{
    const QString marker = m_dir.filePath("loaded");
    // The marker file is the evidence: if it exists at the end, the planted library has run.
    qputenv("TESSALIN_MARKER_FILE", marker.toUtf8());
    const CString library = QStringLiteral(TEST_MARKER_LIBRARY);
    // Everywhere a path might be taken from: the choice itself, a class table in the user's file.
    WriteProfileString(u"Print\\BmpDump", u"Current", library.GetString());
    WriteProfileString(u"Print\\BmpDump", u"Library", library.GetString());
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER,
                        CString(QString("Software\\Classes\\CLSID\\%1\\InprocServer32").arg(kTestClass)).GetString(), 0,
                        nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // The size is in bytes and includes the terminator: a path of 10 characters gives (10 + 1) * 2
    // = 22.
    RegSetValueExW(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE *>(library.GetString()),
                   DWORD(library.GetLength() + 1) * 2);
    RegCloseKey(key);
    // Without the test plug-in's folder, only the planted paths could still supply the class.
    SetPrinterPluginFolderForTests(m_dir.path());
    CPrint &print = CPrint::GetInstance();
    print.LoadSettings();
    GUID id;
    ASSERT_TRUE(GuidFromString(kTestClass, id));
    EXPECT_FALSE(CreatePrinterPlugin(id)) << "not installed in the folder searched";
    print.SetBmpDumpPlugin(CPrinterPluginInfo::FromClassId(id));
    EXPECT_FALSE(QFile::exists(marker));
    qunsetenv("TESSALIN_MARKER_FILE");
}

TEST_F(PrinterPluginsTest, APluginReadsTheJobsFieldsThroughTheKitsSource)
{
    const ComPtr<IPrinterPlugin> plugin = CreatePrinterPlugin(testClass);
    ASSERT_TRUE(plugin);
    ComPtr<IPrinterPluginInfo> info;
    ASSERT_EQ(plugin.query(info), S_OK);
    const ComPtr<FieldSource> source(new FieldSource);
    ASSERT_EQ(info->SetInfoSource(source.get()), S_OK);
    EXPECT_EQ(source->requested, std::vector<std::u16string>{u"@Class"}) << "the plug-in asks for its own text";

    // Set after SetInfoSource on purpose: the plug-in must read values when it builds the path,
    // not when it receives the source.
    source->fields = {{kBmpDumpJobKey, u"job-1"}, {kBmpDumpJobName, u"Springfield"}};
    source->texts = {{u"@Class", u"4B"}};
    BSTR path = nullptr;
    ASSERT_EQ(plugin->GetFilePath(nullptr, nullptr, nullptr, 6, 4, 1, &path), S_OK);
    EXPECT_EQ(BstrToQString(path), QStringLiteral("/tmp/Springfield-4B.jpg"));
    SysFreeString(path);

    // Unset fields and texts read as empty.
    source->fields.clear();
    source->texts.clear();
    ASSERT_EQ(plugin->GetFilePath(nullptr, nullptr, nullptr, 6, 4, 1, &path), S_OK);
    // Only the fixed parts of the name remain, the dash and the extension.
    EXPECT_EQ(BstrToQString(path), QStringLiteral("/tmp/-.jpg"));
    SysFreeString(path);
}
