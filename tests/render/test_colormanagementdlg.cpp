// The colour-management sheet over a real job file and a fixture colour directory: the sheet-wide
// apply, the two profile lists and their choices (keyboard, "Load..." with its refusals), the
// Bitmaps page's status line, and screenshots of the pages under Xvfb.
#include "render/colour/colormanagementdlg.h"

#include "app/mainframe.h"
#include "foundation/errors/myexception.h"
#include "model/render/colormanagementsettings.h"
#include "platform/graphics/dc.h"
#include "platform/settings/profile.h"
#include "platform/ui/strings.h"
#include "render/colour/colormanagementstrings.h"
#include "render/colour/colorspacepage.h"
#include "render/colour/icm.h"
#include "render/colour/printerprofilepage.h"
#include "render/colour/printsettingsaccess.h"
#include "render/renderstart.h"
#include "tests/filestore/gqvtest.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/render/icctesting.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives the modal colour-management sheet as a user would and checks what it leaves behind in the
// settings, the print settings, the job and the message boxes. The fixture fills a temporary
// colour directory and registers a fake print settings store before a sheet is built. A test then
// prepares `settings`, `print` and often a job, builds the sheet over them and hands its steps to
// run(), which queues them to execute inside the sheet's modal loop. Those objects outlive one
// sheet, so in the table-driven tests state carries from one round to the next unless the loop
// resets it.
constexpr uint32_t kMonitor = 0x6D6E7472, kScanner = 0x73636E72, kSpace = 0x73706163, kPrinter = 0x70727472;
// The RGB fixtures of the monitor, scanner and space classes appear in the Bitmaps page's list;
// the CMYK and Lab ones exist to show that they are left out there, yet can be listed for a
// printer.
constexpr uint32_t kRgb = 0x52474220, kCmyk = 0x434D594B, kLab = 0x4C616220;

// Runs the job file store's independent reader and writer, tests/filestore/jobfile.py.
QByteArray jobFileTool(const QStringList &args, const QByteArray &input = {})
{
    // Runs the script to its end and returns its standard output. A non-zero exit code is recorded
    // as a test failure but does not stop the caller, who then gets whatever was printed.
    QProcess python;
    python.start("/usr/bin/python3", QStringList{TEST_SOURCE_DIR "/../filestore/jobfile.py"} + args);
    python.write(input);
    // Closing the channel gives the script an end of file on its standard input; without it a
    // script that reads to the end would wait until the timeout.
    python.closeWriteChannel();
    python.waitForFinished(60000);
    // The error output is read only when the check fails, because the streamed message is
    // evaluated only then.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput();
}

// Stands in for the print settings the sheet reads and writes. Its fields are set directly by a
// test before the sheet is built, and `stored` is read afterwards to see how often a profile was
// really stored.
class FakePrint : public PrintSettingsAccess {
public:
    CString GetIcmProfile() override { return profile; }
    void SetIcmProfile(const CString &value) override
    {
        // Throws before either field changes, so after a refusal `profile` keeps its old value and
        // `stored` does not count the attempt.
        if (refuse)
            throw CMyException(E_FAIL, "E_FAIL", __FILE__, __LINE__);
        profile = value;
        ++stored;
    }
    int GetOutputType() override { return output; }
    CString GetPrinterName() override { return printerName; }
    QByteArray GetPrinterSettings() override { return settings; }
    // Index 0 has an empty name and any other index gives "Lab upload", the name the upload
    // heading is expected to show.
    CString GetUploadName(int which) override { return which == 0 ? CString() : CString("Lab upload"); }

    int output = kOutputBitmaps;
    CString profile;
    CString printerName;
    QByteArray settings;
    int stored = 0;
    bool refuse = false; // storing the profile raises
};

// Holds what the sheet works on. The document, its store, the scratch folder `dir` and the
// recording `prompter` are inherited; the colour directory, the print settings and the settings
// object are added here.
class ColorSheet : public gqvtest::StoreTest {
protected:
    ColorSheet()
    {
        EXPECT_TRUE(colour.isValid());
        // Points the colour code at the fixture directory. This has to happen before a sheet is
        // built, since the lists expected below hold the profiles written here.
        WriteProfileString(u"Color Management", u"ColorDirectory", CString(colour.path()));
        const struct {
            const char *file;
            uint32_t deviceClass, space;
            const char16_t *description;
        } profiles[] = {
            {"monitor.icc", kMonitor, kRgb, u"Fixture Monitor"},
            {"scanner.icc", kScanner, kRgb, u"Fixture Scanner"},
            {"space.icc", kSpace, kRgb, u"Fixture Space"},
            {"printer-rgb.icc", kPrinter, kRgb, u"Fixture RGB Printer"},
            {"printer-cmyk.icc", kPrinter, kCmyk, u"Fixture CMYK Printer"},
            {"lab.icc", kSpace, kLab, u"Fixture Lab"},
        };
        // File names and descriptions sort differently on purpose of the checks: printer-cmyk.icc
        // is described as "Fixture CMYK Printer" yet is listed after monitor.icc, "Fixture
        // Monitor".
        for (const auto &p : profiles)
            WriteFile(colour.filePath(p.file),
                      MakeClassedProfile(p.deviceClass, p.space, p.description, u"Copyright Fixture Studio"));
        // Registers the address of the member, not a copy. Tests may therefore assign a fresh
        // FakePrint to `print` and the registration still reaches it.
        RegisterPrintSettings(&print);
        RegisterColorManagementStrings();
    }
    // The destructor body runs before the members are destroyed, so the registered pointer is
    // withdrawn while `print` still exists.
    ~ColorSheet() override { RegisterPrintSettings(nullptr); }

    // A job at "cm.gqv" whose bitmap space is `kind` (the scanner profile for a stored profile); a
    // job without one is rebuilt without its stream and opened again.
    void openJob(int kind = kDocSpaceNotSet)
    {
        // Kinds other than kDocSpaceNotSet are set on the new cm.gqv directly. For kDocSpaceNotSet
        // the job is first made as made.gqv, because cm.gqv is then produced from it by the
        // script. A failed ASSERT in here returns from this helper only; the calling test goes on.
        ASSERT_TRUE(store().CreateJob(path(kind == kDocSpaceNotSet ? "made.gqv" : "cm.gqv"), 0, {}, false));
        if (kind == kDocSpaceProfile)
            ASSERT_TRUE(document->SetColorProfile(CString(colour.filePath("scanner.icc")), kDocBitmapSpaceKey));
        else if (kind != kDocSpaceNotSet)
            ASSERT_TRUE(document->SetColorSpaceKind(kind, kDocBitmapSpaceKey));
        if (kind != kDocSpaceNotSet)
            return;
        // The job must be saved and closed before the script reads it, as the script works on the
        // file and not on the open document.
        ASSERT_TRUE(store().SaveJob());
        ASSERT_TRUE(store().CloseJob());
        // The target path comes before the source path. A JSON null against a stream's path drops
        // that stream from the rebuilt file; WithoutASpaceTheStatusWarns passes an array there to
        // put other content in.
        jobFileTool({"rebuild", path("cm.gqv").qstring(), path("made.gqv").qstring()},
                    QJsonDocument(QJsonObject{{"@Images-Group/@ICM", QJsonValue()}}).toJson());
        ASSERT_TRUE(store().OpenJob(path("cm.gqv"), 0));
        // Checks the precondition the callers rely on: the job opened really reports no space, so
        // a space found later was put there by the sheet.
        ASSERT_EQ(document->GetColorProfile(kDocBitmapSpaceKey), kDocSpaceNotSet);
    }

    // Runs the sheet; `act` works it while it shows (Cancel is pressed when it leaves it open).
    int run(CColorManagementDlg &sheet, const std::function<void(CColorManagementDlg &)> &act)
    {
        // The steps must be queued before DoModal(), which blocks until the sheet closes; the
        // queued connection holds them until the modal event loop runs. Capturing by reference
        // works because they run while this call is still on the stack.
        QMetaObject::invokeMethod(
            &sheet,
            [&] {
                act(sheet);
                // An ASSERT that fails inside `act` returns from `act` alone, so this still closes
                // the sheet and DoModal() can return. It is also why a refused OK shows up as
                // IDCANCEL in the tests.
                if (sheet.isVisible())
                    sheet.PressButton(PSBTN_CANCEL);
            },
            Qt::QueuedConnection);
        return sheet.DoModal();
    }

    // The string ids of the boxes shown, in order.
    std::vector<UINT> boxIds() const
    {
        // Translates box texts back to ids by comparing them with the strings from
        // IDS_CM_WRITE_ERROR to IDS_CM_DEFAULT_SET. The lowest matching id wins, and a text
        // outside that range gives 0, so a foreign message still takes its place in the result.
        std::vector<UINT> ids;
        for (const uitest::Box &box : prompter.boxes) {
            UINT found = 0;
            // HasString() skips gaps in the id range, and `!found` ends the search at the first
            // match.
            for (UINT id = IDS_CM_WRITE_ERROR; id <= IDS_CM_DEFAULT_SET && !found; ++id)
                if (ui::HasString(id) && ui::LoadString(id) == box.text)
                    found = id;
            ids.push_back(found);
        }
        return ids;
    }

    // An entry is shown by its description, or by its path when it has none. A separator has
    // neither and comes out as an empty string, which is how the expected lists mark it.
    static QStringList shown(const std::vector<ColorSpaceEntry> &entries)
    {
        QStringList texts;
        for (const ColorSpaceEntry &e : entries)
            texts << (e.desc.IsEmpty() ? e.path : e.desc).qstring();
        return texts;
    }
    static QStringList shown(const std::vector<PrinterProfileEntry> &entries)
    {
        QStringList texts;
        for (const PrinterProfileEntry &e : entries)
            texts << (e.desc.IsEmpty() ? e.path : e.desc).qstring();
        return texts;
    }

    // The user picks item `index` of a page's list.
    static void choose(CColorProfilePage &page, int index)
    {
        // setCurrentIndex() alone does not emit activated(), which Qt sends only for a user's
        // choice, so the signal is emitted by hand. It goes out even when the index is unchanged,
        // as it does when a user picks the current item again.
        page.List()->setCurrentIndex(index);
        emit page.List()->activated(index);
    }

    // The next file dialog picks `file`; `then` runs after it was picked.
    void browseTo(const QString &file, std::function<void()> then = {})
    {
        // Captures by value because the handler runs later, when the page opens its dialog. It
        // stays installed for further dialogs until it is replaced, and the cast requires that the
        // next dialog is a QFileDialog.
        prompter.onDialog = [file, then](QDialog &d) {
            static_cast<QFileDialog &>(d).selectFile(file);
            // Accepting before `then` lets a test change the file between the pick and the page's
            // reading of it, as the "gone.icc" case does by deleting it.
            d.accept();
            if (then)
                then();
            return d.result();
        };
    }

    // Members are constructed in this order and before the constructor body, so the settings
    // folder and the colour directory both exist when the body writes to them.
    gqvtest::IsolatedSettings settingsFolder;
    QTemporaryDir colour;
    FakePrint print;
    ColorManagementSettings settings;
};

// Tables what pressing OK does for combinations of the switch, the printer profile, the default
// space and the job. An OK that is refused leaves the sheet open, so run() cancels it and the
// result is IDCANCEL.
TEST_F(ColorSheet, ApplyingFollowsTheChoicesTheJobAndTheStore)
{
    struct Case {
        const char *name;
        bool job;
        bool enable;
        const char *printerProfile;
        int defaultSpace;
        const char *defaultProfile;
        std::vector<UINT> boxes;
        int result;
        int jobKind;       // after the sheet; ignored without a job
        bool enabledAfter; // the setting
        // Counts 1 even when colour management is switched off, since the printer profile is
        // stored then too. It is 0 only where the missing printer profile stops the apply before
        // anything is written.
        int profileStores; // calls of the print settings' store
    } cases[] = {
        {"enabling without a printer profile",
         true,
         true,
         "",
         3,
         "",
         {IDS_CM_PRINTER_PROFILE_REQUIRED},
         IDCANCEL,
         kDocSpaceNotSet,
         false,
         0},
        {"a job without a space gets the default",
         true,
         true,
         "printer-rgb.icc",
         3,
         "",
         {IDS_CM_DEFAULT_SET},
         IDOK,
         3,
         true,
         1},
        {"switched off nothing is stored", true, false, "", 3, "", {}, IDOK, kDocSpaceNotSet, false, 1},
        {"a store that refuses keeps the sheet open",
         true,
         true,
         "printer-rgb.icc",
         kDocSpaceProfile,
         "/nonexistent/missing.icc",
         {IDS_CM_WRITE_ERROR},
         IDCANCEL,
         kDocSpaceNotSet,
         true,
         1},
        {"no job", false, true, "printer-rgb.icc", 3, "", {}, IDOK, 0, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document for each round keeps the space given to one job from showing in the
        // next, and leaves the "no job" round with nothing open.
        document = std::make_unique<CTheDocument>(2);
        if (c.job)
            openJob();
        prompter.boxes.clear();
        // Clears the store count and the refusal flag along with the profile; without it `stored`
        // would add up over the rounds.
        print = FakePrint();
        print.profile = CString(c.printerProfile);
        settings = ColorManagementSettings();
        settings.DefaultSpace = c.defaultSpace;
        settings.DefaultProfile = CString(c.defaultProfile);
        CColorManagementDlg sheet(settings, nullptr, document.get());
        const int result = run(sheet, [&](CColorManagementDlg &s) {
            // Ticking the box changes only the page. The setting follows when OK applies it, which
            // is why `enabledAfter` is false after the refusal for a missing printer profile.
            auto *enable = qobject_cast<QAbstractButton *>(s.basics.GetDlgItem(IDC_CM_ENABLE));
            enable->setChecked(c.enable);
            s.PressButton(PSBTN_OK);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(boxIds(), c.boxes);
        // In the round with the missing default file this is true although the sheet was
        // cancelled: the settings and the printer profile were applied before the job's store
        // failed, and Cancel does not take them back.
        EXPECT_EQ(settings.Enabled, c.enabledAfter);
        EXPECT_EQ(print.stored, c.profileStores);
        if (c.job)
            EXPECT_EQ(document->GetColorProfile(kDocBitmapSpaceKey), c.jobKind);
    }
}

// The intent list follows the stored order (perceptual, saturation, relative, absolute) while the
// settings keep ICC numbers; the choices are live only while colour management is ticked.
TEST_F(ColorSheet, TheBasicsPageShowsAndTakesTheSwitchesAndTheIntent)
{
    // The middle two intents swap places between settings and list. Setting 1 is shown as item 2,
    // and picking item 1 stores 2; 0 and 3 map to themselves. A setting outside the four, such as
    // 7, selects nothing (-1), and a later pick still stores a valid number.
    struct Case {
        int intent;       // in the settings
        int item;         // shown
        int chosenItem;   // picked by the user
        int chosenIntent; // stored
    } cases[] = {{0, 0, 3, 3}, {1, 2, 1, 2}, {2, 1, 2, 1}, {3, 3, 0, 0}, {7, -1, 2, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.intent);
        // A printer profile is needed here because the test ticks the enable box, and OK is
        // refused for an enabled sheet without one.
        print.profile = CString("printer-rgb.icc");
        settings = ColorManagementSettings();
        settings.Intent = c.intent;
        settings.SoftProofing = true;
        CColorManagementDlg sheet(settings, nullptr, document.get());
        EXPECT_EQ(run(sheet,
                      [&](CColorManagementDlg &s) {
                          auto *intents = qobject_cast<QComboBox *>(s.basics.GetDlgItem(IDC_CM_INTENT));
                          auto *enable = qobject_cast<QAbstractButton *>(s.basics.GetDlgItem(IDC_CM_ENABLE));
                          auto *faithful = qobject_cast<QAbstractButton *>(s.basics.GetDlgItem(IDC_CM_FAITHFUL));
                          EXPECT_EQ(intents->currentIndex(), c.item);
                          EXPECT_EQ(intents->itemText(2), QString("Relative Colorimetric"));
                          EXPECT_TRUE(
                              qobject_cast<QAbstractButton *>(s.basics.GetDlgItem(IDC_CM_SOFT_PROOF))->isChecked());
                          EXPECT_FALSE(enable->isChecked());
                          EXPECT_FALSE(intents->isEnabled());
                          EXPECT_FALSE(faithful->isEnabled());
                          // Must come before the click on `faithful`: a disabled button ignores
                          // click().
                          enable->click();
                          EXPECT_TRUE(intents->isEnabled());
                          EXPECT_TRUE(faithful->isEnabled());
                          // Soft proofing starts out on and is off after OK although its own
                          // button is not touched, so choosing this button is what clears it.
                          faithful->click();
                          intents->setCurrentIndex(c.chosenItem);
                          s.PressButton(PSBTN_OK);
                      }),
                  IDOK);
        EXPECT_TRUE(settings.Enabled);
        EXPECT_FALSE(settings.SoftProofing);
        EXPECT_EQ(settings.Intent, c.chosenIntent);
    }
}

// A failure before the job is written is reported and keeps the sheet open: never taken for success.
TEST_F(ColorSheet, AFailingPrintSettingKeepsTheSheetOpen)
{
    // The job gets a space of its own, so the default-space step has nothing to do and the only
    // box can come from the refused print setting.
    openJob(3);
    print.profile = CString("printer-rgb.icc");
    print.refuse = true;
    CColorManagementDlg sheet(settings, nullptr, document.get());
    EXPECT_EQ(run(sheet,
                  [&](CColorManagementDlg &s) {
                      s.PressButton(PSBTN_OK);
                      EXPECT_TRUE(s.isVisible());
                  }),
              IDCANCEL);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(boxIds(), std::vector<UINT>{0}); // the error's own report, not a colour-space message
    EXPECT_EQ(document->GetColorProfile(kDocBitmapSpaceKey), 3);
}

// The enable box is ticked on the first page and OK pressed on the Bitmaps page. One store call
// and one message show that the sheet applies as a whole and not once per page visited.
TEST_F(ColorSheet, OkAppliesOnceFromTheLastPageShown)
{
    openJob();
    print.profile = CString("printer-rgb.icc");
    settings.DefaultSpace = 5;
    CColorManagementDlg sheet(settings, nullptr, document.get());
    EXPECT_EQ(run(sheet,
                  [&](CColorManagementDlg &s) {
                      qobject_cast<QAbstractButton *>(s.basics.GetDlgItem(IDC_CM_ENABLE))->setChecked(true);
                      s.SetActivePage(CColorManagementDlg::kBitmapsPage);
                      s.PressButton(PSBTN_OK);
                  }),
              IDOK);
    EXPECT_EQ(boxIds(), std::vector<UINT>{IDS_CM_DEFAULT_SET});
    EXPECT_EQ(print.stored, 1);
    EXPECT_EQ(document->GetColorProfile(kDocBitmapSpaceKey), 5);
}

TEST_F(ColorSheet, AChangedBitmapsChoiceReachesTheJobFile)
{
    openJob(4);
    int icmChanges = 0;
    // Connected after openJob(), so setting up the job's space is not counted, only the change
    // made by the sheet.
    QObject::connect(document.get(), &CTheDocument::icmChanged, [&] { ++icmChanges; });
    CColorManagementDlg sheet(settings, nullptr, document.get());
    EXPECT_EQ(run(sheet,
                  [&](CColorManagementDlg &s) {
                      s.SetActivePage(CColorManagementDlg::kBitmapsPage);
                      EXPECT_EQ(s.bitmaps.GetSelection(), 4);
                      const QStringList texts = shown(s.bitmaps.Entries());
                      // The job holds a built-in space here, so the scanner profile has a single
                      // entry, the one from the colour directory.
                      choose(s.bitmaps, texts.indexOf("Fixture Scanner"));
                      s.PressButton(PSBTN_OK);
                  }),
              IDOK);
    EXPECT_EQ(icmChanges, 1);
    EXPECT_TRUE(prompter.boxes.empty());
    // The choice is in the open document after OK; saving brings it to the file, which the script
    // then reads without going through the program's own reader.
    ASSERT_TRUE(store().SaveJob());
    const QJsonObject icm =
        QJsonDocument::fromJson(jobFileTool({"sales", path("cm.gqv").qstring()})).object()["icm"].toObject();
    QFile scanner(colour.filePath("scanner.icc"));
    ASSERT_TRUE(scanner.open(QIODevice::ReadOnly));
    EXPECT_EQ(icm["@Images-Group/@ICM"].toObject()["code"].toInt(), kDocSpaceProfile)
        << QJsonDocument(icm).toJson().toStdString();
    // The job keeps the bytes of the profile and not its path, so the stored hex must equal the
    // whole of scanner.icc.
    EXPECT_EQ(icm["@Images-Group/@ICM"].toObject()["profile"].toString(),
              QString::fromLatin1(scanner.readAll().toHex()));
}

TEST_F(ColorSheet, TheBitmapsListShowsTheSpacesTheJobsProfileAndTheRgbSourceProfiles)
{
    openJob(kDocSpaceProfile);
    CColorManagementDlg sheet(settings, nullptr, document.get());
    run(sheet, [&](CColorManagementDlg &s) {
        s.SetActivePage(CColorManagementDlg::kBitmapsPage);
        // The built-in spaces take items 0 to 9, so item and space number agree. Item 11 is the
        // job's own profile between two separators, followed by the directory's profiles and
        // "Load...". The scanner profile appears twice: once from the job, once from its file at
        // item 15.
        const QStringList expected = {"None",
                                      "sRGB",
                                      "Adobe RGB (1998)",
                                      "Apple RGB",
                                      "CIE RGB",
                                      "ColorMatch RGB",
                                      "NTSC (1953)",
                                      "EBU (PAL/SECAM)",
                                      "SMPTE-C",
                                      "Wide Gamut RGB",
                                      "",
                                      "Fixture Scanner",
                                      "",
                                      "Fixture Monitor",
                                      "sRGB IEC61966-2.1",
                                      "Fixture Scanner",
                                      "Fixture Space",
                                      "",
                                      "Load..."};
        EXPECT_EQ(shown(s.bitmaps.Entries()), expected);
        EXPECT_EQ(s.bitmaps.List()->count(), expected.size());
        EXPECT_EQ(s.bitmaps.GetSelection(), 11);
        // The job's own profile has no file behind it, hence the empty path. The directory's
        // entries hold the bare file name, without the folder.
        EXPECT_TRUE(s.bitmaps.Entries()[11].path.IsEmpty());
        EXPECT_EQ(s.bitmaps.Entries()[13].path, CString("monitor.icc"));
        EXPECT_EQ(s.bitmaps.InfoLabel()->toolTip(), QString("Copyright Fixture Studio"));
        EXPECT_EQ(s.bitmaps.GetDlgItemText(IDC_CM_STATUS), ui::LoadString(IDS_CM_STORED_IN_JOB));
    });
}

// The current profile is selected in place when the list already has it, as in the last round
// (item 0). Otherwise it is added after the separator: in the first round six profiles fill items
// 0 to 5, the separator is 6 and the scanner profile becomes 7.
TEST_F(ColorSheet, ThePrinterListHoldsTheOutputsProfilesAndTheCurrentOne)
{
    struct Case {
        const char *name;
        int output;
        const char *associated; // the printers' setting, null for none
        const char *current;
        QStringList expected;
        int selected;
        const char *heading;
    } cases[] = {
        {"bitmap output: printer, colour-space and monitor classes",
         kOutputBitmaps,
         nullptr,
         "scanner.icc",
         {"Fixture Lab", "Fixture Monitor", "Fixture CMYK Printer", "Fixture RGB Printer", "sRGB IEC61966-2.1",
          "Fixture Space", "", "Fixture Scanner", "Load..."},
         7,
         "Printing to bitmap file  "},
        {"printer output: its associated profiles, the current CMYK one added",
         kOutputPrinter,
         "printer-rgb.icc",
         "printer-cmyk.icc",
         {"Fixture RGB Printer", "", "Fixture CMYK Printer", "Load..."},
         2,
         "Printing to Studio  "},
        {"printer output without an association: the printer-class profiles",
         kOutputPrinter,
         nullptr,
         "printer-cmyk.icc",
         {"Fixture CMYK Printer", "Fixture RGB Printer", "", "Load..."},
         0,
         "Printing to Studio  "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A null value removes the association, so the last round does not see the one written for
        // the round before it.
        WriteProfileString(u"Color Management\\Printers", u"Studio",
                           c.associated ? CString(c.associated).GetString() : nullptr);
        print.output = c.output;
        print.printerName = CString("Studio");
        print.profile = CString(c.current);
        CColorManagementDlg sheet(settings, nullptr, document.get());
        run(sheet, [&](CColorManagementDlg &s) {
            s.SetActivePage(CColorManagementDlg::kPrinterPage);
            EXPECT_EQ(shown(s.printer.Entries()), c.expected);
            EXPECT_EQ(s.printer.GetSelection(), c.selected);
            EXPECT_EQ(s.printer.GetDlgItemText(IDC_CM_HEADING).qstring(), QString(c.heading));
        });
    }
}

TEST_F(ColorSheet, ThePrinterPageIsGivenTheCurrentOutput)
{
    // Gives the device mode both public fields and a driver part, so the comparison below covers
    // the whole round trip through Store() and the page.
    DEVMODE photo;
    photo.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    photo.dmOrientation = DMORIENT_LANDSCAPE;
    photo.dmPaperSize = 9; // A4
    photo.driverExtra = QByteArray("driver part", 11);
    struct Case {
        int output;
        const char *heading;
        UINT explanation;
        const char *name; // as the page keeps it
        bool devMode;
    } cases[] = {
        {kOutputPrinter, "Printing to Studio  ", IDS_CM_PRINTER_EXPLANATION, "Studio", true},
        {kOutputPrintJobFile, "Printing to a Quorvane Print Job file  ", IDS_CM_PRINT_JOB_EXPLANATION, "", false},
        {kOutputUpload, "Printing to Lab upload  ", IDS_CM_PRINTER_EXPLANATION, "Lab upload", false},
        {kOutputPdf, "  ", 0, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        print.output = c.output;
        print.printerName = CString("Studio");
        // The settings and the printer name are supplied for all the outputs. That shows the page
        // takes the device mode for kOutputPrinter alone, and uses "Studio" only there.
        print.settings = photo.Store();
        print.profile = CString("monitor.icc");
        CColorManagementDlg sheet(settings, nullptr, document.get());
        run(sheet, [&](CColorManagementDlg &s) {
            s.SetActivePage(CColorManagementDlg::kPrinterPage);
            EXPECT_EQ(s.printer.GetOutput(), c.output);
            EXPECT_EQ(s.printer.GetPrinterName(), CString(c.name));
            ASSERT_EQ(s.printer.GetDevMode().has_value(), c.devMode);
            if (c.devMode)
                EXPECT_EQ(*s.printer.GetDevMode(), photo);
            EXPECT_EQ(s.printer.GetDlgItemText(IDC_CM_HEADING).qstring(), QString(c.heading));
            // An explanation of 0 stands for an empty status line, so no string is loaded for it.
            EXPECT_EQ(s.printer.GetDlgItemText(IDC_CM_STATUS),
                      c.explanation ? ui::LoadString(c.explanation) : CString());
            EXPECT_EQ(s.printer.GetProfile(), CString("monitor.icc"));
        });
    }
}

TEST_F(ColorSheet, TheSelectionSkipsSeparatorsAndStopsAtTheEnds)
{
    // Space 9 is the last built-in one, directly before the separator at item 10, so one key press
    // down has to cross it.
    openJob(9);
    CColorManagementDlg sheet(settings, nullptr, document.get());
    run(sheet, [&](CColorManagementDlg &s) {
        s.SetActivePage(CColorManagementDlg::kBitmapsPage);
        QComboBox *list = s.bitmaps.List();
        ASSERT_EQ(s.bitmaps.GetSelection(), 9);
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(s.bitmaps.GetSelection(), 11); // past the separator at 10
        EXPECT_EQ(list->currentIndex(), 11);
        QTest::keyClick(list, Qt::Key_Up);
        EXPECT_EQ(s.bitmaps.GetSelection(), 9);
        choose(s.bitmaps, 0);
        QTest::keyClick(list, Qt::Key_Up);
        // Item 0 has nothing above it: the key leaves both the page's selection and the list's
        // index where they were.
        EXPECT_EQ(s.bitmaps.GetSelection(), 0);
        EXPECT_EQ(list->currentIndex(), 0);
    });
}

// Choosing another profile on either list page lights Apply; choosing the one chosen does not.
TEST_F(ColorSheet, AnotherProfileChosenLightsApply)
{
    openJob(9);
    print.output = kOutputBitmaps;
    print.profile = CString("printer-rgb.icc");
    for (int pageIndex : {CColorManagementDlg::kBitmapsPage, CColorManagementDlg::kPrinterPage}) {
        SCOPED_TRACE(pageIndex);
        // A new sheet for each page, as an Apply button lit on the first page would spoil the
        // check on the second.
        CColorManagementDlg sheet(settings, nullptr, document.get());
        run(sheet, [&](CColorManagementDlg &s) {
            s.SetActivePage(pageIndex);
            auto &page = static_cast<CColorProfilePage &>(*s.GetPage(pageIndex));
            QWidget *apply = s.GetDlgItem(ID_APPLY_NOW);
            ASSERT_TRUE(apply);
            const int chosen = page.GetSelection();
            choose(page, chosen);
            EXPECT_FALSE(apply->isEnabled());
            // Picks item 0, or 1 when 0 is the one chosen, so the choice differs from the current
            // one whatever the page starts with.
            choose(page, chosen == 0 ? 1 : 0);
            EXPECT_NE(page.GetSelection(), chosen);
            EXPECT_TRUE(apply->isEnabled());
            s.PressButton(PSBTN_CANCEL);
        });
    }
}

TEST_F(ColorSheet, LoadingAProfileOnTheBitmapsPage)
{
    // Space 2 is the selection the page has to return to after each refused file.
    openJob(2);
    WriteFile(dir.filePath("notes.icc"), "not a profile at all, only text\n");
    WriteFile(dir.filePath("gone.icc"), MakeClassedProfile(kMonitor, kRgb, u"Gone", u"c"));
    WriteFile(dir.filePath("elsewhere.icc"), MakeClassedProfile(kPrinter, kRgb, u"Elsewhere Printer", u"c"));
    CColorManagementDlg sheet(settings, nullptr, document.get());
    run(sheet, [&](CColorManagementDlg &s) {
        s.SetActivePage(CColorManagementDlg::kBitmapsPage);
        // "Load..." is the last item. The index stays right through the refusals and the pick of
        // space.icc, as neither adds an entry.
        const int load = s.bitmaps.List()->count() - 1;
        const size_t count = s.bitmaps.Entries().size();
        struct Case {
            const char *name;
            QString file;
            std::function<void()> then;
            UINT box;
        } refusals[] = {
            {"a CMYK profile", colour.filePath("printer-cmyk.icc"), {}, IDS_CM_NOT_RGB_SOURCE},
            {"a text file", dir.filePath("notes.icc"), {}, IDS_CM_NOT_A_PROFILE},
            {"a file that cannot be read", dir.filePath("gone.icc"), [&] { QFile::remove(dir.filePath("gone.icc")); },
             IDS_CM_FILE_PROBLEM},
        };
        for (const Case &c : refusals) {
            SCOPED_TRACE(c.name);
            // The boxes and the beep count are cleared per case, so one box and one beep belong to
            // this file alone.
            prompter.boxes.clear();
            prompter.beeps = 0;
            browseTo(c.file, c.then);
            choose(s.bitmaps, load);
            EXPECT_EQ(boxIds(), std::vector<UINT>{c.box});
            EXPECT_EQ(prompter.beeps, 1);
            EXPECT_EQ(s.bitmaps.GetSelection(), 2);
            // Picking "Load..." has moved the list itself to that item, so the page must put the
            // list back as well as its own selection.
            EXPECT_EQ(s.bitmaps.List()->currentIndex(), 2);
            EXPECT_EQ(s.bitmaps.Entries().size(), count);
        }
        prompter.boxes.clear();
        browseTo(colour.filePath("space.icc"));
        choose(s.bitmaps, load);
        EXPECT_EQ(s.bitmaps.Entries().size(), count); // listed already: selected, not added
        // The dialog returned a full path, but the entry found is the directory's, which keeps
        // only the file name.
        EXPECT_EQ(s.bitmaps.Entries()[std::size_t(s.bitmaps.GetSelection())].path, CString("space.icc"));
        // An RGB printer profile from anywhere is taken (any device class), before "Load...".
        browseTo(dir.filePath("elsewhere.icc"));
        choose(s.bitmaps, load);
        ASSERT_EQ(s.bitmaps.Entries().size(), count + 1);
        // The new entry takes the place "Load..." had and pushes it down by one. With 17 entries,
        // for instance, the profile lands at item 16 and "Load..." moves to 17.
        EXPECT_EQ(s.bitmaps.GetSelection(), int(count) - 1);
        EXPECT_EQ(s.bitmaps.Entries()[count - 1].desc, CString("Elsewhere Printer"));
        EXPECT_EQ(s.bitmaps.Entries()[count].desc, CString("Load..."));
        EXPECT_TRUE(prompter.boxes.empty());
        // Cancelling the browse keeps the selection.
        prompter.onDialog = {};
        // Uses `count` and not `load`, because "Load..." has moved down by one since `load` was
        // taken.
        choose(s.bitmaps, int(count));
        EXPECT_EQ(s.bitmaps.GetSelection(), int(count) - 1);
    });
}

TEST_F(ColorSheet, PathsThatDifferInCaseAreTwoProfiles)
{
    openJob(1);
    // Written before the sheet is built so that the list includes it. It needs a file system that
    // tells Space.icc from space.icc; otherwise it would overwrite the fixture's file.
    WriteFile(colour.filePath("Space.icc"), MakeClassedProfile(kSpace, kRgb, u"Upper Space", u"c"));
    CColorManagementDlg sheet(settings, nullptr, document.get());
    run(sheet, [&](CColorManagementDlg &s) {
        s.SetActivePage(CColorManagementDlg::kBitmapsPage);
        const QStringList texts = shown(s.bitmaps.Entries());
        EXPECT_TRUE(texts.contains("Upper Space"));
        EXPECT_TRUE(texts.contains("Fixture Space"));
        // Full paths are given although the entries hold bare file names, so the lookup must match
        // the two forms and still respect case.
        EXPECT_EQ(s.bitmaps.SelectEntry(kDocSpaceProfile, CString(colour.filePath("Space.icc")), false, false),
                  texts.indexOf("Upper Space"));
        EXPECT_EQ(s.bitmaps.SelectEntry(kDocSpaceProfile, CString(colour.filePath("space.icc")), false, false),
                  texts.indexOf("Fixture Space"));
    });
}

TEST_F(ColorSheet, TheStatusLineAndSetDefaultFollowTheChoice)
{
    // The job stores the scanner profile while the default is the monitor profile, so that the
    // stored, default and other states can each be reached by picking an item.
    openJob(kDocSpaceProfile);
    settings.DefaultSpace = kDocSpaceProfile;
    settings.DefaultProfile = CString("monitor.icc");
    CColorManagementDlg sheet(settings, nullptr, document.get());
    run(sheet, [&](CColorManagementDlg &s) {
        s.SetActivePage(CColorManagementDlg::kBitmapsPage);
        CColorManagementBitmapsPpg &page = s.bitmaps;
        const QStringList texts = shown(page.Entries());
        QWidget *setDefault = page.GetDlgItem(IDC_CM_SET_DEFAULT);
        QWidget *icon = page.GetDlgItem(IDC_CM_ICON);
        struct Case {
            const char *name;
            int item;
            UINT text;
            bool canSetDefault;
        } cases[] = {
            {"the job's stored profile", 11, IDS_CM_STORED_IN_JOB, false},
            {"the default profile", texts.indexOf("Fixture Monitor"), IDS_CM_IS_DEFAULT, false},
            {"another profile", texts.indexOf("Fixture Space"), IDS_CM_MAKE_DEFAULT, true},
            {"a built-in space", 2, IDS_CM_MAKE_DEFAULT, true},
            {"None", 0, IDS_CM_MAKE_DEFAULT, true},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            choose(page, c.item);
            EXPECT_EQ(page.GetSelection(), c.item);
            EXPECT_EQ(page.GetDlgItemText(IDC_CM_STATUS), ui::LoadString(c.text));
            EXPECT_EQ(setDefault->isEnabled(), c.canSetDefault);
            // The warning icon stays hidden for all of these, "None" included: choosing no space
            // counts as a choice, unlike a job that has none set.
            EXPECT_TRUE(icon->isHidden());
        }
        // "Set Default" changes the settings at once.
        choose(page, 2);
        qobject_cast<QAbstractButton *>(setDefault)->click();
        // Read while the sheet is still open, before OK or Apply. The status and the button must
        // follow at once, since the chosen space has just become the default.
        EXPECT_EQ(settings.DefaultSpace, 2);
        EXPECT_EQ(page.GetDlgItemText(IDC_CM_STATUS), ui::LoadString(IDS_CM_IS_DEFAULT));
        EXPECT_FALSE(setDefault->isEnabled());
        choose(page, texts.indexOf("Fixture Space"));
        qobject_cast<QAbstractButton *>(setDefault)->click();
        EXPECT_EQ(settings.DefaultSpace, kDocSpaceProfile);
        EXPECT_EQ(settings.DefaultProfile, CString("space.icc"));
    });
    EXPECT_EQ(settings.DefaultProfile, CString("space.icc")); // cancelled, the default stays
}

// Builds two jobs whose space cannot be shown: one without the stream, one with a stream whose
// profile cannot be read. Both select nothing and show the icon, but OK treats them differently.
TEST_F(ColorSheet, WithoutASpaceTheStatusWarns)
{
    struct Case {
        const char *name;
        const char *stored; // the job's bitmap space stream, null for none
        UINT text;
    } cases[] = {
        {"a job without a space", nullptr, IDS_CM_NOT_SET},
        {"a stored profile that cannot be read", "feffffff0102030405", IDS_CM_LOAD_ERROR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        document = std::make_unique<CTheDocument>(2);
        ASSERT_TRUE(store().CreateJob(path("made.gqv"), 0, {}, false));
        ASSERT_TRUE(store().SaveJob());
        ASSERT_TRUE(store().CloseJob());
        // A null JSON value removes the stream, while an array of raw data replaces its content.
        const QJsonValue stream = c.stored ? QJsonValue(QJsonArray{gqvtest::V("raw", c.stored)}) : QJsonValue();
        jobFileTool({"rebuild", path("cm.gqv").qstring(), path("made.gqv").qstring()},
                    QJsonDocument(QJsonObject{{"@Images-Group/@ICM", stream}}).toJson());
        ASSERT_TRUE(store().OpenJob(path("cm.gqv"), 0));
        print.profile = CString("printer-rgb.icc");
        prompter.boxes.clear();
        CColorManagementDlg sheet(settings, nullptr, document.get());
        run(sheet, [&](CColorManagementDlg &s) {
            // Enabled so that OK runs the step that gives a job the default space.
            qobject_cast<QAbstractButton *>(s.basics.GetDlgItem(IDC_CM_ENABLE))->setChecked(true);
            s.SetActivePage(CColorManagementDlg::kBitmapsPage);
            EXPECT_EQ(s.bitmaps.GetSelection(), -1);
            EXPECT_EQ(s.bitmaps.GetDlgItemText(IDC_CM_STATUS), ui::LoadString(c.text));
            EXPECT_FALSE(s.bitmaps.GetDlgItem(IDC_CM_ICON)->isHidden());
            EXPECT_FALSE(s.bitmaps.GetDlgItem(IDC_CM_SET_DEFAULT)->isEnabled());
            s.PressButton(PSBTN_OK);
        });
        // Only a job without a space is given the default; a profile that cannot be read stays.
        EXPECT_EQ(document->GetColorProfile(kDocBitmapSpaceKey), c.stored ? kDocSpaceProfile : 1);
        // Closes cm.gqv before the next round has the script write it anew.
        ASSERT_TRUE(store().CloseJob());
    }
}

// Shows the printer page in a plain property sheet, without the colour-management dialog around
// it, so the refusal has to come from the page itself.
TEST_F(ColorSheet, ThePrinterPageAloneRefusesAnEmptyProfile)
{
    // Declared before the sheet, which is given its address, so the page is destroyed after the
    // sheet.
    CColorManagementPrinterPpg page;
    page.SetOutput(kOutputBitmaps, CString(), nullptr, CString());
    ui::PropertySheet sheet(ui::LoadString(IDS_CM_CAPTION));
    sheet.AddPage(&page);
    // The same queued pattern as run(), written out because run() takes only a
    // CColorManagementDlg. The second OK is what ends DoModal().
    QMetaObject::invokeMethod(
        &sheet,
        [&] {
            sheet.PressButton(PSBTN_OK);
            EXPECT_TRUE(sheet.isVisible());
            EXPECT_EQ(boxIds(), std::vector<UINT>{IDS_CM_PRINTER_PROFILE_REQUIRED});
            // Item 1 of the bitmap output's list is the monitor profile: lab.icc comes first and
            // monitor.icc second.
            choose(page, 1);
            sheet.PressButton(PSBTN_OK);
        },
        Qt::QueuedConnection);
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(page.GetProfile(), CString("monitor.icc"));
}

// For a person to look at: run under Xvfb (ctest ColorManagementUnderXvfb).
TEST_F(ColorSheet, Screenshots)
{
    // Skips, and so returns, before a folder or job is made when the variable is unset.
    if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
        GTEST_SKIP() << "needs an X server: ctest -R ColorManagementUnderXvfb";
    const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    QDir().mkpath(folder);
    openJob(kDocSpaceProfile);
    print.output = kOutputPrinter;
    print.printerName = CString("Studio Dye-Sub");
    print.profile = CString("printer-rgb.icc");
    settings.Enabled = true;
    settings.Intent = 1;
    CColorManagementDlg sheet(settings, nullptr, document.get());
    // The rows follow the sheet's page order, because the loop below uses the page index to look
    // them up; a page added to the sheet needs its row here at the same position.
    const struct {
        const char *file;
        const char *text; // a text the page shows
    } pages[] = {{"basics.png", "Enable Color Management"},
                 {"bitmaps.png", "This profile is stored in the job file."},
                 {"printer.png", "Printing to Studio Dye-Sub  "}};
    run(sheet, [&](CColorManagementDlg &s) {
        EXPECT_TRUE(uitest::WaitExposed(&s));
        for (int i = 0; i < s.GetPageCount(); ++i) {
            s.SetActivePage(i);
            // Lets the pending paint events of the newly shown page run before its text is checked
            // and the picture taken.
            QCoreApplication::processEvents();
            uitest::ExpectShowsText(s, pages[i].text);
            uitest::ExpectGrabbed(s, folder + "/" + pages[i].file);
        }
    });
    CColorManagementPrinterPpg page;
    page.SetOutput(kOutputBitmaps, CString(), nullptr, CString("printer-cmyk.icc"));
    ui::PropertySheet alone(ui::LoadString(IDS_CM_CAPTION));
    alone.AddPage(&page);
    QMetaObject::invokeMethod(
        &alone,
        [&] {
            EXPECT_TRUE(uitest::WaitExposed(&alone));
            uitest::ExpectShowsText(alone, "Printing to bitmap file  ");
            uitest::ExpectGrabbed(alone, folder + "/printer-alone.png");
            page.List()->showPopup();
            // Gives the popup time to appear; it is a window of its own, which is why
            // view()->window() is grabbed and not the sheet.
            QTest::qWait(200);
            // The open list: the selection in the highlight colour, the separator as a line.
            const QImage list = uitest::ExpectGrabbed(*page.List()->view()->window(), folder + "/printer-list.png");
            EXPECT_TRUE(uitest::HasColour(list, list.rect(), ColorRefToQColor(GetSysColor(COLOR_HIGHLIGHT))));
            EXPECT_TRUE(uitest::HasColour(list, list.rect(), ColorRefToQColor(GetSysColor(COLOR_BTNSHADOW))));
            page.List()->hidePopup();
            alone.PressButton(PSBTN_CANCEL);
        },
        Qt::QueuedConnection);
    alone.DoModal();
}

TEST_F(ColorSheet, TheRenderStartWiresTheMainFramesCommand)
{
    // Registering returns the hook that was there before. Putting in an empty one first makes sure
    // that a hook found after StartRender() was set by it.
    const ColorManagementHook before = RegisterColorManagement({});
    StartRender();
    // One call does two things: it puts the earlier hook back and returns the one StartRender()
    // installed, which must not be empty.
    EXPECT_TRUE(bool(RegisterColorManagement(before)));
}

} // namespace
