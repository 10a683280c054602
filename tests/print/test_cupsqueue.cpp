// The printer layer on a real CUPS queue. tests/print/with_cups.sh starts the scheduler and an IPP
// printer that keeps what it receives, and runs these with TESSALIN_CUPS_TESTS set; elsewhere they
// skip.
#include "platform/colour/colourdirectory.h"
#include "platform/printing/printers.h"
#include "platform/settings/profile.h"
#include "platform/printing/qtprinters.h"
#include "platform/ui/messagebox.h"
#include "print/pagecontexts/pgcontext.h"
#include "print/printerchoice.h"
#include "tests/platform/settingsfixture.h"
#include "tests/platform/ui/uitest.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QComboBox>
#include <QProcess>
#include <QRadioButton>
#include <QTimer>
#include <QRegularExpression>
#include <QThread>

namespace {

constexpr char kQueue[] = "StudioTest";
// An upper limit only; the wait ends as soon as a file appears.
constexpr int kArrivalMilliseconds = 60000;

class CupsQueue : public SettingsTest {
protected:
    // GTEST_SKIP returns from SetUp at once, so neither the settings nor an application are set up
    // where there is no scheduler, and the test body does not run.
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TESSALIN_CUPS_TESTS"))
            GTEST_SKIP() << "needs the CUPS scheduler that tests/print/with_cups.sh starts";
        SettingsTest::SetUp();
        // QApplication keeps references to argc and argv for as long as it lives, so they must be
        // static and not locals of this call.
        static int argc = 1;
        static char name[] = "test_print";
        static char *argv[] = {name, nullptr};
        // Made once and shared by the tests of the process, since Qt allows only one application
        // object at a time.
        if (!qApp)
            new QApplication(argc, argv);
    }
    PrinterBackend &qt() { return QtPrinterBackend(); }
};

} // namespace

TEST_F(CupsQueue, TheLayerReadsTheQueue)
{
    EXPECT_TRUE(qt().Printers().contains(kQueue)) << qt().Printers().join(", ").toStdString();
    // The queue's make and model as CUPS's own client reports it.
    QProcess options;
    // An independent client is asked, so the expected driver name does not come from the code
    // under test and does not depend on the printer's exact model text.
    options.start("lpoptions", {"-p", kQueue});
    ASSERT_TRUE(options.waitForFinished(30000));
    const QRegularExpressionMatch model = QRegularExpression("printer-make-and-model='([^']*)'")
                                              .match(QString::fromUtf8(options.readAllStandardOutput()));
    ASSERT_TRUE(model.hasMatch());
    EXPECT_EQ(qt().DriverName(kQueue), model.captured(1));
    EXPECT_FALSE(qt().DriverName("NoSuchQueue"));

    // Two parallel lists: the size at an index belongs to the code at the same index. The lengths
    // must agree before they are joined.
    const std::vector<WORD> codes = qt().PaperCodes(kQueue);
    const std::vector<CSize> sizes = qt().PaperSizes(kQueue);
    ASSERT_EQ(codes.size(), sizes.size());
    // Sizes are in tenths of a millimetre: Letter is 8.5 inches or 215.9 mm wide, hence 2159.
    // Joining them in a map makes the comparison independent of the order in which the queue lists
    // its papers.
    std::map<WORD, CSize> papers;
    for (size_t i = 0; i < codes.size(); ++i)
        papers[codes[i]] = sizes[i];
    // The sizes the printer offers, by their Windows codes: Letter, Legal, A4, envelope #10, DL.
    const std::map<WORD, CSize> expected = {{1, CSize(2159, 2794)},
                                            {5, CSize(2159, 3556)},
                                            {9, CSize(2100, 2970)},
                                            {20, CSize(1048, 2413)},
                                            {27, CSize(1100, 2200)}};
    EXPECT_EQ(papers, expected);

    const std::optional<DEVMODE> defaults = qt().DefaultSettings(kQueue);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->dmPaperSize, 1) << "the queue's default, Letter";
    EXPECT_EQ(defaults->dmOrientation, DMORIENT_PORTRAIT);
    // The defaults must survive being stored and read, as they do when a printer choice is saved.
    EXPECT_TRUE(DEVMODE::Read(defaults->Store()));
    EXPECT_TRUE(qt().SupportsOrientation(kQueue));
}

TEST_F(CupsQueue, TheProfileThePpdNames)
{
    const QString profile = qEnvironmentVariable("TESSALIN_CUPS_PROFILE");
    EXPECT_EQ(qt().ProfileFile("ProfiledTest"), profile);
    EXPECT_EQ(qt().ProfileFile(kQueue), QString()) << "a queue that names none";
    // The colour directory is set to the parent of the folder that holds the profile. The name
    // comes back relative to it, so the folder stays in front: "printers/Studio Gloss.icc".
    const QString folder = QFileInfo(profile).dir().absolutePath();
    WriteProfileString(u"Color Management", u"ColorDirectory", CString(QFileInfo(folder).path()).GetString());
    PrinterChoice choice(CString("ProfiledTest"));
    EXPECT_EQ(choice.GetProfileName().qstring(), "printers/Studio Gloss.icc");
}

TEST_F(CupsQueue, APagePrintedArrivesAsAPdf)
{
    const QDir received(qEnvironmentVariable("TESSALIN_CUPS_RECEIVED"));
    // Files from earlier jobs may already lie there; whatever is not in this list later is taken
    // as the page printed here.
    const QStringList before = received.entryList(QDir::Files);
    PgContextSettings settings;
    settings.printer = PrinterChoice(CString(kQueue));
    CPaperPickerPgContext context(settings);
    ASSERT_TRUE(context.Open());
    CDC *dc = context.SetupPage(8, 10, 1, 0);
    ASSERT_TRUE(dc);
    // The calls must come in this order, document around page around drawing, and each returns a
    // positive number on success. An assert on every step stops the test at the one that failed,
    // not at the long wait below.
    ASSERT_GT(dc->StartDoc("Studio page"), 0);
    ASSERT_GT(dc->StartPage(), 0);
    dc->TextOut(600, 600, "Printed through CUPS");
    ASSERT_GT(dc->EndPage(), 0);
    ASSERT_GT(dc->EndDoc(), 0);

    QString arrived;
    QElapsedTimer waited;
    waited.start();
    // Printing is asynchronous: EndDoc returns before the printer has the job, so the folder is
    // polled until a new name turns up or the time is over.
    while (arrived.isEmpty() && waited.elapsed() < kArrivalMilliseconds) {
        for (const QString &file : received.entryList(QDir::Files))
            if (!before.contains(file))
                arrived = received.filePath(file);
        QThread::msleep(100);
    }
    ASSERT_FALSE(arrived.isEmpty()) << "nothing reached the printer";
    QProcess info;
    // The file's name can appear before its content is complete, and pdfinfo fails on a partial
    // PDF. It is run up to 50 times with a pause of 100 ms, and the output of the last run is what
    // gets checked.
    for (int attempt = 0; attempt < 50; ++attempt) {
        info.start("pdfinfo", {arrived});
        ASSERT_TRUE(info.waitForFinished(30000));
        if (info.exitCode() == 0)
            break;
        QThread::msleep(100); // still being written
    }
    // The error stream is added so that a failed check shows why pdfinfo refused the file. The
    // expected 612 x 792 points are 8.5 x 11 inches at 72 points an inch.
    const QString out = QString::fromUtf8(info.readAllStandardOutput() + info.readAllStandardError());
    EXPECT_TRUE(out.contains(QRegularExpression("Pages:\\s+1\\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("Page size:\\s+612 x 792 pts")))
        << "Letter, the smallest that holds 8 x 10 " << out.toStdString();
}

TEST_F(CupsQueue, ThePropertiesDialogWritesBackOnOkOnly)
{
    // Qt's page set-up dialog on the queue, worked as a user would: a paper and an orientation
    // chosen, then OK or Cancel.
    uitest::ScriptedPrompter prompter;
    // Sets the answer for the next dialog. The handler runs after this call has returned, so it
    // captures its arguments by value.
    const auto choose = [&prompter](const QString &paper, const char *orientation, bool ok) {
        prompter.onDialog = [paper, orientation, ok](QDialog &dialog) {
            // The timer is queued before exec and fires once the dialog's own event loop runs.
            // Calling accept or reject before exec would have no effect, and the dialog would then
            // wait for a user.
            QTimer::singleShot(0, &dialog, [&dialog, paper, orientation, ok] {
                if (auto *sizes = dialog.findChild<QComboBox *>("pageSizeCombo"))
                    sizes->setCurrentIndex(sizes->findText(paper));
                if (auto *button = dialog.findChild<QRadioButton *>(orientation))
                    button->click();
                // The controls are changed before a Cancel as well, so there is a real change for
                // the caller to throw away.
                ok ? dialog.accept() : dialog.reject();
            });
            return dialog.exec();
        };
    };
    // One choice goes through all three rounds, so each round starts from the record the last
    // accepted one left.
    PrinterChoice choice{CString(kQueue)};
    choose("A4", "landscape", true);
    ASSERT_EQ(choice.UpdateDevMode(nullptr, true), IDOK);
    ASSERT_TRUE(choice.GetDevMode());
    EXPECT_EQ(choice.GetDevMode()->dmPaperSize, 9);
    EXPECT_EQ(choice.GetDevMode()->dmOrientation, DMORIENT_LANDSCAPE);
    choose("Letter", "portrait", false);
    EXPECT_EQ(choice.UpdateDevMode(nullptr, true), IDCANCEL);
    // Still A4 in landscape from the first round: the Letter and portrait picked before Cancel
    // must not reach the record.
    EXPECT_EQ(choice.GetDevMode()->dmPaperSize, 9);
    EXPECT_EQ(choice.GetDevMode()->dmOrientation, DMORIENT_LANDSCAPE);
    choose("Legal", "portrait", true);
    ASSERT_EQ(choice.UpdateDevMode(nullptr, true), IDOK);
    EXPECT_EQ(choice.GetDevMode()->dmPaperSize, 5) << "the dialog starts from the record and takes the change";
    EXPECT_EQ(choice.GetDevMode()->dmOrientation, DMORIENT_PORTRAIT);
    // Shows that a dialog was opened in every round, including the cancelled one.
    EXPECT_EQ(prompter.dialogs, 3);
}
