// The printer outputs over the scripted printer backend: one document per job or per page and piece,
// their names and copies, the studio driver's cut and backprint packets (checked against Python's
// struct), page sizes in other units, numbered files, the save dialog, and the files a "(Z)" driver
// writes turned to the page (read back with PIL).
#include "print/outputs/printtoprinter.h"

#include "print/indexline.h"
#include "print/print.h"
#include "print/dialogs/printingdlg.h"
#include "print/outputs/printoutput.h"
#include "print/outputs/studiodriver.h"
#include "tests/foundation/python.h"
#include "tests/platform/ui/uitest.h"
#include "tests/print/patternpage.h"
#include "tests/print/jobdocument.h"
#include "tests/print/printdlgtest.h"
#include "tests/print/printtesting.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

using namespace printdlgtest;
using printtest::JobDocument;
using printtest::PatternPage;

namespace {

// The fake's A4 sheet at 100 dpi, in pixels.
constexpr int kA4Width = 827;
constexpr int kA4Height = 1169;

// The sixteen bytes are copied, so the result does not depend on the lifetime of the array passed
// in.
QByteArray bytesOf(const std::array<BYTE, 16> &value)
{
    return QByteArray(reinterpret_cast<const char *>(value.data()), int(value.size()));
}

// Builds the driver's capability answer: sixteen bytes, zero but for two little-endian words at
// offsets 8 and 12. These are the numbers of cuts allowed per piece in each direction. The offsets
// must match what the output reads, or the tests with limits of 1 and 3 lose their meaning.
QByteArray capabilities(DWORD direction1, DWORD direction2)
{
    QByteArray answer(16, '\0');
    qToLittleEndian<quint32>(direction1, answer.data() + 8);
    qToLittleEndian<quint32>(direction2, answer.data() + 12);
    return answer;
}

// A pattern page whose size is given in other units.
class UnitPage : public PatternPage {
public:
    // The pattern itself is built as 4 x 6 whatever the size passed in; just the answer of
    // GetPageSize changes, and its unit travels inside the size.
    UnitPage(const hvzImage::THvzSize &size) : PatternPage(4, 6), m_size(size) {}
    hvzImage::THvzSize GetPageSize() override { return m_size; }

private:
    hvzImage::THvzSize m_size;
};

// Fixture for all the tests below. It sets up two fake printers, "Photo" as the default and
// "Studio" with the studio driver's answers, and keeps the last output and dialog as members so
// that a test can ask them about the job after printJob returns.
class PrinterOutputTest : public PrintTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first here and last in TearDown, so its state surrounds everything
        // added by this class.
        PrintTest::SetUp();
        uitest::App();
        RegisterImagingClasses();
        ResetPrintSettings();
        RegisterPrintSettings(&CPrint::GetInstance());
        // A fatal failure in SetUp keeps the test body from running, so no test prints files into
        // a folder that could not be made.
        ASSERT_TRUE(m_dir.isValid());
        // A copy, so the answers added below belong to "Studio" alone and "Photo" stays a printer
        // that does not answer as a studio driver.
        FakePrinter studio = photo();
        // Each entry maps an escape command to the return value and the reply bytes the fake
        // gives. Tests overwrite single entries to change one answer, such as a lower cut limit or
        // a refused backprint.
        studio.escapeAnswers = {{kStudioRecognise, {1, bytesOf(kStudioDriverAnswer)}},
                                {kStudioCapabilities, {1, capabilities(3, 3)}},
                                {kStudioCutPositions, {1, {}}},
                                {kStudioBackprintQuery, {1, QByteArray(4, '\1')}},
                                {kStudioBackprintText, {1, {}}}};
        backend.printers["Studio"] = studio;
        CPrint &print = CPrint::GetInstance();
        // Tests that need another printer select it themselves, after this default.
        print.SetPrinter(PrinterChoice(CString("Photo")));
        print.FilenamePathPrinter = CString(m_dir.path());
        print.BackprintText = CString();
    }
    // The settings are unregistered before they are reset, the reverse of the order in SetUp.
    void TearDown() override
    {
        RegisterPrintSettings(nullptr);
        ResetPrintSettings();
        PrintTest::TearDown();
    }

    // One job of the pages through the factory's output; whether every page printed.
    bool printJob(std::initializer_list<CPage *> pages, int copies = 1)
    {
        // Replaces the output of an earlier call, so HasError and its companions speak of the
        // latest job. The settings are read by the factory here, which means a test must set them
        // before calling.
        m_output = CreatePrintOutput(m_doc.document.get());
        // A dialog already in place is used again. The cancel test relies on this: it stores its
        // own dialog first and clicks its button from inside a page.
        if (!m_dialog) {
            m_dialog = std::make_unique<CPrintingDlg>();
            // An ASSERT cannot stand here, because it returns without a value and this method
            // returns a bool.
            EXPECT_TRUE(m_dialog->Create());
        }
        // A job that could not begin is not ended either; EndJob belongs to a successful BeginJob.
        if (!m_output->BeginJob(m_dialog.get(), int(pages.size())))
            return false;
        bool ok = true;
        // After the first failed page the short circuit skips Print for the rest, but the loop
        // still runs out and EndJob is reached.
        for (CPage *page : pages)
            ok = ok && m_output->Print(*page, copies, -1);
        // EndJob comes first in the expression so that it also runs after a failed page, where it
        // is told false; with the operands swapped a failed job would never be closed.
        return m_output->EndJob(ok) && ok;
    }
    // The studio driver's packets of one command, in the order sent.
    std::vector<QByteArray> packets(DWORD command) const
    {
        // Filters on the first little-endian word of the data sent, which holds the command. The
        // length check comes before the read, so escapes with fewer than four bytes are passed
        // over and not read beyond their end.
        std::vector<QByteArray> found;
        for (const auto &escape : backend.escapes)
            if (escape.second.size() >= 4 && qFromLittleEndian<quint32>(escape.second.constData()) == command)
                found.push_back(escape.second);
        return found;
    }
    // Gives one name per printed page, not per document: three pages in one job give the same name
    // three times.
    QStringList documents() const
    {
        QStringList names;
        for (const FakePrintedPage &page : backend.pages)
            names << page.document;
        return names;
    }

    // The folder and the files in it are deleted when the fixture is destroyed.
    QTemporaryDir m_dir;
    // Stands in for the user: onDialog answers a dialog, and boxes collects the message boxes
    // shown.
    uitest::ScriptedPrompter m_prompter;
    JobDocument m_doc{};
    // Kept after the job because the error tests read its code and text once printJob has
    // returned.
    std::unique_ptr<CPrintTo> m_output;
    std::unique_ptr<CPrintingDlg> m_dialog;
};

} // namespace

// In one job the name comes from the job's document and repeats for each page; with separate pages
// each document is named after its page's description. Two copies are asked for to see that the
// count reaches the printer settings and does not add documents.
TEST_F(PrinterOutputTest, OneJobIsOneDocumentAndSeparatePagesAreOneEach)
{
    struct Case {
        bool separate;
        int documents;
        QStringList names;
    } cases[] = {
        {false, 1, {"Spring 2026 - Tessalin", "Spring 2026 - Tessalin", "Spring 2026 - Tessalin"}},
        {true, 3, {"A", "B", "C"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.separate);
        // The fake gathers results across jobs, so both are cleared or the second case would count
        // the first one's pages.
        backend.pages.clear();
        backend.documentsSent = 0;
        CPrint::GetInstance().SendSeparatePages = c.separate;
        PatternPage a(4, 6), b(4, 6), cc(4, 6);
        a.description = CString("A");
        b.description = CString("B");
        cc.description = CString("C");
        m_output = CreatePrintOutput(m_doc.document.get());
        std::unique_ptr<CPrintingDlg> dialog = std::make_unique<CPrintingDlg>();
        ASSERT_TRUE(dialog->Create());
        ASSERT_TRUE(m_output->BeginJob(dialog.get(), 3));
        for (CPage *page : {&a, &b, &cc})
            ASSERT_TRUE(m_output->Print(*page, 2, -1));
        ASSERT_TRUE(m_output->EndJob(true));
        EXPECT_EQ(backend.documentsSent, c.documents);
        EXPECT_EQ(documents(), c.names);
        // The copies are handed to the printer through its DEVMODE, so the last reset must carry
        // 2.
        ASSERT_FALSE(backend.resets.empty());
        EXPECT_EQ(backend.resets.back().dmCopies, 2);
        // The page is drawn: the marker at the top left of the printed 4 x 6 inch page, centred on A4.
        const QImage &printed = backend.pages.front().picture;
        // The 4 x 6 page covers 400 x 600 pixels at 100 dpi, so its corner is at (213, 284) and
        // the point tested is (223, 294), ten pixels inside the marker. The mask in the check
        // below drops the alpha byte.
        const QPoint corner((kA4Width - 400) / 2 + 10, (kA4Height - 600) / 2 + 10);
        EXPECT_EQ(printed.pixel(corner) & 0xFFFFFF, 0xFF0000u);
    }
}

// Prints eighteen jobs, two cut directions by nine alignments, and compares all their packets in a
// single Python run.
TEST_F(PrinterOutputTest, CutPiecesSendTheirPositionsInMicrometresForEveryAlignment)
{
    CPrint &print = CPrint::GetInstance();
    print.SetPrinter(PrinterChoice(CString("Studio")));
    // Three pieces along the cut axis with 1, 2 and 1 cut positions.
    const std::vector<CCutMark> marks = {{0.5, false, false}, {1.0, true, false}, {1.25, false, false},
                                         {1.5, false, false}, {2.0, true, false}, {2.5, false, false}};
    // Holds one array of packets per job in loop order. The script walks it with a single index,
    // so its loops must nest the same way, direction outside and alignment inside.
    QJsonArray sent;
    for (int direction = 1; direction <= 2; ++direction)
        for (int align = 1; align <= 9; ++align) {
            // Without this the packets of earlier jobs would be counted again for this one.
            backend.escapes.clear();
            print.Align = align;
            // Direction 1 cuts along a 3 x 2 inch page into portrait pieces; direction 2 along a 2 x 3
            // inch page into landscape ones.
            PatternPage page(direction == 1 ? 3 : 2, direction == 1 ? 2 : 3);
            // Unit 3 is inches, as in the page sizes of the millimetre and twips test.
            page.marks.Units = 3;
            page.marks.Horizontal = direction == 1;
            // A mark whose second value is true ends a piece, and later positions count from it.
            // With splits at 1.0 and 2.0, the marks at 1.25 and 1.5 become 0.25 and 0.5 in the
            // second piece, and 2.5 becomes 0.5 in the third.
            page.marks.Marks = marks;
            ASSERT_TRUE(printJob({&page}));
            QJsonArray packetsHex;
            for (const QByteArray &packet : packets(kStudioCutPositions))
                packetsHex.append(QString::fromLatin1(packet.toHex()));
            sent.append(packetsHex);
        }
    // Rebuilds each packet as command, driver id, a 1, the cut counts of both directions, the
    // positions and a closing zero. A position is the cut within the piece plus the piece's offset
    // on the paper. With 8.27 - 1 = 7.27 inches of room, a cut at 0.5 inches is 12700 at the near
    // edge, 105029 centred and 197358 at the far edge.
    const QByteArray result = RunPython(QString(R"(
import json, struct, sys
sent = json.load(sys.stdin)
ident = bytes.fromhex('%1')
a4w = %2 / 100
pieces = [[0.5], [0.25, 0.5], [0.5]]
bad = []
i = 0
for direction in (1, 2):
    # Portrait pieces of 1 x 2 inches on portrait A4 (room across its width), landscape ones of
    # 2 x 1 on landscape A4 (room across its height): the same room either way.
    room = a4w - 1
    for align in range(1, 10):
        start = {1: (2, 3, 6), 2: (2, 4, 8)}[direction]
        end = {1: (4, 5, 7), 2: (3, 5, 9)}[direction]
        offset = 0 if align in start else room if align in end else room / 2
        expected = []
        for positions in pieces:
            counts = (len(positions), 0) if direction == 1 else (0, len(positions))
            micrometres = [int((p + offset) * 25400 + 0.5) for p in positions]
            expected.append((struct.pack('<I', 65) + ident + struct.pack('<3I', 1, *counts)
                             + struct.pack('<%dI' % len(positions), *micrometres) + struct.pack('<I', 0)).hex())
        if sent[i] != expected:
            bad.append((direction, align, sent[i], expected))
        i += 1
print(bad or 'same')
)")
                                            .arg(QString::fromLatin1(bytesOf(kStudioDriverId).toHex()))
                                            .arg(kA4Width),
                                        QJsonDocument(sent).toJson());
    // On a mismatch the script prints the direction, alignment and both packet lists instead, so
    // the failure message shows what differed.
    EXPECT_EQ(result.trimmed(), "same");
}

TEST_F(PrinterOutputTest, OnePieceAndPlainPagesClearTheCutsAndTooManyCutsSendNone)
{
    CPrint &print = CPrint::GetInstance();
    print.SetPrinter(PrinterChoice(CString("Studio")));
    const QByteArray ident = bytesOf(kStudioDriverId);
    // Builds a whole packet from the words after the driver id, so the cases list just the part
    // that varies.
    const auto cuts = [&ident](std::vector<quint32> words) {
        QByteArray packet(4, '\0');
        qToLittleEndian<quint32>(kStudioCutPositions, packet.data());
        packet += ident;
        for (quint32 word : words) {
            QByteArray bytes(4, '\0');
            qToLittleEndian<quint32>(word, bytes.data());
            packet += bytes;
        }
        return packet;
    };
    // Both counts are zero and no position follows. Plain pages must send it too, or the driver
    // would keep the cuts of an earlier print.
    const QByteArray clear = cuts({1, 0, 0, 0});
    struct Case {
        const char *name;
        bool cutMarksOn;
        std::vector<CCutMark> marks;
        DWORD allowed;
        // The last case has three pieces but two packets: the second piece, with two cuts where
        // one is allowed, sends none at all, and the third sends the clearing one. The position is
        // (3.635 + 0.5) * 25400 = 105029.
        std::vector<QByteArray> expected;
    } cases[] = {
        {"plain page", true, {}, 3, {clear}},
        {"cut marks off", false, {{1.0, true, false}}, 3, {clear}},
        {"one piece", true, {{0.5, false, false}}, 3, {clear}},
        // Portrait pieces of 1 x 2 inches centred on portrait A4: offset (8.27 - 1) / 2 inches. The
        // third piece has no cuts, within what the driver allows.
        {"second piece has too many cuts",
         true,
         {{0.5, false, false}, {1.0, true, false}, {1.25, false, false}, {1.5, false, false}, {2.0, true, false}},
         1,
         {cuts({1, 1, 0, 105029, 0}), cuts({1, 0, 0, 0})}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.escapes.clear();
        // The limit is part of the fake driver's answer, so it has to be in place before the job
        // starts.
        backend.printers["Studio"].escapeAnswers[kStudioCapabilities] = {1, capabilities(c.allowed, c.allowed)};
        print.CutMarksOn = c.cutMarksOn;
        PatternPage page(3, 2);
        page.marks.Units = 3;
        page.marks.Marks = c.marks;
        ASSERT_TRUE(printJob({&page}));
        EXPECT_EQ(packets(kStudioCutPositions), c.expected);
    }
    // Another printer is never sent a cut or backprint packet.
    backend.escapes.clear();
    // The page keeps a real split mark, so the absence of packets comes from the printer and not
    // from a page without cuts.
    print.SetPrinter(PrinterChoice(CString("Photo")));
    PatternPage page(3, 2);
    page.marks.Units = 3;
    page.marks.Marks = {{1.0, true, false}};
    ASSERT_TRUE(printJob({&page}));
    EXPECT_TRUE(packets(kStudioCutPositions).empty());
    EXPECT_TRUE(packets(kStudioBackprintText).empty());
}

// The query is sent once in each case, whatever its answer; the text follows just for a return
// value above zero. Both 0 and -1 count as a refusal.
TEST_F(PrinterOutputTest, BackprintGoesOnlyAfterAPositiveAnswer)
{
    CPrint &print = CPrint::GetInstance();
    print.SetPrinter(PrinterChoice(CString("Studio")));
    // The placeholder is replaced by the page's description, which the sent packet must contain.
    print.BackprintText = CString("@page");
    for (int answer : {1, 0, -1}) {
        SCOPED_TRACE(answer);
        backend.escapes.clear();
        // The reply bytes stay the same in all three rounds, so the return value alone decides.
        backend.printers["Studio"].escapeAnswers[kStudioBackprintQuery] = {answer, QByteArray(4, '\1')};
        PatternPage page(4, 6);
        page.description = CString("Smith");
        ASSERT_TRUE(printJob({&page}));
        EXPECT_EQ(packets(kStudioBackprintQuery).size(), 1u);
        const std::vector<QByteArray> texts = packets(kStudioBackprintText);
        // Has to be fatal, since front() below needs an element.
        ASSERT_EQ(texts.size(), answer > 0 ? 1u : 0u);
        if (answer > 0)
            EXPECT_TRUE(texts.front().contains("Smith")) << texts.front().toHex().toStdString();
    }
}

TEST_F(PrinterOutputTest, MillimetreAndTwipsPagesAreSizedInInchesBeforeThePaperIsPicked)
{
    CPrint &print = CPrint::GetInstance();
    print.PickBestSize = 1;
    // 4 x 6 and 8 x 10 inches in each unit; 152.4 mm divides to just over 6 inches.
    const hvzImage::THvzSize sizes[][3] = {
        {{3, 4, 6, 0}, {4, 101.6, 152.4, 0}, {5, 5760, 8640, 0}},
        {{3, 8, 10, 0}, {4, 203.2, 254, 0}, {5, 11520, 14400, 0}},
    };
    // Each row is one size in inches, millimetres and twips, with 1440 twips to the inch: 4 x 1440
    // = 5760. All three must lead to the same paper and orientation.
    for (const auto &same : sizes) {
        std::vector<DEVMODE> picked;
        for (const hvzImage::THvzSize &size : same) {
            backend.resets.clear();
            UnitPage page(size);
            ASSERT_TRUE(printJob({&page}));
            ASSERT_FALSE(backend.resets.empty());
            picked.push_back(backend.resets.back());
        }
        SCOPED_TRACE(same[0].w);
        // Ties the inch page to the expected paper; the loop below then compares the other units
        // with it, so three equal but wrong choices would not pass.
        EXPECT_EQ(picked[0].dmPaperSize, same[0].w == 4 ? k6x4 : k8x10);
        for (const DEVMODE &mode : picked) {
            EXPECT_EQ(mode.dmPaperSize, picked[0].dmPaperSize);
            EXPECT_EQ(mode.dmOrientation, picked[0].dmOrientation);
        }
    }
}

// With use 2 the three pages take 5, 6 and 7 and leave 8 as the next number; with use 3 the names
// come from elsewhere and the counter must stay at 5.
TEST_F(PrinterOutputTest, PagesPrintedIntoFilesTakeConsecutiveNumbersOnlyByNumber)
{
    CPrint &print = CPrint::GetInstance();
    print.ToFile = 2;
    for (int use : {2, 3}) {
        SCOPED_TRACE(use);
        backend.pages.clear();
        print.FilenameUse = use;
        // Set again in each round because the numbered round moves it on.
        print.FilenameNextNo = 5;
        PatternPage a(4, 6), b(4, 6), c(4, 6);
        a.description = CString("A");
        b.description = CString("B");
        c.description = CString("C");
        ASSERT_TRUE(printJob({&a, &b, &c}));
        QStringList files;
        for (const FakePrintedPage &page : backend.pages) {
            // Both sides go through absolutePath so that they are compared in the same form.
            EXPECT_EQ(QFileInfo(page.outputFile).absolutePath(), QDir(m_dir.path()).absolutePath());
            files << QFileInfo(page.outputFile).fileName();
        }
        EXPECT_EQ(files.size(), 3);
        if (use == 2) {
            EXPECT_EQ(print.FilenameNextNo, 8);
            EXPECT_TRUE(files[0].startsWith("5") && files[1].startsWith("6") && files[2].startsWith("7"))
                << files.join(" ").toStdString();
        } else {
            EXPECT_EQ(print.FilenameNextNo, 5);
        }
    }
}

// The first job accepts a file in the dialog; the second has no handler, which acts as a cancel. A
// cancel must print nothing, show no box and leave no error, though printJob returns false.
TEST_F(PrinterOutputTest, TheSaveDialogChoosesTheFileAndItsCancelStopsSilently)
{
    CPrint &print = CPrint::GetInstance();
    print.ToFile = 1;
    QString title, folder, suffix;
    const QString chosen = m_dir.filePath("job.prn");
    // Both returns are cast to int because a lambda without a declared return type needs them to
    // agree.
    m_prompter.onDialog = [&](QDialog &box) {
        auto *files = qobject_cast<QFileDialog *>(&box);
        EXPECT_TRUE(files);
        if (!files)
            return int(QDialog::Rejected);
        title = files->windowTitle();
        folder = files->directory().absolutePath();
        suffix = files->defaultSuffix();
        files->selectFile(chosen);
        return int(QDialog::Accepted);
    };
    PatternPage a(4, 6), b(4, 6);
    ASSERT_TRUE(printJob({&a, &b}));
    EXPECT_EQ(title, "Print to file");
    EXPECT_EQ(folder, QDir(m_dir.path()).absolutePath());
    EXPECT_EQ(suffix, "prn");
    // Two pages but one document: the dialog's choice applies to the whole job.
    ASSERT_EQ(backend.pages.size(), 2u);
    EXPECT_EQ(backend.pages[0].outputFile, chosen);
    EXPECT_EQ(backend.documentsSent, 1);

    backend.pages.clear();
    m_prompter.onDialog = nullptr;
    EXPECT_FALSE(printJob({&a}));
    EXPECT_FALSE(m_output->HasError());
    EXPECT_TRUE(backend.pages.empty());
    EXPECT_TRUE(m_prompter.boxes.empty());
}

// Prints a 6 x 4 page on a printer whose default paper is 4 x 6 portrait, then reads the written
// file back to see that it was turned and kept its format.
TEST_F(PrinterOutputTest, AFileDriverPageInTheOtherOrientationIsTurnedInItsFormat)
{
    FakePrinter files = photo();
    files.driver = QStringLiteral("Photo File Writer (Z)");
    files.defaults = FakePaperSettings(k4x6, DMORIENT_PORTRAIT);
    backend.printers["Files"] = files;
    CPrint &print = CPrint::GetInstance();
    print.SetPrinter(PrinterChoice(CString("Files")));
    print.FilenameUse = 3;
    print.FilenameExt = CString("jpg");
    // ToFile is not set in this test, so the choice of files must come from the printer itself.
    ASSERT_EQ(ChoosePrintOutput(print), PrintOutputKind::PrinterPagesToFile);
    PatternPage page(6, 4);
    page.description = CString("wide");
    ASSERT_TRUE(printJob({&page}));
    ASSERT_EQ(backend.pages.size(), 1u);
    const QString path = backend.pages[0].outputFile;
    // The picture as the fake driver received it, still wide; the file's size is compared with it,
    // width and height swapped.
    const QImage printed = backend.pages[0].picture;
    ASSERT_GT(printed.width(), printed.height());
    // Turned a quarter clockwise: the marker moves from the top left to the top right corner.
    const QByteArray result = RunPython(QString(R"(
import io
from PIL import Image
im = Image.open('%1')
reference = io.BytesIO()
Image.new('RGB', (8, 8)).save(reference, 'JPEG', quality=90)
rgb = im.convert('RGB')
w, h = im.size
def red(p): return p[0] > 200 and p[1] < 80 and p[2] < 80
print(im.format, w, h, Image.open(reference).quantization == im.quantization,
      red(rgb.getpixel((w - 5, 5))), red(rgb.getpixel((5, 5))))
)")
                                            .arg(path));
    // Expects, in order, the format, the swapped size, the same quantization tables as a JPEG
    // saved at quality 90, red near the top right and no red near the top left. The script's
    // colour limits are loose because JPEG does not keep exact values.
    EXPECT_EQ(QString::fromUtf8(result).trimmed(),
              QString("JPEG %1 %2 True True False").arg(printed.height()).arg(printed.width()));
}

// Each case breaks the second page or the printer while the first page is sound. An error must be
// kept in the output for the caller, with its code and text.
TEST_F(PrinterOutputTest, FailuresAreRecordedUnshownAndDropTheDocument)
{
    CPrint &print = CPrint::GetInstance();
    struct Case {
        const char *name;
        bool separate;
        // Receives the second page, so that a drawing error strikes after one page has already
        // gone through.
        std::function<void(PatternPage &)> arrange;
        HRESULT code;
        const char *text;
        int sent;
        int aborted;
    } cases[] = {
        {"a missing printer", false,
         [](PatternPage &) { CPrint::GetInstance().SetPrinter(PrinterChoice(CString("Gone"))); },
         HRESULT_FROM_WIN32(ERROR_INVALID_PRINTER_NAME), "", 0, 0},
        {"the second page cannot start", false,
         [this](PatternPage &) {
             // The fake counts pages from 1, so this lets the first page through and fails the
             // next.
             photo().failingPage = 2;
             photo().pageError = ERROR_NOT_ENOUGH_MEMORY;
         },
         HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY), "", 0, 1},
        {"drawing fails in one job", false,
         [](PatternPage &page) { page.onDraw = [] { throw std::runtime_error("no picture"); }; }, E_FAIL, "no picture",
         0, 1},
        {"drawing fails in a page document", true,
         [](PatternPage &page) { page.onDraw = [] { throw std::runtime_error("no picture"); }; }, E_FAIL, "no picture",
         1, 1},
    };
    // In one job a failure drops the first page as well, giving 0 sent and 1 aborted. With
    // separate pages the first document is already out, giving 1 and 1. A missing printer starts
    // no document, giving 0 and 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        print.SetPrinter(PrinterChoice(CString("Photo")));
        print.SendSeparatePages = c.separate;
        // Undoes the second case, whose failing page would otherwise carry over into the drawing
        // cases.
        photo().failingPage = 0;
        backend.documentsSent = backend.documentsAborted = 0;
        m_prompter.boxes.clear();
        PatternPage first(4, 6), second(4, 6);
        c.arrange(second);
        EXPECT_FALSE(printJob({&first, &second}));
        ASSERT_TRUE(m_output->HasError());
        EXPECT_EQ(m_output->GetErrorCode(), c.code);
        EXPECT_EQ(m_output->GetErrorText(), c.text);
        EXPECT_EQ(backend.documentsSent, c.sent);
        EXPECT_EQ(backend.documentsAborted, c.aborted);
        // Both counts are zero just for the missing printer, the one case where a box is expected.
        EXPECT_EQ(m_prompter.boxes.size(), c.sent + c.aborted == 0 ? 1u : 0u) << "only the printer's own box";
    }
}

// ToFile 0 follows the separate pages setting, 1 gives one job even when separate pages are asked
// for, and 2 gives per-page output even when they are not.
TEST_F(PrinterOutputTest, TheFactoryMakesTheOneJobOrThePerPageOutput)
{
    CPrint &print = CPrint::GetInstance();
    struct Case {
        int toFile;
        bool separate;
        bool perPage;
    } cases[] = {{0, false, false}, {0, true, true}, {1, true, false}, {2, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.toFile * 10 + c.separate);
        print.ToFile = c.toFile;
        print.SendSeparatePages = c.separate;
        // No job is begun, just the type is looked at, so no document is needed.
        const std::unique_ptr<CPrintTo> output = CreatePrintOutput(nullptr);
        EXPECT_EQ(dynamic_cast<CPrintToPrinterIndividual *>(output.get()) != nullptr, c.perPage);
        EXPECT_EQ(dynamic_cast<CPrintToPrinterOne *>(output.get()) != nullptr, !c.perPage);
    }
}

TEST_F(PrinterOutputTest, ACancelEndsTheCurrentPageAndStopsWithoutAnError)
{
    for (bool separate : {false, true}) {
        SCOPED_TRACE(separate);
        CPrint::GetInstance().SendSeparatePages = separate;
        backend.documentsSent = backend.documentsAborted = 0;
        // A fresh dialog for each round, since the previous one has had its cancel clicked. It
        // must exist before printJob because the page's drawing callback uses it.
        m_dialog = std::make_unique<CPrintingDlg>();
        ASSERT_TRUE(m_dialog->Create());
        PatternPage first(4, 6), second(4, 6);
        // The click comes while the first page is being drawn, so that page has rendered once and
        // its document is dropped, while the second page is never drawn.
        first.onDraw = [this] { ClickControl(m_dialog->GetDlgItem(CPrintingDlg::IDC_ABORT)); };
        EXPECT_FALSE(printJob({&first, &second}));
        EXPECT_EQ(first.renders, 1);
        EXPECT_EQ(second.renders, 0);
        EXPECT_EQ(backend.documentsSent, 0);
        EXPECT_EQ(backend.documentsAborted, 1);
        EXPECT_FALSE(m_output->HasError());
    }
}

// The page centred on A4 leaves as much room above as below: the line goes 12 points (16 pixels)
// high and 8 pixels below the picture's last row, along its width; nothing is printed there while it
// is off.
TEST_F(PrinterOutputTest, TheIndexLineIsPrintedBelowThePictureOnlyWhileItIsOn)
{
    GetIndexLineSettings() = IndexLineSettings();
    GetIndexLineSettings().Text = CString("Image @n");
    // Gives left = 213 and below = 284 + 600 = 884, the first row under the picture; the line's
    // rectangle then covers rows 893 to 908.
    const int left = (kA4Width - 400) / 2;
    const int below = (kA4Height - 600) / 2 + 600;
    const QRect line(left, below + 9, 400, 16);
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        backend.pages.clear();
        CPrint::GetInstance().PrintIndexLine = on;
        PatternPage page(4, 6);
        page.objectNumber = CString("42");
        ASSERT_TRUE(printJob({&page}));
        ASSERT_EQ(backend.pages.size(), 1u);
        const QImage &printed = backend.pages.front().picture;
        EXPECT_EQ(printtest::DarkPixels(printed, line) > 0, on);
        // Equal counts for the whole strip under the picture and for the line's rectangle mean
        // that no dark pixel lies outside the rectangle.
        EXPECT_EQ(printtest::DarkPixels(printed, QRect(0, below, kA4Width, kA4Height - below)),
                  printtest::DarkPixels(printed, line))
            << "nothing beside the line";
        EXPECT_EQ(printtest::DarkPixels(printed, QRect(0, 0, kA4Width, below - 600)), 0) << "nothing above";
    }
    GetIndexLineSettings() = IndexLineSettings();
}

// On the PDF printer the line is text: pdftotext reads it, expanded, only while it is on.
TEST_F(PrinterOutputTest, TheIndexLineIsTextOnThePdfPrinter)
{
    GetIndexLineSettings() = IndexLineSettings();
    // "@n" becomes the object number and "@@" a single "@", so the text expected below is "Image
    // 42 of @Spring".
    GetIndexLineSettings().Text = CString("Image @n of @@Spring");
    FakePrinter pdf = photo();
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        pdf.pdfFile = m_dir.filePath(on ? "on.pdf" : "off.pdf");
        // The backend holds its own copy, so the new file name takes effect only when the printer
        // is stored again.
        backend.printers["PDF"] = pdf;
        CPrint::GetInstance().SetPrinter(PrinterChoice(CString("PDF")));
        CPrint::GetInstance().PrintIndexLine = on;
        PatternPage page(4, 6);
        page.objectNumber = CString("42");
        ASSERT_TRUE(printJob({&page}));
        QProcess text;
        // The dash makes pdftotext write to standard output, where the check below reads it.
        text.start("pdftotext", {pdf.pdfFile, "-"});
        // Also false when the program cannot be started, so a machine without pdftotext fails
        // here.
        ASSERT_TRUE(text.waitForFinished(30000));
        ASSERT_EQ(text.exitCode(), 0) << text.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(text.readAllStandardOutput()).contains("Image 42 of @Spring"), on);
    }
    // These settings are global, so they are put back for the tests that follow.
    GetIndexLineSettings() = IndexLineSettings();
}
