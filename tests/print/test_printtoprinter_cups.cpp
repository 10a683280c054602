// The printer outputs on a real CUPS queue (tests/print/with_cups.sh): a job printed to a file is a
// PDF of its pages that poppler reads back like the page rendered to a bitmap, and a job sent to the
// queue arrives as one document or, page by page, as one each. Elsewhere they skip.
#include "print/outputs/printoutput.h"

#include "print/print.h"
#include "print/dialogs/printingdlg.h"
#include "print/outputs/printtobitmap.h"
#include "tests/foundation/python.h"
#include "tests/platform/settingsfixture.h"
#include "tests/platform/ui/uitest.h"
#include "tests/print/jobdocument.h"
#include "tests/print/patternpage.h"
#include "tests/print/printdlgtest.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

using printdlgtest::ResetPrintSettings;
using printtest::PatternPage;

namespace {

constexpr char kQueue[] = "StudioTest";
constexpr int kArrivalMilliseconds = 60000;
constexpr int kCompareDpi = 50;

QString pdfinfo(const QString &path)
{
    QProcess info;
    for (int attempt = 0; attempt < 50; ++attempt) {
        info.start("pdfinfo", {"-f", "1", "-l", "99", path});
        EXPECT_TRUE(info.waitForFinished(30000));
        if (info.exitCode() == 0)
            break;
        QThread::msleep(100); // still being written
    }
    return QString::fromUtf8(info.readAllStandardOutput() + info.readAllStandardError());
}

// "Pages: n" and each page's size in points, as pdfinfo reports them.
QString pagesAndSizes(const QString &path)
{
    const QString out = pdfinfo(path);
    QStringList found;
    const QRegularExpressionMatch pages = QRegularExpression("Pages:\\s+(\\d+)").match(out);
    found << (pages.hasMatch() ? pages.captured(1) : QString("?"));
    QRegularExpressionMatchIterator sizes =
        QRegularExpression("Page\\s+\\d+ size:\\s+([\\d.]+ x [\\d.]+)").globalMatch(out);
    while (sizes.hasNext())
        found << sizes.next().captured(1);
    return found.join(", ");
}

// Texts that begin with a number ended by `separator`, in the order of those numbers.
void sortByLeadingNumber(QStringList &texts, QChar separator)
{
    std::sort(texts.begin(), texts.end(), [separator](const QString &x, const QString &y) {
        return x.section(separator, 0, 0).toInt() < y.section(separator, 0, 0).toInt();
    });
}

// The jobs the scheduler holds for the queue, in job order, each as "<job id> <copies> <job name>".
// The scheduler keeps ended jobs, and shows their names to their owner only: the request is the
// user's, as the jobs are. "copies" reads 1 where a job does not carry it.
QStringList cupsJobs(const QString &folder)
{
    const QString request = QDir(folder).filePath("get-jobs.test");
    QFile file(request);
    if (!file.open(QIODevice::WriteOnly))
        return {"cannot write " + request};
    file.write(R"({
    OPERATION Get-Jobs
    GROUP operation-attributes-tag
    ATTR charset attributes-charset utf-8
    ATTR language attributes-natural-language en
    ATTR uri printer-uri $uri
    ATTR name requesting-user-name $user
    ATTR keyword which-jobs all
    ATTR keyword requested-attributes job-id,copies,job-name
    STATUS successful-ok
    DISPLAY job-id
    DISPLAY copies
    DISPLAY job-name
}
)");
    file.close();
    QProcess ipptool;
    ipptool.start("ipptool",
                  {"-c", QString("ipp://%1/printers/%2").arg(qEnvironmentVariable("CUPS_SERVER"), kQueue), request});
    if (!ipptool.waitForFinished(30000) || ipptool.exitCode() != 0)
        return {"ipptool: " + QString::fromUtf8(ipptool.readAllStandardError() + ipptool.readAllStandardOutput())};
    QStringList jobs;
    // A header line, then a line a job: id, copies (empty when absent) and name, the name quoted.
    const QStringList lines = QString::fromUtf8(ipptool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(1)) {
        const QRegularExpressionMatch job = QRegularExpression("^(\\d+),(\\d*),\"?([^\"]*)\"?$").match(line);
        if (!job.hasMatch())
            return {"unread line: " + line};
        jobs << QString("%1 %2 %3")
                    .arg(job.captured(1), job.captured(2).isEmpty() ? "1" : job.captured(2), job.captured(3));
    }
    sortByLeadingNumber(jobs, ' ');
    return jobs;
}

class CupsPrinterOutput : public SettingsTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TESSALIN_CUPS_TESTS"))
            GTEST_SKIP() << "needs the CUPS scheduler that tests/print/with_cups.sh starts";
        SettingsTest::SetUp();
        static int argc = 1;
        static char name[] = "test_print";
        static char *argv[] = {name, nullptr};
        if (!qApp)
            new QApplication(argc, argv);
        uitest::App();
        RegisterImagingClasses();
        ResetPrintSettings();
        RegisterPrintSettings(&CPrint::GetInstance());
        ASSERT_TRUE(m_dir.isValid());
        CPrint &print = CPrint::GetInstance();
        print.SetPrinter(PrinterChoice(CString(kQueue)));
        print.FilenamePathPrinter = CString(m_dir.path());
        print.BackprintText = CString();
        m_dialog = std::make_unique<CPrintingDlg>();
        ASSERT_TRUE(m_dialog->Create());
    }
    void TearDown() override
    {
        RegisterPrintSettings(nullptr);
        ResetPrintSettings();
        SettingsTest::TearDown();
    }

    // The pages with their copies (1 for each without).
    bool printJob(CPrintTo &output, std::initializer_list<CPage *> pages, const std::vector<int> &copies = {})
    {
        if (!output.BeginJob(m_dialog.get(), int(pages.size())))
            return false;
        bool ok = true;
        std::size_t i = 0;
        for (CPage *page : pages) {
            ok = ok && output.Print(*page, i < copies.size() ? copies[i] : 1, -1);
            ++i;
        }
        return output.EndJob(ok) && ok;
    }

    QTemporaryDir m_dir;
    uitest::ScriptedPrompter m_prompter;
    printtest::JobDocument m_doc;
    std::unique_ptr<CPrintingDlg> m_dialog;
};

} // namespace

TEST_F(CupsPrinterOutput, AJobPrintedToFileIsAPdfOfItsPages)
{
    CPrint &print = CPrint::GetInstance();
    print.ToFile = 1;
    print.PickBestSize = 1;
    const QString chosen = m_dir.filePath("job.prn");
    m_prompter.onDialog = [&](QDialog &box) {
        auto *files = qobject_cast<QFileDialog *>(&box);
        if (!files)
            return int(QDialog::Rejected);
        files->selectFile(chosen);
        return int(QDialog::Accepted);
    };
    PatternPage letter(8.5, 11), legal(8.5, 14, 0xFF0000);
    letter.description = CString("letter");
    std::unique_ptr<CPrintTo> output = CreatePrintOutput(m_doc.document.get());
    ASSERT_TRUE(printJob(*output, {&letter, &legal}));
    EXPECT_EQ(pagesAndSizes(chosen), "2, 612 x 792, 612 x 1008");

    // The first page as poppler draws it against the same page rendered to a bitmap.
    QProcess raster;
    raster.start("pdftoppm", {"-r", QString::number(kCompareDpi), "-f", "1", "-l", "1", "-png", "-singlefile", chosen,
                              m_dir.filePath("printed")});
    ASSERT_TRUE(raster.waitForFinished(60000));
    ASSERT_EQ(raster.exitCode(), 0) << raster.readAllStandardError().toStdString();
    print.ToScript = kOutputBitmaps;
    print.FilenamePathBitmap = CString(m_dir.filePath("bitmaps"));
    print.BitmapDPI = kCompareDpi;
    print.BitmapFormat = BITMAP_FILE_PNG;
    print.FilenameExt = CString("png");
    print.FilenameUse = 3;
    CPrintToBitmap bitmaps(m_doc.document.get());
    ASSERT_TRUE(printJob(bitmaps, {&letter}));
    const QStringList written = QDir(m_dir.filePath("bitmaps")).entryList({"*.png"}, QDir::Files);
    ASSERT_EQ(written.size(), 1);
    // The harness's queue prints in monochrome, which Qt writes as its grey of each colour
    // ((11 r + 16 g + 5 b) / 32); the bitmap is turned grey the same way before the comparison.
    const QByteArray result =
        RunPython(QString(R"(
from PIL import Image, ImageChops, ImageStat
a = Image.open('%1').convert('L')
b = Image.open('%2').convert('RGB')
b = Image.frombytes('L', b.size, bytes((11 * r + 16 * g + 5 * bl) // 32 for r, g, bl in b.getdata()))
if a.size != b.size:
    print('sizes', a.size, b.size)
else:
    mean = ImageStat.Stat(ImageChops.difference(a, b)).mean[0]
    print(mean <= 3, mean)
)")
                      .arg(m_dir.filePath("printed.png"), m_dir.filePath("bitmaps/" + written[0])));
    EXPECT_TRUE(result.startsWith("True")) << result.toStdString();
}

TEST_F(CupsPrinterOutput, AJobArrivesAsOneDocumentOrOneForEachPage)
{
    CPrint &print = CPrint::GetInstance();
    print.PickBestSize = 1;
    const QDir received(qEnvironmentVariable("TESSALIN_CUPS_RECEIVED"));
    struct Case {
        bool separate;
        std::vector<int> copies; // of the pages A, B and C
        QStringList documents;   // each: pages and sizes
        QStringList names;
        QStringList jobs; // the scheduler's: copies and job name
    } cases[] = {
        // The pages of the one job are all Letter pages: CUPS prints a job on the job's paper.
        {false,
         {2, 2, 2},
         {"3, 612 x 792, 612 x 792, 612 x 792"},
         {"spring_2026_-_tessalin"},
         {"2 Spring 2026 - Tessalin"}},
        {true, {1, 2, 3}, {"1, 612 x 792", "1, 612 x 1008", "1, 612 x 792"}, {"a", "b", "c"}, {"1 A", "2 B", "3 C"}},
        // The job has its first page's count: a page asking for more is in the document again, as
        // many times as the job's count needs (rounded up where it does not divide).
        {false,
         {1, 3, 2},
         {"6, 612 x 792, 612 x 792, 612 x 792, 612 x 792, 612 x 792, 612 x 792"},
         {"spring_2026_-_tessalin"},
         {"1 Spring 2026 - Tessalin"}},
        {false,
         {2, 4, 3},
         {"5, 612 x 792, 612 x 792, 612 x 792, 612 x 792, 612 x 792"},
         {"spring_2026_-_tessalin"},
         {"2 Spring 2026 - Tessalin"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.separate);
        print.SendSeparatePages = c.separate;
        const QStringList before = received.entryList(QDir::Files);
        const int jobsBefore = cupsJobs(m_dir.path()).size();
        PatternPage a(8, 10), b(8.5, c.separate ? 13 : 11), cc(7, 9);
        a.description = CString("A");
        b.description = CString("B");
        cc.description = CString("C");
        std::unique_ptr<CPrintTo> output = CreatePrintOutput(m_doc.document.get());
        ASSERT_TRUE(printJob(*output, {&a, &b, &cc}, c.copies));
        QStringList arrived;
        QElapsedTimer waited;
        waited.start();
        while (arrived.size() < c.documents.size() && waited.elapsed() < kArrivalMilliseconds) {
            QThread::msleep(200);
            arrived.clear();
            for (const QString &file : received.entryList(QDir::Files, QDir::Name))
                if (!before.contains(file))
                    arrived << file;
        }
        ASSERT_EQ(arrived.size(), c.documents.size()) << arrived.join(" ").toStdString();
        // Kept as "<job id>-<job name>.<type>", the name in lower case with "_" for spaces: in job
        // order, named after the job or the page.
        sortByLeadingNumber(arrived, '-');
        QStringList documents, names;
        for (const QString &file : arrived) {
            documents << pagesAndSizes(received.filePath(file));
            names << file.section('-', 1).section('.', 0, 0);
        }
        EXPECT_EQ(documents, c.documents);
        EXPECT_EQ(names, c.names);
        // The job's count travels as the job's attribute.
        QStringList jobs;
        for (const QString &job : cupsJobs(m_dir.path()).mid(jobsBefore))
            jobs << job.section(' ', 1);
        EXPECT_EQ(jobs.join(" | ").toStdString(), c.jobs.join(" | ").toStdString());
    }
}
