// The unphotographed-subjects command end to end on a job file: the options dialog answered, the
// report printed to the PDF printer and read back with pdftotext and pdfinfo.
#include "print/reports/unphotographedreport.h"

#include "document/commands/documentcommands.h"
#include "print/reports/reportorderdlg.h"
#include "tests/print/reports/reportjobtest.h"

#include <QRegularExpression>

using namespace reporttest;

namespace {

// Counts the pre-print events of the document.
class PrePrints : public EventSink {
public:
    int OnEvent(EventSource *, Event &e) override
    {
        count += dynamic_cast<PrePrintEvent *>(&e) != nullptr;
        return 0;
    }
    int count = 0;
};

class UnphotographedTest : public ReportJobTest {
protected:
    UnphotographedTest()
        : m_previous(CTheDocument::RegisterCommandBody(doccmd::kReportUnphotographed, RunUnphotographedReport))
    {
    }
    ~UnphotographedTest() override { CTheDocument::RegisterCommandBody(doccmd::kReportUnphotographed, m_previous); }

    // Three classes whose teachers sort the other way round, subjects with and without photographs,
    // one with a planned entry that lost its image, and one without a folder.
    void makeJob()
    {
        const CString one = folder("Class 1", "Zed");
        const CString two = folder("Class 2", "Baker");
        const CString three = folder("Class 3", "Adams");
        const CString done = folder("All done", "Young");
        subject("Zoe", "Young", three);
        subject("amy", "brown", three);
        photograph(subject("Carl", "Cole", three), 1);
        subject("Dan", "Dale", one);
        plan(subject("Eve", "Entry", two), 2);
        photograph(subject("Pam", "Photo", two), 3);
        photograph(subject("Pat", "Photo", two), 4);
        photograph(subject("Al", "Done", done), 5);
        subject("Nora", "None");
    }

    // The lines of the printed report after its title and headers, trimmed.
    QStringList body()
    {
        const QStringList pages = pageTexts();
        EXPECT_EQ(pages.size(), 1);
        if (pages.isEmpty())
            return {};
        QStringList lines = pages[0].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_GE(lines.size(), 2);
        EXPECT_TRUE(lines.value(0).trimmed().endsWith(QStringLiteral(" - Unphotographed Report")))
            << lines.value(0).toStdString();
        EXPECT_TRUE(lines.value(1).trimmed().contains(QRegularExpression(QStringLiteral("^Name +Comments +Checked$"))))
            << lines.value(1).toStdString();
        QStringList rest;
        for (const QString &line : lines.mid(2))
            rest << line.trimmed();
        return rest;
    }

private:
    CTheDocument::CommandBody m_previous;
};

} // namespace

// Groups in the order of the chosen field's values (the folder name without one), titled with the
// folders' names, subjects without a folder first under no title, rows by name without case.
TEST_F(UnphotographedTest, ListsTheSubjectsWithoutPhotographsFolderByFolder)
{
    makeJob();
    const struct {
        const char *what;
        const char *field;
        QStringList lines;
    } cases[] = {
        {"by folder name",
         "[name]",
         {"None, Nora", "Class 1", "Dale, Dan", "Class 2", "Entry, Eve", "Class 3", "brown, amy", "Young, Zoe"}},
        {"by teacher",
         "Teacher",
         {"None, Nora", "Class 3", "brown, amy", "Young, Zoe", "Class 2", "Entry, Eve", "Class 1", "Dale, Dan"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        backend.documentsSent = 0;
        onOptions(QStringLiteral("Reports"), QString::fromLatin1(c.field));
        ASSERT_TRUE(document->OnCmdMsg(doccmd::kReportUnphotographed));
        EXPECT_EQ(backend.documentsSent, 1);
        EXPECT_EQ(body(), c.lines);
        EXPECT_TRUE(prompter.boxes.empty());
    }
}

// The report prints in portrait whatever the stored settings say, and the settings keep theirs; a
// stored record that is damaged reads as none and the printer's defaults are fetched.
TEST_F(UnphotographedTest, PrintsPortraitOnACopyOfThePrinter)
{
    makeJob();
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged record" : "landscape record");
        GetReportSettings() = CReportSettings();
        PrinterChoice stored(CString("Reports"));
        stored.UpdateDevMode(nullptr, false);
        stored.GetDevMode()->dmOrientation = DMORIENT_LANDSCAPE;
        stored.Save(CString("Report\\Printer"), CString());
        if (damaged) {
            QByteArray bytes = stored.GetDevMode()->Store();
            bytes[20] = char(bytes[20] ^ 0x40);
            WriteProfileBinary(u"Report\\Printer", u"DevMode", reinterpret_cast<const BYTE *>(bytes.constData()),
                               UINT(bytes.size()));
        }
        LoadReportSettings();
        EXPECT_EQ(GetReportSettings().printer.GetDevMode() == nullptr, damaged);
        onOptions(QStringLiteral("Reports"), QStringLiteral("[name]"));
        ASSERT_TRUE(document->OnCmdMsg(doccmd::kReportUnphotographed));
        const QRegularExpressionMatch points =
            QRegularExpression(QStringLiteral("([0-9.]+) x ([0-9.]+) pts")).match(info(QStringLiteral("Page size")));
        ASSERT_TRUE(points.hasMatch());
        EXPECT_LT(points.captured(1).toDouble(), points.captured(2).toDouble());
        if (!damaged) {
            ASSERT_TRUE(GetReportSettings().printer.GetDevMode());
            EXPECT_EQ(GetReportSettings().printer.GetDevMode()->dmOrientation, DMORIENT_LANDSCAPE);
        }
    }
}

// With everyone photographed the page shows the title and the headers only.
TEST_F(UnphotographedTest, AFullyPhotographedJobPrintsTitleAndHeaders)
{
    photograph(subject("Pam", "Photo", folder("Class 1")), 1);
    onOptions(QStringLiteral("Reports"), QStringLiteral("[name]"));
    ASSERT_TRUE(document->OnCmdMsg(doccmd::kReportUnphotographed));
    EXPECT_EQ(body(), QStringList());
    EXPECT_EQ(info(QStringLiteral("Pages")), "1");
}

// The command ends quietly after Cancel, and when the chosen printer gives no settings; it raises the
// pre-print event first either way. It is grey without a job.
TEST_F(UnphotographedTest, EndsQuietlyWithoutOkOrSettings)
{
    makeJob();
    PrePrints events;
    document->Attach(&events);
    onOptions(QStringLiteral("Reports"), QStringLiteral("[name]"), false);
    ASSERT_TRUE(document->OnCmdMsg(doccmd::kReportUnphotographed));
    // Opens for the list, but not for its settings.
    backend.printers["archive"].opens = false;
    onOptions(QStringLiteral("archive"), QStringLiteral("[name]"));
    ASSERT_TRUE(document->OnCmdMsg(doccmd::kReportUnphotographed));
    EXPECT_EQ(events.count, 2);
    EXPECT_EQ(backend.documentsSent, 0);
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(GetReportSettings().printer.GetName(), "archive");

    auto enabled = [&] {
        ui::CmdUI state(doccmd::kReportUnphotographed);
        ui::CmdCall call{ui::CN_UPDATE_COMMAND_UI, &state};
        document->OnCmdMsg(doccmd::kReportUnphotographed, call);
        return state.handled && state.enabled;
    };
    EXPECT_TRUE(enabled());
    document->CloseJob();
    EXPECT_FALSE(enabled());
}

// A subject counts as photographed when one of its match entries has an image.
TEST_F(UnphotographedTest, PhotographedMeansAnEntryWithAnImage)
{
    const CString none = subject("No", "Entry");
    const CString planned = subject("Only", "Planned");
    const CString taken = subject("Has", "Image");
    const CString both = subject("Planned", "AndTaken");
    plan(planned, 1);
    photograph(taken, 2);
    plan(both, 3);
    photograph(both, 4);
    EXPECT_FALSE(document->IsItemPhotographed(none));
    EXPECT_FALSE(document->IsItemPhotographed(planned));
    EXPECT_TRUE(document->IsItemPhotographed(taken));
    EXPECT_TRUE(document->IsItemPhotographed(both));
}
