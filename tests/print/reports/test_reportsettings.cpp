// The report settings loaded from and saved to the profile, the stored values read back with
// Python's json from the settings file.
#include "print/reports/reportsettings.h"

#include "platform/settings/profile.h"
#include "tests/print/printtesting.h"

namespace {

// The values of the "Report" section as Python reads them: one "name=type:data" a line, sorted.
constexpr char kReportValues[] = R"(
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
values = app.get('Report', {}).get('values', {})
for name in sorted(values):
    print('%s=%s:%s' % (name, values[name]['type'], values[name]['data']))
)";

// The settings are one process-wide object that GetReportSettings hands out by reference. The
// fixture therefore puts a fresh CReportSettings in its place on both sides of a test, so that
// nothing set in memory reaches the next one.
class ReportSettingsTest : public PrintTest {
protected:
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so the reset happens inside the
        // environment it provides.
        PrintTest::SetUp();
        GetReportSettings() = CReportSettings();
    }
    void TearDown() override
    {
        GetReportSettings() = CReportSettings();
        PrintTest::TearDown();
    }

    // Covers the values directly in the section; the printer's record lies in a subkey and does
    // not appear. Print ends its last line with a newline, and SkipEmptyParts drops the empty
    // piece after it, so an empty section gives an empty list.
    QStringList storedValues() const
    {
        QByteArray out;
        EXPECT_TRUE(runPython(QString::fromLatin1(kReportValues), &out));
        return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

} // namespace

TEST_F(ReportSettingsTest, AnEmptyProfileGivesEmptyTextsAndOnlyTheCheckedDeliveredPageBreak)
{
    LoadReportSettings();
    const CReportSettings &settings = GetReportSettings();
    EXPECT_EQ(settings.printer.GetName(), CString());
    EXPECT_FALSE(settings.printer.GetDevMode());
    // Texts and folder fields get an entry for every kind, even an empty one, whereas the page
    // break map below holds only what was stored or has a default.
    for (int kind = 0; kind < kReportKindCount; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(settings.extraTexts.count(kind), 1u);
        EXPECT_EQ(settings.GetExtraText(kind), CString());
        EXPECT_EQ(settings.folderFields.count(kind), 1u);
        EXPECT_EQ(settings.GetFolderField(kind), CString());
    }
    // The whole map is compared, so an entry with false for some other kind would fail here too.
    EXPECT_EQ(settings.pageBreaks, (std::map<int, bool>{{kReportCheckedDelivered, true}}));

    // Saving that writes the printer and the one page break, and no empty text.
    SaveReportSettings();
    EXPECT_EQ(storedValues(), QStringList{QStringLiteral("CheckedDeliveredPageBreak=REG_DWORD:1")});
}

TEST_F(ReportSettingsTest, StoredValuesLoadByTheirKindsNames)
{
    // Of the numbers tried only 1 loads as true; 0, 2 and -5 all load as false. The stored 0 for
    // the checked-delivered report also has to win over its default of true.
    const struct {
        const char16_t *key;
        int value;
        int kind;
        bool pageBreak;
    } cases[] = {
        {u"CheckedDeliveredPageBreak", 0, kReportCheckedDelivered, false},
        {u"CommentsPageBreak", 2, kReportComments, false},
        {u"FolderOrdersPageBreak", 1, kReportFolderOrders, true},
        {u"UnphotographedPageBreak", -5, kReportUnphotographed, false},
    };
    for (const auto &c : cases)
        WriteProfileInt(u"Report", c.key, c.value);
    WriteProfileString(u"Report", u"CommentsExtra", u"Line one\tLine two");
    WriteProfileString(u"Report", u"UnphotographedFolderField", u"Teacher");
    LoadReportSettings();
    const CReportSettings &settings = GetReportSettings();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // The entry is checked first, because a false from GetPageBreak alone would not show that
        // the value was loaded.
        ASSERT_EQ(settings.pageBreaks.count(c.kind), 1u);
        EXPECT_EQ(settings.GetPageBreak(c.kind), c.pageBreak);
    }
    EXPECT_EQ(settings.pageBreaks.size(), 4u) << "kinds without a stored value have none";
    EXPECT_EQ(settings.GetExtraText(kReportComments), "Line one\tLine two");
    EXPECT_EQ(settings.GetFolderField(kReportUnphotographed), "Teacher");
    EXPECT_EQ(settings.GetFolderField(kReportComments), CString());
}

TEST_F(ReportSettingsTest, SavingWritesTextsAndPageBreaksAndRemovesEmptyTexts)
{
    // These two are stored beforehand so that the save has something to remove: an emptied text
    // must delete its value, not leave the old one or write an empty string.
    WriteProfileString(u"Report", u"CommentsExtra", u"old text");
    WriteProfileString(u"Report", u"GroupCountFolderField", u"Room");
    CReportSettings &settings = GetReportSettings();
    settings.extraTexts[kReportComments] = CString();
    settings.folderFields[kReportGroupCount] = CString();
    settings.extraTexts[kReportFolderOrders] = CString("A\tB");
    settings.folderFields[kReportUnphotographed] = CString("Teacher");
    settings.pageBreaks[kReportFolderOrders] = true;
    // False is a choice of its own and is stored as 0. Were it dropped like an empty text, the
    // next load would bring back the default of true.
    settings.pageBreaks[kReportCheckedDelivered] = false;
    SaveReportSettings();
    EXPECT_EQ(storedValues(), (QStringList{QStringLiteral("CheckedDeliveredPageBreak=REG_DWORD:0"),
                                           QStringLiteral("FolderOrdersExtra=REG_SZ:A\tB"),
                                           QStringLiteral("FolderOrdersPageBreak=REG_DWORD:1"),
                                           QStringLiteral("UnphotographedFolderField=REG_SZ:Teacher")}));

    // Clearing the object first makes sure that what is read below came from the profile and not
    // from memory.
    GetReportSettings() = CReportSettings();
    LoadReportSettings();
    EXPECT_EQ(GetReportSettings().GetExtraText(kReportComments), CString());
    EXPECT_EQ(GetReportSettings().GetExtraText(kReportFolderOrders), "A\tB");
    EXPECT_FALSE(GetReportSettings().GetPageBreak(kReportCheckedDelivered));
    EXPECT_EQ(GetReportSettings().pageBreaks.size(), 2u);
}

// The printer's record, with the driver's own part, comes back byte for byte; a damaged one reads as
// none.
TEST_F(ReportSettingsTest, ThePrinterRecordRoundTrips)
{
    CReportSettings &settings = GetReportSettings();
    settings.printer = PrinterChoice(CString("Photo"));
    // With false as second argument the record is filled without a dialog, so the test needs no
    // prompter.
    ASSERT_EQ(settings.printer.UpdateDevMode(nullptr, false), IDOK);
    // The length is given because the data holds a zero byte, at which a plain C string would end:
    // 3 bytes and the 14 of the text make 17. The literal is split after \xff since the "d" that
    // follows is itself a hex digit and would be read into the escape.
    settings.printer.GetDevMode()->driverExtra = QByteArray("\x01\x00\xff" "driver-private", 17);
    const QByteArray stored = settings.printer.GetDevMode()->Store();
    SaveReportSettings();
    QByteArray out;
    ASSERT_TRUE(runPython(QStringLiteral(R"(
import json, sys, base64
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
printer = app['Report']['keys']['Printer']['values']
assert printer['Name'] == {'type': 'REG_SZ', 'data': 'Photo'}, printer
print(base64.b64decode(printer['DevMode']['data']).hex())
)"),
                          &out));
    // Python decodes the stored base64 and prints hex, so the two sides compare as plain text
    // whatever bytes the record holds.
    EXPECT_EQ(out.trimmed(), stored.toHex());

    GetReportSettings() = CReportSettings();
    LoadReportSettings();
    ASSERT_TRUE(GetReportSettings().printer.GetDevMode());
    EXPECT_EQ(GetReportSettings().printer.GetDevMode()->Store(), stored);

    QByteArray damaged = stored;
    // One flipped bit in the last byte keeps the length the same, so the damage shows only in the
    // content.
    damaged[damaged.size() - 1] = char(damaged[damaged.size() - 1] ^ 1);
    WriteProfileBinary(u"Report\\Printer", u"DevMode", reinterpret_cast<const BYTE *>(damaged.constData()),
                       UINT(damaged.size()));
    // The settings still hold the good record from the load before. The null below therefore also
    // shows that a load replaces an earlier record when the stored one cannot be read, while the
    // name beside it still loads.
    LoadReportSettings();
    EXPECT_EQ(GetReportSettings().printer.GetName(), "Photo");
    EXPECT_FALSE(GetReportSettings().printer.GetDevMode());
}
