// The print setup dialog over the scripted printer backend: destinations, the printer list and its
// properties, the profile line, the enabling rules, the bitmap and index-line setups it opens and
// what OK writes.
#include "print/dialogs/printbitmapsetupdlg.h"
#include "print/dialogs/printsetupdlg.h"
#include "print/indexline.h"

#include "model/render/colormanagementsettings.h"
#include "platform/ui/dialogs/propertysheet.h"
#include "render/colour/printerprofilepage.h"
#include "tests/platform/ui/uitest.h"
#include "tests/print/printdlgtest.h"
#include "tests/print/printtesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <map>

using namespace printdlgtest;

namespace {

using Dlg = CPrintSetupDlg;

// Gives null for a control that is not a QAbstractButton, such as a combo box. The tests use the
// result unchecked, so pass only ids of push buttons, radio buttons and check boxes.
QAbstractButton *button(const ui::Dialog &d, UINT id)
{
    return qobject_cast<QAbstractButton *>(d.GetDlgItem(id));
}

// Works for any kind of control, unlike button(). The id must exist in the dialog, since the
// result of GetDlgItem is used without a null check.
bool enabled(const ui::Dialog &d, UINT id)
{
    return d.GetDlgItem(id)->isEnabled();
}

// The user picks a printer from the list.
void choosePrinter(Dlg &d, const QString &name)
{
    // setCurrentIndex() alone does not emit activated(), which Qt keeps for a choice made by the
    // user, so the signal is sent by hand afterwards. A name that is not in the list makes
    // findText() answer -1, which would clear the selection instead of failing here.
    QComboBox *list = Combo(d, Dlg::IDC_PRINTER_NAME);
    list->setCurrentIndex(list->findText(name));
    emit list->activated(list->currentIndex());
}

// Works the next modal dialog that opens with `act`.
template <class Dialog> void onNextModal(const std::function<void(Dialog &)> &act)
{
    // Call this before the click that opens the dialog: a modal dialog runs its own event loop
    // inside that click, and the zero timer fires there, when the new dialog is the active modal
    // widget. The action is copied into the timer's lambda because this function has returned by
    // then. Locals that the action captures by reference must live until the click returns.
    QTimer::singleShot(0, [act] {
        auto *dialog = dynamic_cast<Dialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        act(*dialog);
    });
}

// Gives each test default print settings, two printers besides "Photo" and colour management
// switched off. Tests that need colour management switch it on themselves, and TearDown puts the
// earlier state back.
class PrintSetupDlgTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        uitest::App();
        ResetPrintSettings();
        backend.printers["Archive"] = photo();
        backend.printers["proofer"] = photo();
        // The colour management settings are shared by the whole process, so the old value is
        // saved before it is overwritten; the other order would lose it.
        m_colorManagement = GetColorManagementSettings().Enabled;
        GetColorManagementSettings().Enabled = false;
    }
    void TearDown() override
    {
        GetColorManagementSettings().Enabled = m_colorManagement;
        PrintTest::TearDown();
    }

    // Answers message boxes in place of a user and records them in `boxes`. It belongs to the
    // fixture, so the list starts empty for each test but collects across the cases of a loop
    // inside one test.
    uitest::ScriptedPrompter prompter;

private:
    bool m_colorManagement = false;
};

} // namespace

// The choice stored in CPrint must turn up inside the list with its profile, while the other
// printers are listed as the backend names them.
TEST_F(PrintSetupDlgTest, ThePrintersAreListedSortedWithTheChosenOneSelected)
{
    PrinterChoice chosen(CString("Photo"));
    chosen.SetProfileName(CString("gloss.icc"));
    CPrint::GetInstance().SetPrinter(chosen);
    Dlg dialog;
    RunModal<Dlg>(dialog, [&](Dlg &d) {
        QComboBox *list = Combo(d, Dlg::IDC_PRINTER_NAME);
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->itemText(i);
        // Byte order and an order that ignores case agree on these three names, so the check holds
        // for either kind of sorting.
        EXPECT_EQ(names, (QStringList{"Archive", "Photo", "proofer"}));
        EXPECT_EQ(list->currentText(), "Photo");
        // ASSERT rather than EXPECT, because the next lines index the entries. The entries run
        // parallel to the list: index 0 is "Archive", index 1 is "Photo".
        ASSERT_EQ(d.PrinterEntries().size(), 3u);
        EXPECT_EQ(d.PrinterEntries()[1].GetProfileName(), "gloss.icc") << "the settings' choice";
        EXPECT_EQ(d.PrinterEntries()[0].GetName(), "Archive");
        // A printer that is merely listed carries no driver settings; the properties test below
        // shows an entry getting them.
        EXPECT_FALSE(d.PrinterEntries()[0].GetDevMode());
        EXPECT_TRUE(button(d, Dlg::IDC_PRINTER)->isChecked());
        // The callbacks in these tests close the dialog themselves, here with Cancel because only
        // the display matters.
        d.EndDialog(IDCANCEL);
    });
}

// The job-file destination can be shown but not chosen; OK keeps it.
TEST_F(PrintSetupDlgTest, TheJobFileDestinationIsShownDisabledAndKept)
{
    CPrint::GetInstance().ToScript = kOutputPrintJobFile;
    Dlg dialog;
    const int result = RunModal<Dlg>(dialog, [&](Dlg &d) {
        // The button is checked and disabled at once: the stored setting decides the check, while
        // the disabled state keeps the user from choosing this destination. OK must then write the
        // same destination back.
        EXPECT_TRUE(button(d, Dlg::IDC_JOB_FILE)->isChecked());
        EXPECT_FALSE(enabled(d, Dlg::IDC_JOB_FILE));
        Click(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(CPrint::GetInstance().ToScript, kOutputPrintJobFile);
}

// With the upload chosen no printer is selected; the printer destination without a printer keeps
// the output type and the plug-in.
TEST_F(PrintSetupDlgTest, ThePrinterDestinationWithoutAPrinterKeepsTheUpload)
{
    CPrint &print = CPrint::GetInstance();
    print.SetPrinter(PrinterChoice(CString("Photo")));
    CPrinterPluginInfo plugin;
    plugin.valid = true;
    plugin.name = CString("Lab upload");
    print.SetBmpDumpPlugin(plugin);
    print.ToScript = kOutputUpload;
    Dlg dialog;
    const int result = RunModal<Dlg>(dialog, [&](Dlg &d) {
        // -1 is Qt's index for no selection. The stored printer "Photo" is not preselected,
        // because the destination is the upload.
        EXPECT_EQ(Combo(d, Dlg::IDC_PRINTER_NAME)->currentIndex(), -1);
        // Switching to the printer destination enables the list but selects nothing in it, so
        // "Properties" has no printer to work on and stays disabled.
        Click(d, Dlg::IDC_PRINTER);
        EXPECT_TRUE(enabled(d, Dlg::IDC_PRINTER_NAME));
        EXPECT_FALSE(enabled(d, Dlg::IDC_PROPERTIES));
        Click(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // OK closes the dialog without complaint here, yet the output type remains the upload: the
    // clicked destination counts only together with a selected printer.
    EXPECT_EQ(print.ToScript, kOutputUpload);
    EXPECT_TRUE(print.GetBmpDumpPlugin().valid);
    EXPECT_EQ(print.GetBmpDumpPlugin().name, "Lab upload");
}

// Choosing a printer makes it the output and empties the plug-in choice.
TEST_F(PrintSetupDlgTest, ChoosingAPrinterSetsItAndDropsThePlugin)
{
    CPrint &print = CPrint::GetInstance();
    CPrinterPluginInfo plugin;
    plugin.valid = true;
    print.SetBmpDumpPlugin(plugin);
    print.ToScript = kOutputUpload;
    Dlg dialog;
    RunModal<Dlg>(dialog, [&](Dlg &d) {
        Click(d, Dlg::IDC_PRINTER);
        // Selecting a printer is the step that the previous test leaves out. It enables
        // "Properties" and makes OK write the printer destination and clear the plug-in's valid
        // flag.
        choosePrinter(d, "proofer");
        EXPECT_TRUE(enabled(d, Dlg::IDC_PROPERTIES));
        Click(d, IDOK);
    });
    EXPECT_EQ(print.ToScript, kOutputPrinter);
    EXPECT_EQ(print.GetPrinter().GetName(), "proofer");
    EXPECT_FALSE(print.GetBmpDumpPlugin().valid);
}

// The two to-file checks exclude each other; separate pages only without either.
TEST_F(PrintSetupDlgTest, ToFileChecksExcludeEachOther)
{
    CPrint::GetInstance().SetPrinter(PrinterChoice(CString("Photo")));
    Dlg dialog;
    RunModal<Dlg>(dialog, [&](Dlg &d) {
        // With neither check set, pages may be sent separately, and no file name prefix is needed.
        EXPECT_TRUE(enabled(d, Dlg::IDC_SEPARATE_PAGES));
        EXPECT_FALSE(enabled(d, Dlg::IDC_PREFIX));
        Click(d, Dlg::IDC_INDIVIDUAL_FILES);
        EXPECT_TRUE(enabled(d, Dlg::IDC_PREFIX)) << "file names for each page";
        EXPECT_FALSE(enabled(d, Dlg::IDC_SEPARATE_PAGES));
        // A click on one check clears the other. The prefix is disabled again, because it belongs
        // to the names of individual files and not to a job sent to one file.
        Click(d, Dlg::IDC_TO_FILE);
        EXPECT_TRUE(button(d, Dlg::IDC_TO_FILE)->isChecked());
        EXPECT_FALSE(button(d, Dlg::IDC_INDIVIDUAL_FILES)->isChecked());
        EXPECT_FALSE(enabled(d, Dlg::IDC_SEPARATE_PAGES));
        EXPECT_FALSE(enabled(d, Dlg::IDC_PREFIX));
        Click(d, Dlg::IDC_INDIVIDUAL_FILES);
        EXPECT_FALSE(button(d, Dlg::IDC_TO_FILE)->isChecked());
        Click(d, IDOK);
    });
    // The clicks were individual files, to file, individual files. The last one counts and is
    // stored as 2.
    EXPECT_EQ(CPrint::GetInstance().ToFile, 2);
}

// What each destination enables.
TEST_F(PrintSetupDlgTest, TheEnablingFollowsTheDestination)
{
    CPrint::GetInstance().SetPrinter(PrinterChoice(CString("Photo")));
    // Each row names controls that must be enabled and disabled after a click on the destination.
    // A control in neither list is simply not checked for that destination.
    const struct {
        UINT destination;
        std::vector<UINT> on, off;
    } cases[] = {
        {Dlg::IDC_PRINTER,
         {Dlg::IDC_PRINTER_NAME, Dlg::IDC_PROPERTIES, Dlg::IDC_DEFAULT_SIZE, Dlg::IDC_TO_FILE, Dlg::IDC_ALIGN,
          Dlg::IDC_MIRROR, Dlg::IDC_FILE_COPIES, Dlg::IDC_CUT_MARKS},
         {Dlg::IDC_BITMAP_SETUP, Dlg::IDC_PDF_DPI, Dlg::IDC_PREFIX, Dlg::IDC_CUSTOM_ONLY}},
        {Dlg::IDC_BITMAP,
         {Dlg::IDC_BITMAP_SETUP, Dlg::IDC_PREFIX, Dlg::IDC_EXTENSION, Dlg::IDC_FILE_COPIES, Dlg::IDC_MIRROR},
         {Dlg::IDC_PRINTER_NAME, Dlg::IDC_PROPERTIES, Dlg::IDC_PDF_DPI, Dlg::IDC_ALIGN, Dlg::IDC_TO_FILE,
          Dlg::IDC_SEPARATE_PAGES, Dlg::IDC_BEST_SIZE}},
        {Dlg::IDC_PDF,
         {Dlg::IDC_PDF_DPI, Dlg::IDC_PREFIX, Dlg::IDC_CUT_MARKS},
         {Dlg::IDC_BITMAP_SETUP, Dlg::IDC_ALIGN, Dlg::IDC_PRINTER_NAME}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.destination);
        // A fresh dialog for each destination, closed with Cancel, so no case starts from the
        // choice of the one before.
        Dlg dialog;
        RunModal<Dlg>(dialog, [&](Dlg &d) {
            Click(d, c.destination);
            for (UINT id : c.on)
                EXPECT_TRUE(enabled(d, id)) << id;
            for (UINT id : c.off)
                EXPECT_FALSE(enabled(d, id)) << id;
            d.EndDialog(IDCANCEL);
        });
    }
    Dlg dialog;
    RunModal<Dlg>(dialog, [&](Dlg &d) {
        // Best size and cut to size are alternatives. "Custom only" refines the best size, so it
        // is enabled with the first and disabled again with the second.
        Click(d, Dlg::IDC_BEST_SIZE);
        EXPECT_TRUE(enabled(d, Dlg::IDC_CUSTOM_ONLY));
        Click(d, Dlg::IDC_CUT_TO_SIZE);
        EXPECT_FALSE(enabled(d, Dlg::IDC_CUSTOM_ONLY));
        d.EndDialog(IDCANCEL);
    });
}

// The bitmap setup's format gives the extension after OK; its Cancel changes nothing.
TEST_F(PrintSetupDlgTest, TheBitmapFormatGivesTheExtension)
{
    CPrint &print = CPrint::GetInstance();
    print.ToScript = kOutputBitmaps;
    // Both cases pick format 75 in the inner dialog and differ only in how it is closed: OK gives
    // "png" and 75, Cancel leaves "jpg" and 10. The outer dialog is closed with OK both times.
    const struct {
        int answer;
        const char *extension;
        int format;
    } cases[] = {{IDOK, "png", 75}, {IDCANCEL, "jpg", 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.extension);
        // Restored for each case, because the OK of the first case has written 75 and "png" to the
        // shared settings.
        print.BitmapFormat = 10;
        print.FilenameExt = CString("jpg");
        Dlg dialog;
        RunModal<Dlg>(dialog, [&](Dlg &d) {
            // Armed before the click below, which returns only when the inner dialog has closed.
            // That is why the extension can be read straight after the click.
            onNextModal<CPrintBitmapSetupDlg>([&](CPrintBitmapSetupDlg &setup) {
                setup.Formats().SelectValue(MenuListInt(75));
                Click(setup, UINT(c.answer));
            });
            Click(d, Dlg::IDC_BITMAP_SETUP);
            EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_EXTENSION), c.extension);
            Click(d, IDOK);
        });
        EXPECT_EQ(print.FilenameExt, c.extension);
        EXPECT_EQ(print.BitmapFormat, c.format);
    }
    // The mapping on its own, without a dialog. Format 1 stands for a value the function does not
    // know, which gives an empty extension.
    for (const auto &[format, extension] : std::vector<std::pair<int, const char *>>{
             {3, "tif"}, {4, "tga"}, {6, "bmp"}, {10, "jpg"}, {75, "png"}, {1, ""}}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(BitmapFormatExtension(format), extension);
    }
}

// OK writes the controls: alignment by index + 1, the file choices, the names, PDF resolution.
TEST_F(PrintSetupDlgTest, OkWritesTheSettings)
{
    CPrint &print = CPrint::GetInstance();
    print.SetPrinter(PrinterChoice(CString("Photo")));
    // Both flags are on, yet the copies box must start unchecked, because rerendering suppresses
    // it. The click on the box further down therefore switches copies on, and the rerender flag
    // has to survive OK unchanged.
    print.ToFileRerender = true;
    print.ToFileCopies = true;
    Dlg dialog;
    const int result = RunModal<Dlg>(dialog, [&](Dlg &d) {
        EXPECT_FALSE(button(d, Dlg::IDC_FILE_COPIES)->isChecked()) << "no copies while rerendering";
        // The list index is one below the stored value: index 0 shows alignment 1, and index 8 is
        // written as 9.
        EXPECT_EQ(Combo(d, Dlg::IDC_ALIGN)->currentIndex(), 0);
        Combo(d, Dlg::IDC_ALIGN)->setCurrentIndex(8);
        // Best size comes before "custom only", which is enabled only while best size is chosen.
        Click(d, Dlg::IDC_BEST_SIZE);
        Click(d, Dlg::IDC_CUSTOM_ONLY);
        Click(d, Dlg::IDC_MIRROR);
        Click(d, Dlg::IDC_CUT_MARKS);
        Click(d, Dlg::IDC_CUTTER);
        Click(d, Dlg::IDC_FILE_COPIES);
        // PDF is clicked after the printer options because it disables some of them, such as the
        // alignment. What was set before is still written by OK: the alignment arrives as 9
        // although its control is disabled by then.
        Click(d, Dlg::IDC_PDF);
        Combo(d, Dlg::IDC_PDF_DPI)->setEditText("600");
        d.SetDlgItemText(Dlg::IDC_BACKPRINT, CString("@job"));
        d.SetDlgItemText(Dlg::IDC_PREFIX, CString("class-"));
        Click(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(print.Align, 9);
    EXPECT_EQ(print.ToScript, kOutputPdf);
    EXPECT_EQ(print.PickBestSize, 1);
    EXPECT_TRUE(print.UseCustomSizesOnly);
    EXPECT_TRUE(print.Mirror);
    // False after a single click, so the box started out checked.
    EXPECT_FALSE(print.CutMarksOn);
    EXPECT_TRUE(print.PrintCutter);
    EXPECT_TRUE(print.ToFileCopies);
    EXPECT_TRUE(print.ToFileRerender) << "not the dialog's";
    EXPECT_EQ(print.PDF_DPI, 600);
    EXPECT_EQ(print.BackprintText, "@job");
    EXPECT_EQ(print.FilenamePre, "class-");
    // Nothing above touches the name use list; this is the default that OK writes back.
    EXPECT_EQ(print.FilenameUse, 2);
}

// A PDF resolution that is not a number keeps the dialog open with the exchange's message.
TEST_F(PrintSetupDlgTest, APdfResolutionThatIsNoNumberIsRefused)
{
    CPrint::GetInstance().ToScript = kOutputPdf;
    Dlg dialog;
    bool open = false;
    RunModal<Dlg>(dialog, [&](Dlg &d) {
        // The resolution is an editable combo box, so text that is not in its list can reach the
        // check on OK.
        Combo(d, Dlg::IDC_PDF_DPI)->setEditText("high");
        Click(d, IDOK);
        // Taken right after the click: a refused OK returns with the dialog still showing, and the
        // test then has to close it with Cancel.
        open = d.isVisible();
        d.EndDialog(IDCANCEL);
    });
    EXPECT_TRUE(open);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Please enter an integer.");
    // The refused text must not reach the settings, so the default of 300 remains.
    EXPECT_EQ(CPrint::GetInstance().PDF_DPI, 300);
}

// With colour management on, a destination other than PDF needs a profile.
TEST_F(PrintSetupDlgTest, AnEmptyProfileIsRefusedWhileColourManagementIsOn)
{
    GetColorManagementSettings().Enabled = true;
    CPrint &print = CPrint::GetInstance();
    print.SetPrinter(PrinterChoice(CString("Photo")));
    print.IcmProfileBitmap = CString("bitmap.icc");
    // The printer has no profile and is refused. PDF has none either but is let through. The
    // bitmap destination has one of its own, "bitmap.icc", which the profile line shows as soon as
    // that destination is clicked.
    const struct {
        UINT destination;
        const char *profileShown;
        bool refused;
    } cases[] = {
        {Dlg::IDC_PRINTER, "", true},
        {Dlg::IDC_PDF, "", false},
        {Dlg::IDC_BITMAP, "bitmap.icc", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.destination);
        // The prompter is shared by the cases, so a box left from the refused printer case would
        // otherwise be counted in the next ones.
        prompter.boxes.clear();
        // An accepted OK writes its destination, so each case puts the printer destination back
        // before the dialog is made.
        print.ToScript = kOutputPrinter;
        Dlg dialog;
        bool open = false;
        RunModal<Dlg>(dialog, [&](Dlg &d) {
            Click(d, c.destination);
            EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_PROFILE), c.profileShown);
            EXPECT_TRUE(enabled(d, Dlg::IDC_PROFILE_BROWSE));
            Click(d, IDOK);
            open = d.isVisible();
            // Only a refused OK leaves the dialog open; in the other cases the click has already
            // ended it.
            if (open)
                d.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(open, c.refused);
        if (c.refused) {
            ASSERT_EQ(prompter.boxes.size(), 1u);
            EXPECT_EQ(prompter.boxes[0].text,
                      "Color management is currently enabled, which requires that a color profile be selected.");
            // MB_ICONMASK strips the button flags, so just the icon is compared.
            EXPECT_EQ(prompter.boxes[0].flags & MB_ICONMASK, MB_ICONWARNING);
            EXPECT_EQ(print.ToScript, kOutputPrinter);
        } else {
            EXPECT_TRUE(prompter.boxes.empty());
        }
    }
}

// With colour management off the profile line says so, and OK keeps the stored profiles.
TEST_F(PrintSetupDlgTest, ColourManagementOffShowsItAndKeepsTheProfiles)
{
    CPrint &print = CPrint::GetInstance();
    print.IcmProfileBZX = CString("job.icc");
    print.IcmProfileBitmap = CString("bitmap.icc");
    print.IcmProfilePDF = CString("pdf.icc");
    Dlg dialog;
    const int result = RunModal<Dlg>(dialog, [&](Dlg &d) {
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_PROFILE), "Color Management is not enabled");
        EXPECT_FALSE(enabled(d, Dlg::IDC_PROFILE));
        EXPECT_FALSE(enabled(d, Dlg::IDC_PROFILE_BROWSE));
        // The notice does not depend on the destination, so switching to bitmaps must not bring up
        // "bitmap.icc".
        Click(d, Dlg::IDC_BITMAP);
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_PROFILE), "Color Management is not enabled");
        Click(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // The notice stands in the control that otherwise shows a profile name. OK must not store that
    // text as a profile, for the current destination or for the others.
    EXPECT_EQ(print.IcmProfileBZX, "job.icc");
    EXPECT_EQ(print.IcmProfileBitmap, "bitmap.icc");
    EXPECT_EQ(print.IcmProfilePDF, "pdf.icc");
}

// "Properties": the driver's settings replace the entry's and its own profile is dropped; a
// cancelled driver dialog changes nothing.
TEST_F(PrintSetupDlgTest, PropertiesReplaceTheSettingsAndClearTheProfile)
{
    GetColorManagementSettings().Enabled = true;
    // The profile the driver itself reports, kept distinct from "chosen.icc" so the checks can
    // tell which of the two is shown.
    photo().profile = QStringLiteral("/usr/share/color/icc/photo.icc");
    PrinterChoice chosen(CString("Photo"));
    chosen.SetProfileName(CString("chosen.icc"));
    CPrint::GetInstance().SetPrinter(chosen);
    const struct {
        int answer;
        const char *profile;
        bool newSettings;
    } cases[] = {{IDOK, "/usr/share/color/icc/photo.icc", true}, {IDCANCEL, "chosen.icc", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        photo().dialogAnswer = c.answer;
        // The copy count of 3 marks settings that went through the driver's dialog. The edit is
        // installed for the cancelled case too, where it must be discarded.
        photo().dialogEdit = [](DEVMODE &settings) { settings.dmCopies = 3; };
        Dlg dialog;
        RunModal<Dlg>(dialog, [&](Dlg &d) {
            // Holds for the second case as well, because the first closes the setup dialog with
            // Cancel and so leaves the stored choice alone.
            EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_PROFILE), "chosen.icc");
            Click(d, Dlg::IDC_PROPERTIES);
            // Compares the last path part only: "/usr/share/color/icc/photo.icc" is reduced to
            // "photo.icc", while "chosen.icc" has no slash and stays whole.
            EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_PROFILE).qstring().endsWith(QString(c.profile).section('/', -1)), true);
            // Index 1 is "Photo" in the sorted list of the fixture's three printers.
            const PrinterChoice &entry = d.PrinterEntries()[1];
            // The null test comes first because an entry may have no driver settings yet, as after
            // the cancelled dialog.
            EXPECT_EQ(entry.GetDevMode() && entry.GetDevMode()->dmCopies == 3, c.newSettings);
            d.EndDialog(IDCANCEL);
        });
    }
}

// The profile sheet is given the destination; its choice becomes the destination's profile. With
// the printer destination and no printer it does not open.
TEST_F(PrintSetupDlgTest, TheProfileSheetServesTheDestination)
{
    GetColorManagementSettings().Enabled = true;
    CPrint &print = CPrint::GetInstance();
    print.IcmProfileBitmap = CString("old.icc");
    print.ToScript = kOutputBitmaps;
    // Filled in by the callback while the sheet is open and checked at the end; -1 shows that the
    // callback never got that far.
    int output = -1;
    CString given, caption;
    Dlg dialog;
    RunModal<Dlg>(dialog, [&](Dlg &d) {
        // Serves one sheet only. The later click on the same button, with the printer destination,
        // has no callback waiting because no sheet may open then.
        onNextModal<ui::PropertySheet>([&](ui::PropertySheet &sheet) {
            caption = CString(sheet.windowTitle());
            ASSERT_EQ(sheet.GetPageCount(), 1);
            auto *page = dynamic_cast<CColorManagementPrinterPpg *>(sheet.GetPage(0));
            ASSERT_TRUE(page);
            output = page->GetOutput();
            given = page->GetProfile();
            page->SelectEntry(CString("/srv/profiles/lab.icc"), true, true);
            sheet.PressButton(PSBTN_OK);
        });
        Click(d, Dlg::IDC_PROFILE_BROWSE);
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_PROFILE), "/srv/profiles/lab.icc");
        Click(d, Dlg::IDC_PRINTER);
        EXPECT_EQ(Combo(d, Dlg::IDC_PRINTER_NAME)->currentIndex(), -1);
        Click(d, Dlg::IDC_PROFILE_BROWSE);
        // The setup dialog is still the active modal widget right after the click, so nothing was
        // opened on top of it.
        EXPECT_EQ(QApplication::activeModalWidget(), &d) << "no printer, no sheet";
        // Back to the bitmap destination before OK. The profile chosen for it must have been kept
        // while the printer destination was shown.
        Click(d, Dlg::IDC_BITMAP);
        Click(d, IDOK);
    });
    EXPECT_EQ(caption, "Color Management");
    EXPECT_EQ(output, kOutputBitmaps);
    EXPECT_EQ(given, "old.icc");
    EXPECT_EQ(print.IcmProfileBitmap, "/srv/profiles/lab.icc");
}

// The cutter's "Setup" opens the cutter's own dialog.
TEST_F(PrintSetupDlgTest, TheCutterSetupOpensTheCuttersDialog)
{
    QString opened;
    Dlg dialog;
    RunModal<Dlg>(dialog, [&](Dlg &d) {
        // The base class is enough as the type here, since the window title identifies the dialog.
        onNextModal<ui::Dialog>([&](ui::Dialog &cutter) {
            opened = cutter.windowTitle();
            cutter.EndDialog(IDCANCEL);
        });
        Click(d, Dlg::IDC_CUTTER_SETUP);
        d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(opened, "ZKR Cutter Setup");
}

// "for # use:" offers four of the five ways; a stored fifth (the image's unique id) stays as it is.
TEST_F(PrintSetupDlgTest, TheNameUseListKeepsAValueItDoesNotOffer)
{
    CPrint &print = CPrint::GetInstance();
    print.ToScript = kOutputBitmaps;
    // A stored 4 has no row in the list: left alone it is written back as 4, and after choosing 1
    // it becomes 1. The stored 0 makes sure that a real value of zero is not taken for "no
    // selection".
    const struct {
        int stored;
        int chosen; // -1: left alone
        int written;
    } cases[] = {{4, -1, 4}, {2, 3, 3}, {0, -1, 0}, {4, 1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " " << c.chosen);
        print.FilenameUse = c.stored;
        Dlg dialog;
        RunModal<Dlg>(dialog, [&](Dlg &d) {
            auto *list = dynamic_cast<CMenuList *>(d.GetDlgItem(Dlg::IDC_NAME_USE));
            ASSERT_TRUE(list);
            // No selection is shown for 4, rather than a wrong row that OK would then store.
            EXPECT_EQ(list->HasSelection(), c.stored != 4);
            if (c.chosen >= 0)
                list->SelectValue(MenuListInt(c.chosen));
            Click(d, IDOK);
        });
        EXPECT_EQ(print.FilenameUse, c.written);
    }
}

// The index-line box shows the setting and OK alone writes it back.
TEST_F(PrintSetupDlgTest, TheIndexLineBoxShowsTheSettingAndOkTakesIt)
{
    CPrint &print = CPrint::GetInstance();
    // The callback toggles the box once in each case, so OK gives the opposite of `before` and
    // Cancel gives `before` again.
    const struct {
        bool before;
        int answer;
        bool after;
    } cases[] = {{false, IDOK, true}, {false, IDCANCEL, false}, {true, IDOK, false}, {true, IDCANCEL, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " " << c.answer);
        print.PrintIndexLine = c.before;
        Dlg dialog;
        RunModal<Dlg>(dialog, [&](Dlg &d) {
            EXPECT_EQ(button(d, Dlg::IDC_INDEX_LINE)->isChecked(), c.before);
            Click(d, Dlg::IDC_INDEX_LINE);
            Click(d, UINT(c.answer));
        });
        EXPECT_EQ(print.PrintIndexLine, c.after);
    }
}

// "Index line ..." opens the index-line dialog over the setup, whether the box is ticked or not; its
// OK takes its settings at once.
TEST_F(PrintSetupDlgTest, TheIndexLineButtonOpensItsDialog)
{
    // These settings outlive the test, so they are set to their defaults here and once more at the
    // end.
    GetIndexLineSettings() = IndexLineSettings();
    for (bool ticked : {false, true}) {
        SCOPED_TRACE(ticked);
        CPrint::GetInstance().PrintIndexLine = ticked;
        QWidget *parent = nullptr;
        Dlg dialog;
        RunModal<Dlg>(dialog, [&](Dlg &d) {
            EXPECT_TRUE(enabled(d, Dlg::IDC_INDEX_LINE_SETUP));
            onNextModal<CIndexLineSetupDlg>([&](CIndexLineSetupDlg &indexLine) {
                parent = indexLine.parentWidget();
                // The two passes write different texts, so the second cannot succeed on what the
                // first left behind.
                indexLine.SetDlgItemText(CIndexLineSetupDlg::IDC_TEXT, CString(ticked ? "@n" : "@t"));
                QTest::mouseClick(indexLine.GetDlgItem(IDOK), Qt::LeftButton);
            });
            Click(d, Dlg::IDC_INDEX_LINE_SETUP);
            // The setup dialog itself is cancelled, and the index-line text must still be stored:
            // the inner OK does not wait for the outer one.
            d.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(parent, &dialog);
        EXPECT_EQ(GetIndexLineSettings().Text, ticked ? "@n" : "@t");
    }
    GetIndexLineSettings() = IndexLineSettings();
}

// The two index-line controls have keys no other control of the dialog takes.
TEST_F(PrintSetupDlgTest, TheIndexLineKeysAreTheirsAlone)
{
    // Collects the control texts under their access key in lower case, since the keys do not
    // depend on case.
    std::map<QChar, QStringList> keys;
    for (const ui::ControlRow &row : Dlg::Template().controls) {
        const QString text = row.text.qstring();
        // Finds an ampersand followed by some other character, so `mark + 1` is within the text.
        // In "Prin&t index line" the mark is at 4 and the key is the "t" at 5.
        const int mark = text.indexOf(QRegularExpression("&[^&]"));
        if (mark >= 0)
            keys[text.at(mark + 1).toLower()] << text;
    }
    // Compares the whole list, so a second control with the same key fails the test. A key that
    // nobody uses fails too, because operator[] then gives an empty list.
    EXPECT_EQ(keys[QChar('t')], QStringList{"Prin&t index line"});
    EXPECT_EQ(keys[QChar('l')], QStringList{"Index &line ..."});
}
