/*
 * Checks how a PrinterChoice keeps a printer's name, its device settings record and its colour
 * profile, and where it gets the last two when it has none. The tests save to or load from one
 * settings section and compare the result with the fake printers of the fixture's backend. A
 * record can come from three places: the stored settings, a call of UpdateDevMode, or the opening
 * of a page context, which fetches the printer's defaults. The profile is either the chosen one or
 * the printer's own.
 */
#include "print/printerchoice.h"

#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "print/pagecontexts/pgcontext.h"
#include "tests/print/printtesting.h"

#include <QDir>
#include <QFile>

namespace {

// The backslash makes two nested keys, so the scripts below look under 'Print' and then 'Printer'.
constexpr char16_t kSection[] = u"Print\\Printer";

} // namespace

using PrinterChoiceTest = PrintTest;

TEST_F(PrinterChoiceTest, SavedAsTheSettingsFileHoldsIt)
{
    PrinterChoice choice(CString("Photo"));
    // A new choice has only its name; this call fetches the record, without which there would be
    // no DevMode value to save.
    ASSERT_EQ(choice.UpdateDevMode(nullptr, false), IDOK);
    choice.SetProfileName("Photo Gloss.icc");
    choice.Save(kSection, CString());
    const QByteArray stored = choice.GetDevMode()->Store().toBase64();
    // The file is read by a separate script and not through Load, so an error that Save and Load
    // share would still be found.
    EXPECT_TRUE(runPython(QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
values = app['Print']['keys']['Printer']['values']
assert values['Name'] == {'type': 'REG_SZ', 'data': 'Photo'}, values
assert values['DevMode'] == {'type': 'REG_BINARY', 'data': '%1'}, values
assert values['ICMProfile'] == {'type': 'REG_SZ', 'data': 'Photo Gloss.icc'}, values
)")
                              .arg(QString::fromLatin1(stored))));

    PrinterChoice read;
    read.Load(kSection, CString());
    EXPECT_EQ(read.GetName(), "Photo");
    ASSERT_TRUE(read.GetDevMode());
    EXPECT_EQ(*read.GetDevMode(), *choice.GetDevMode());
    EXPECT_EQ(read.GetProfileName(), "Photo Gloss.icc");

    // An empty profile is no value at all, whatever case the value was written in.
    WriteProfileString(kSection, u"IcmProfile", u"old.icc");
    choice.ClearProfileName();
    choice.Save(kSection, CString());
    EXPECT_TRUE(runPython(QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
values = app['Print']['keys']['Printer']['values']
assert not [name for name in values if name.lower() == 'icmprofile'], values
assert set(values) == {'Name', 'DevMode'}, values
)")));
}

TEST_F(PrinterChoiceTest, AMissingOrDamagedRecordIsFetchedAtTheFirstPage)
{
    const QByteArray whole = FakePaperSettings(k4x6, DMORIENT_LANDSCAPE).Store();
    QByteArray flipped = whole;
    // One bit changes and the length stays, so a check of the size alone would let this record
    // through.
    flipped[12] = char(flipped[12] ^ 0x02);
    const struct {
        const char *what;
        std::optional<QByteArray> value;
    } cases[] = {{"no value", std::nullopt},
                 {"empty", QByteArray()},
                 {"cut", whole.left(whole.size() - 1)},
                 {"longer", whole + "x"},
                 {"a bit changed", flipped}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WriteProfileString(kSection, u"Name", u"Photo");
        // Writing null removes the value that the previous case left; "no value" depends on it.
        WriteProfileString(kSection, u"DevMode", nullptr);
        if (c.value)
            WriteProfileBinary(kSection, u"DevMode", reinterpret_cast<const BYTE *>(c.value->constData()),
                               UINT(c.value->size()));
        PgContextSettings settings;
        settings.printer.Load(kSection, CString());
        // Load drops a bad record without asking the printer. The defaults arrive later, when the
        // context is opened.
        EXPECT_FALSE(settings.printer.GetDevMode());
        CDefaultPgContext context(settings);
        ASSERT_TRUE(context.Open());
        ASSERT_TRUE(context.GetPrinter().GetDevMode());
        EXPECT_EQ(*context.GetPrinter().GetDevMode(), photo().defaults);
    }
}

TEST_F(PrinterChoiceTest, UpdateDevModeStartsFromTheRecordItHas)
{
    DEVMODE current = FakePaperSettings(k6x4, DMORIENT_LANDSCAPE);
    current.dmCopies = 2;
    // Multiplying by ten shows in one number where the dialog started and whether its edit was
    // kept: 2 from the record becomes 20, 1 from the defaults becomes 10, and a cancelled dialog
    // leaves 2, or no record at all.
    photo().dialogEdit = [](DEVMODE &settings) { settings.dmCopies = SHORT(settings.dmCopies * 10); };
    const struct {
        const char *what;
        bool withDialog;
        bool hasRecord;
        int dialogAnswer;
        int answer;
        SHORT copies; // of the record afterwards; 0: none
        int dialogs;
    } cases[] = {
        {"dialog over the record", true, true, IDOK, IDOK, 20, 1},
        {"dialog over the defaults", true, false, IDOK, IDOK, 10, 1},
        {"the record kept", false, true, IDOK, IDOK, 2, 0},
        {"the defaults", false, false, IDOK, IDOK, 1, 0},
        {"dialog cancelled", true, true, IDCANCEL, IDCANCEL, 2, 1},
        {"dialog cancelled without a record", true, false, IDCANCEL, IDCANCEL, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        photo().dialogAnswer = c.dialogAnswer;
        // The backend serves all the cases, so its count of dialogs starts again for each one.
        backend.dialogs = 0;
        PrinterChoice choice(CString("Photo"));
        if (c.hasRecord) {
            WriteProfileString(kSection, u"Name", u"Photo");
            WriteProfileBinary(kSection, u"DevMode", reinterpret_cast<const BYTE *>(current.Store().constData()),
                               UINT(current.Store().size()));
            choice.Load(kSection, CString());
        }
        EXPECT_EQ(choice.UpdateDevMode(nullptr, c.withDialog), c.answer);
        EXPECT_EQ(backend.dialogs, c.dialogs);
        EXPECT_EQ(choice.GetDevMode() ? choice.GetDevMode()->dmCopies : 0, c.copies);
    }
}

TEST_F(PrinterChoiceTest, APrinterThatCannotBeOpenedKeepsTheRecord)
{
    photo().opens = false;
    PrinterChoice choice(CString("Photo"));
    // The dialog is asked for, but the printer does not open: the answer is the same as for a
    // cancelled dialog, yet none is shown.
    EXPECT_EQ(choice.UpdateDevMode(nullptr, true), IDCANCEL);
    EXPECT_FALSE(choice.GetDevMode());
    const DEVMODE current = FakePaperSettings(k6x4, DMORIENT_LANDSCAPE);
    WriteProfileString(kSection, u"Name", u"Photo");
    WriteProfileBinary(kSection, u"DevMode", reinterpret_cast<const BYTE *>(current.Store().constData()),
                       UINT(current.Store().size()));
    choice.Load(kSection, CString());
    // Even with a record at hand and no dialog wanted, the answer is IDCANCEL; with a printer that
    // opens, the same call answers IDOK.
    EXPECT_EQ(choice.UpdateDevMode(nullptr, false), IDCANCEL);
    ASSERT_TRUE(choice.GetDevMode());
    EXPECT_EQ(*choice.GetDevMode(), current);
    EXPECT_EQ(backend.dialogs, 0);
}

TEST_F(PrinterChoiceTest, FileDriversAreMarkedInTheirDriverName)
{
    backend.printers["Roll"].driver = "Studio Roll Printer (Z) v2";
    const struct {
        const char *printer;
        // The answer follows from the driver's name and not the printer's, so an unknown or empty
        // printer name gives false.
        bool fileDriver;
    } cases[] = {{"Roll", true}, {"Photo", false}, {"Missing", false}, {"", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.printer);
        EXPECT_EQ(PrinterChoice(CString(c.printer)).IsFileDriver(), c.fileDriver);
    }
}

TEST_F(PrinterChoiceTest, TheProfileOfThePrinter)
{
    const QString colours = m_dir.filePath("colour");
    ASSERT_TRUE(QDir().mkpath(colours + "/printers"));
    // A printer's profile inside this folder is answered relative to it, as "printers/Photo
    // Gloss.icc"; one from elsewhere keeps its full path.
    WriteProfileString(u"Color Management", u"ColorDirectory", CString(colours).GetString());
    const struct {
        const char *what;
        const char *printer;
        QString printerProfile;
        const char *chosen;
        QString expected;
    } cases[] = {
        {"inside the colour folder", "Photo", colours + "/printers/Photo Gloss.icc", "", "printers/Photo Gloss.icc"},
        {"elsewhere", "Photo", "/usr/share/cups/profiles/gloss.icc", "", "/usr/share/cups/profiles/gloss.icc"},
        {"none", "Photo", "", "", ""},
        {"chosen", "Photo", colours + "/printers/Photo Gloss.icc", "mine.icc", "mine.icc"},
        {"no printer", "", colours + "/a.icc", "", ""},
        {"cannot be opened", "Missing", "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        photo().profile = c.printerProfile;
        PrinterChoice choice{CString(c.printer)};
        // An empty name counts as no choice, and the printer's own profile is then answered;
        // "mine.icc" takes precedence over it.
        choice.SetProfileName(c.chosen);
        EXPECT_EQ(choice.GetProfileName().qstring(), c.expected);
    }
}
