// Pages on devices: placement by alignment against numpy's single precision, the frames and flags
// the print routines give the page, pages printed into a PDF read back by qpdf and pdftoppm, the
// small sheet of DrawPageImageAt with its inset, outline and folded corner, and content keys.
#include "render/pages/pageondevice.h"

#include "foundation/text/md5.h"
#include "imaging/include/hvz/fillgrid.h"
#include "imaging/include/hvz/framemaths.h"
#include "model/render/colormanagementsettings.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "render/composition/imageholderitem.h"
#include "render/digests/designdigest.h"
#include "render/devices/renderdevice.h"
#include "tests/foundation/python.h"
#include "tests/platform/ui/uitest.h"
#include "tests/render/devicetesting.h"
#include "tests/render/rendertest.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

namespace {

using namespace rendertest;
using devicetest::MemoryTarget;

// COLORREF keeps blue in its high byte and red in its low one, the reverse of the QRgb values read
// back from images: 0xFF0000 here is compared with qRgb(0, 0, 255).
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kRed = 0x0000FF;

// A page of the size whose design is blue on its left half and red on its right, recording its
// draws before drawing them.
class SheetPage : public CPage {
public:
    // The size has to be set in the initialiser list, because half() takes the measures of its
    // fill from it. For a 4 inch page the centres are 1 and 3 and both fills are 2 wide, so they
    // meet at 2 without a gap.
    SheetPage(double w, double h) : CPage(nullptr), size{3, w, h, 0}
    {
        design = RenderTest::newDesign({3, w, h, 0});
        half(kBlue, w * 0.25, u"left");
        half(kRed, w * 0.75, u"right");
    }
    hvzImage::THvzSize GetPageSize() override { return size; }
    // Clearing hasDesign makes the page answer null while the design itself stays alive, which is
    // how ContentKeys tries a page without content.
    ComPtr<IImage> GetComposition(INT32) override { return hasDesign ? RenderTest::as<IImage>(design) : nullptr; }
    void DrawBackground(RenderDevice &device, INT32 mode, const DrawingRecord *record, const THvzFrame *frame,
                        const THvzRegion *region, INT32 flags, INT32 subject) override
    {
        // Copies are kept instead of the pointers, so a test can look at them after the print
        // routine has returned. All three pointers are dereferenced, so a caller must not pass
        // null.
        draws.push_back({mode, *record, *frame, *region, flags, subject});
        CPage::DrawBackground(device, mode, record, frame, region, flags, subject);
    }

    // The fields stand in the order of the braces in DrawBackground. Mode, flags and subject share
    // the type INT32, so swapping two of them would still compile and mislead the checks.
    struct Draw {
        INT32 mode;
        DrawingRecord record;
        THvzFrame frame;
        THvzRegion region;
        INT32 flags;
        INT32 subject;
    };
    hvzImage::THvzSize size;
    ComPtr<IImageItems> design;
    bool hasDesign = true;
    std::vector<Draw> draws;

private:
    void half(COLORREF colour, double cx, const char16_t *name)
    {
        const auto fill = RenderTest::make<IFillItem>(CLSID_FillItem);
        EXPECT_EQ(fill->SetColors(colour, colour), S_OK);
        RenderTest::add(design, name, {3, cx, size.h * 0.5, size.w * 0.5, size.h, 0}, fill);
    }
};

class PageOnDevice : public RenderTest {
public:
    // Forces the alpha byte to 255, because qRgb() yields opaque values and a device bitmap need
    // not carry alpha; comparisons then rest on the three colours alone.
    static QRgb at(const QImage &image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }
};

TEST_F(PageOnDevice, PlacementByAlignmentAsNumpyComputesIt)
{
    struct Case {
        int alignment;
        double pw, ph, w, h;
    };
    std::vector<Case> cases;
    // Codes 0, 1 and 10 have no entry in either table of the script and so must centre the page; 6
    // and 7 move it sideways only, 8 and 9 up or down only. The sizes are one smaller than the
    // paper, one larger, which turns the offsets negative, and one on paper whose measures have no
    // exact binary form.
    for (int alignment = 0; alignment <= 10; ++alignment) {
        cases.push_back({alignment, 8.5, 11, 4, 6});
        cases.push_back({alignment, 8.5, 11, 10.1, 13.3});
        cases.push_back({alignment, 8.27, 11.69, 3.5, 5.1});
    }
    QJsonArray input;
    for (const Case &c : cases)
        input.append(QJsonArray{c.alignment, c.pw, c.ph, c.w, c.h});
    // The script rounds twice: first the offset to single precision, then the sum of the double
    // half-paper and that offset. Rounding once at the end could differ in the last bit, and the
    // comparison below allows no tolerance.
    const QJsonDocument expected =
        RunPythonJson("import json, sys\nimport numpy as np\n"
                      "out = []\n"
                      "for a, pw, ph, w, h in json.load(sys.stdin):\n"
                      "    dx = float(np.float32((pw - w) * 0.5)); dy = float(np.float32((ph - h) * 0.5))\n"
                      "    x = pw * 0.5; y = ph * 0.5\n"
                      "    sx = {2: -1, 3: -1, 4: 1, 5: 1, 6: -1, 7: 1}.get(a, 0)\n"
                      "    sy = {2: -1, 3: 1, 4: -1, 5: 1, 8: -1, 9: 1}.get(a, 0)\n"
                      "    out.append([float(np.float32(x + sx * dx)), float(np.float32(y + sy * dy))])\n"
                      "json.dump(out, sys.stdout)\n",
                      QJsonDocument(input));
    ASSERT_EQ(expected.array().size(), int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(testing::Message() << c.alignment << " " << c.w << " x " << c.h);
        const PaperCentre centre = PlaceOnPaper(c.alignment, c.pw, c.ph, c.w, c.h);
        EXPECT_EQ(double(centre.x), expected.array()[int(i)].toArray()[0].toDouble());
        EXPECT_EQ(double(centre.y), expected.array()[int(i)].toArray()[1].toDouble());
    }
    // From the paper's centre at 4.25, 5.5 the offsets are (8.5 - 4) / 2 = 2.25 and (11 - 6) / 2 =
    // 2.5. Top left subtracts them, giving 2 and 3, half the page's own size; bottom right adds
    // them, giving 6.5 and 8.
    EXPECT_EQ(PlaceOnPaper(kAlignTopLeft, 8.5, 11, 4, 6).x, 2.0f);
    EXPECT_EQ(PlaceOnPaper(kAlignTopLeft, 8.5, 11, 4, 6).y, 3.0f);
    EXPECT_EQ(PlaceOnPaper(kAlignBottomRight, 8.5, 11, 4, 6).x, 6.5f);
    EXPECT_EQ(PlaceOnPaper(kAlignBottomRight, 8.5, 11, 4, 6).y, 8.0f);
    EXPECT_EQ(PlaceOnPaper(kAlignCentre, 8.5, 11, 4, 6).x, 4.25f);
    EXPECT_EQ(PlaceOnPaper(kAlignCentre, 8.5, 11, 4, 6).y, 5.5f);
    // Larger than the paper: the top-left corners still meet.
    const PaperCentre large = PlaceOnPaper(kAlignTopLeft, 8.5, 11, 10, 14);
    // The offsets are (8.5 - 10) / 2 = -0.75 and (11 - 14) / 2 = -1.5, so subtracting them moves
    // the centre right and down, and the overhang falls at the right and the bottom.
    EXPECT_EQ(large.x, 5.0f);
    EXPECT_EQ(large.y, 7.0f);
}

TEST_F(PageOnDevice, ThePrintRoutinesGiveThePageItsFrameAndFlags)
{
    // 850 by 1100 pixels for 8.5 by 11 inches make 100 pixels an inch, so the expected device
    // numbers are inches times 100.
    MemoryTarget target(850, 1100);
    const RECT rect{0, 0, 850, 1100};
    SheetPage page(4, 6);
    ThePrinterDevice device(target.hdc(), kAlignTopLeft);
    RenderPrintPageRotated(device, rect, page, {3, 8.5, 11, 0}, false);
    ASSERT_EQ(page.draws.size(), 1u);
    // This reference holds until the page draws again: the mirrored print below appends to the
    // vector and may move its elements, so that part reads page.draws[1] instead.
    const SheetPage::Draw &draw = page.draws[0];
    EXPECT_EQ(draw.mode, 2);
    EXPECT_EQ(draw.subject, 0);
    EXPECT_EQ(draw.flags, kPrintFinal);
    EXPECT_EQ(draw.frame.units, 3);
    EXPECT_EQ(draw.frame.cx, 2.0);
    EXPECT_EQ(draw.frame.cy, 3.0);
    EXPECT_EQ(draw.frame.w, 4.0);
    EXPECT_EQ(draw.frame.h, 6.0);
    EXPECT_EQ(draw.region.kind, 1);
    EXPECT_EQ(draw.region.frame.cx, 2.0);
    // The mapping is taken from the recorded draw, so this checks what the page was really given,
    // not a mapping rebuilt by the test.
    const RECT onDevice = hvzImage::FrameToRect(hvzImage::MapFrameToDevice(draw.record.context.mapping, draw.frame));
    EXPECT_EQ(onDevice.left, 0);
    EXPECT_EQ(onDevice.top, 0);
    EXPECT_EQ(onDevice.right, 400);
    EXPECT_EQ(onDevice.bottom, 600);
    // The page really lands there: blue at its left, red at its right.
    QImage pixels = target.pixels();
    // x 100 lies in the blue half, 0 to 200, x 300 in the red one, 200 to 400, and x 500 past the
    // page's right edge.
    EXPECT_EQ(at(pixels, 100, 300), qRgb(0, 0, 255));
    EXPECT_EQ(at(pixels, 300, 300), qRgb(255, 0, 0));
    EXPECT_EQ(at(pixels, 500, 300), qRgb(0, 0, 0)) << "the memory target's own black";

    // Mirrored, the whole sheet turns over about its vertical centre line.
    target.dc.FillSolidRect(CRect(0, 0, 850, 1100), 0);
    RenderPrintPageRotated(device, rect, page, {3, 8.5, 11, 0}, true);
    ASSERT_EQ(page.draws.size(), 2u);
    EXPECT_EQ(page.draws[1].flags, kPrintMirrored);
    pixels = target.pixels();
    EXPECT_EQ(at(pixels, 750, 300), qRgb(0, 0, 255));
    EXPECT_EQ(at(pixels, 550, 300), qRgb(255, 0, 0));
}

TEST_F(PageOnDevice, TheScaledRoutineDrawsThePictureFrameWhereTheAlignmentPutsIt)
{
    MemoryTarget target(850, 1100);
    const RECT rect{0, 0, 850, 1100};
    SheetPage page(4, 6);
    // 101.6 / 25.4 = 4 and 152.4 / 25.4 = 6, so the picture has the page's true size and a slip
    // between the units would show as a factor of 25.4.
    const THvzFrame picture{4, 50.8, 76.2, 101.6, 152.4, 0}; // the page, in millimetres
    {
        ThePrinterDevice device(target.hdc(), kAlignBottomRight);
        RenderPrintPageScaled(device, rect, page, {3, 8.5, 11, 0}, picture, false);
    }
    ASSERT_EQ(page.draws.size(), 1u);
    const SheetPage::Draw &draw = page.draws[0];
    EXPECT_EQ(draw.flags, kPrintFinal);
    EXPECT_EQ(draw.frame.units, 3);
    // The centre is still the page's own, although the alignment is bottom right: the placement
    // sits in the mapping, not in this frame. The region, by contrast, keeps the picture's
    // millimetres.
    EXPECT_EQ(draw.frame.cx, 2.0);
    EXPECT_EQ(draw.frame.w, 4.0);
    EXPECT_EQ(draw.region.frame.units, 4);
    EXPECT_EQ(draw.region.frame.w, 101.6);
    // The right and bottom edges meet the paper's: 850 - 400 = 450 and 1100 - 600 = 500. The
    // millimetre frame can be mapped directly because it carries its own units.
    const RECT onDevice = hvzImage::FrameToRect(hvzImage::MapFrameToDevice(draw.record.context.mapping, picture));
    EXPECT_EQ(onDevice.left, 450);
    EXPECT_EQ(onDevice.top, 500);
    EXPECT_EQ(onDevice.right, 850);
    EXPECT_EQ(onDevice.bottom, 1100);

    // A turned paper or picture frame is refused before anything is drawn.
    ThePrinterDevice device(target.hdc(), kAlignBottomRight);
    // Rotation counts in turns, so this is a quarter turn. The 0.5 below shows that even a half
    // turn, which leaves the outline as it was, is refused.
    EXPECT_THROW(RenderPrintPageScaled(device, rect, page, {3, 8.5, 11, 0.25}, picture, false),
                 hvzImage::IllegalMappingParameter);
    THvzFrame turned = picture;
    turned.rotation = 0.5;
    EXPECT_THROW(RenderPrintPageScaled(device, rect, page, {3, 8.5, 11, 0}, turned, false),
                 hvzImage::IllegalMappingParameter);
    EXPECT_EQ(page.draws.size(), 1u);
}

// Pages printed into a PDF through both routines: qpdf finds the file sound, and pdftoppm shows each
// page where its alignment puts it, the last mirrored.
TEST_F(PageOnDevice, PagesPrintedIntoAPdf)
{
    uitest::App();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("pages.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    // Full page puts the origin at the paper's corner instead of the printable area's; with
    // margins the boxes expected below would not reach the edges of the sheet.
    printer.setFullPage(true);
    CDC dc;
    ASSERT_TRUE(dc.CreatePrinterDC(&printer));
    // GDI wants StartDoc, then StartPage and EndPage around each sheet, then EndDoc, and reports
    // failure as 0 or less. The PDF is read back after EndDoc, when the document is complete.
    ASSERT_GT(dc.StartDoc(CString("pages"), CString(pdf)), 0);
    SheetPage page(4, 6);
    struct Sheet {
        int alignment;
        bool scaled;
        bool mirror;
    };
    const Sheet sheets[] = {
        {kAlignTopLeft, false, false}, {kAlignBottomRight, true, false}, {kAlignBottomRight, true, true}};
    for (const Sheet &sheet : sheets) {
        ASSERT_GT(dc.StartPage(), 0);
        const RECT rect{0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)};
        ThePrinterDevice device(dc.GetSafeHdc(), sheet.alignment);
        // The scaled routine gets the page's own frame as its picture, 4 by 6 inches about 2, 3,
        // so both routines print at true size.
        if (sheet.scaled)
            RenderPrintPageScaled(device, rect, page, {3, 8.5, 11, 0}, {3, 2, 3, 4, 6, 0}, sheet.mirror);
        else
            RenderPrintPageRotated(device, rect, page, {3, 8.5, 11, 0}, sheet.mirror);
        ASSERT_GT(dc.EndPage(), 0);
    }
    ASSERT_GT(dc.EndDoc(), 0);

    QProcess qpdf;
    qpdf.start("qpdf", {"--check", pdf});
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    // qpdf exits with a non-zero code for mere warnings too, so they would also fail this check.
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();

    QProcess pdftoppm;
    // At 150 dots an inch the sheet is 1275 by 1650 pixels and the page 600 by 900. With fewer
    // than ten pages pdftoppm numbers its files without leading zeros, as the script expects.
    pdftoppm.start("pdftoppm", {"-r", "150", "-png", pdf, dir.filePath("page")});
    ASSERT_TRUE(pdftoppm.waitForFinished(60000));
    ASSERT_EQ(pdftoppm.exitCode(), 0);
    // Each page's box of coloured pixels and the colours at a quarter and three quarters across it,
    // as PIL reads them.
    const QByteArray boxes = RunPython(QString("from PIL import Image\n"
                                               "for n in (1, 2, 3):\n"
                                               "    im = Image.open('%1/page-%d.png' % n).convert('RGB')\n"
                                               "    mask = im.point(lambda v: 255 if v < 128 else 0).convert('L')\n"
                                               "    l, t, r, b = mask.getbbox()\n"
                                               "    y = (t + b) // 2\n"
                                               "    print(im.size, (l, t, r, b), im.getpixel((l + (r - l) // 4, y)),"
                                               " im.getpixel((l + 3 * (r - l) // 4, y)))\n")
                                           .arg(dir.path()));
    // The mirrored sheet is the second turned over: its page at the left, red first.
    EXPECT_EQ(boxes.toStdString(), "(1275, 1650) (0, 0, 600, 900) (0, 0, 255) (255, 0, 0)\n"
                                   "(1275, 1650) (675, 750, 1275, 1650) (0, 0, 255) (255, 0, 0)\n"
                                   "(1275, 1650) (0, 750, 600, 1650) (255, 0, 0) (0, 0, 255)\n");
}

// With colour management on, a picture printed into a PDF goes through the printer's profile: the
// centres of its flat patches, read back by pdftoppm and PIL, agree with tificc's conversion.
TEST_F(PageOnDevice, PrintedPicturesTakeThePrintersProfile)
{
    uitest::App();
    QTemporaryDir dir;
    devicetest::FakePrintSettings print;
    const QString profile = dir.filePath("printer.icc");
    devicetest::WritePrinterProfile(profile);
    print.profile = CString(profile);
    GetColorManagementSettings().Enabled = true;
    // Colours inside the printer's narrow gamut: beyond it the component's transform clips a few
    // units apart from tificc's.
    const QRgb colours[] = {qRgb(170, 110, 100), qRgb(100, 150, 110), qRgb(100, 115, 170), qRgb(128, 128, 128)};
    QImage patches(400, 100, QImage::Format_RGB888);
    for (int i = 0; i < 4; ++i)
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                patches.setPixel(100 * i + x, y, colours[i]);
    const ComPtr<IImage> holder = CreateImageHolderItem(
        devicetest::LoadPicture(patches, dir.filePath("patches.png")).get(), nullptr, nullptr, {});
    SheetPage page(4, 1);
    // Replaces the two-coloured design with one of the same size, so the patches are all there is
    // to print and each of the four covers one square inch.
    page.design = newDesign({3, 4, 1, 0});
    add(page.design, u"patches", {3, 2, 0.5, 4, 1, 0}, holder);

    const QString pdf = dir.filePath("patches.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setFullPage(true);
    CDC dc;
    ASSERT_TRUE(dc.CreatePrinterDC(&printer));
    ASSERT_GT(dc.StartDoc(CString("patches"), CString(pdf)), 0);
    ASSERT_GT(dc.StartPage(), 0);
    {
        // The device's scope ends before EndPage, so whatever its destructor does still falls
        // within the page.
        ThePrinterDevice device(dc.GetSafeHdc(), kAlignTopLeft);
        RenderPrintPageRotated(device, {0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)}, page,
                               {3, 8.5, 11, 0}, false);
    }
    ASSERT_GT(dc.EndPage(), 0);
    ASSERT_GT(dc.EndDoc(), 0);
    // These settings are global, so they return to their defaults once the document is printed;
    // reading it back does not need them.
    GetColorManagementSettings() = ColorManagementSettings();

    QProcess pdftoppm;
    // With -singlefile the output carries no page number and becomes patches.png, a path also
    // given to LoadPicture above. The exit code is therefore asserted before that file is read.
    pdftoppm.start("pdftoppm", {"-r", "150", "-png", "-singlefile", pdf, dir.filePath("patches")});
    ASSERT_TRUE(pdftoppm.waitForFinished(60000));
    ASSERT_EQ(pdftoppm.exitCode(), 0);
    // An inch is 150 pixels here, so the patch centres lie at x 75, 225, 375 and 525, well away
    // from the blended edges between patches.
    const QByteArray centres = RunPython(QString("from PIL import Image\n"
                                                 "im = Image.open('%1').convert('RGB')\n"
                                                 "for i in range(4):\n"
                                                 "    print(*im.getpixel((75 + 150 * i, 75)))\n")
                                             .arg(dir.filePath("patches.png")));
    // One pixel for each patch, in the same order, so pixel i of tificc's result belongs to line i
    // of the script's output.
    QImage flat(4, 1, QImage::Format_RGB888);
    for (int i = 0; i < 4; ++i)
        flat.setPixel(i, 0, colours[i]);
    const QImage expected = devicetest::Tificc(flat, {"-i", "*sRGB", "-o", profile, "-t", "0"}, dir.path());
    const QList<QByteArray> lines = centres.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);
    bool changed = false;
    for (int i = 0; i < 4; ++i) {
        const QList<QByteArray> rgb = lines[i].split(' ');
        const QColor want = expected.pixelColor(i, 0);
        SCOPED_TRACE(lines[i].toStdString());
        EXPECT_NEAR(rgb.value(0).toInt(), want.red(), 2);
        EXPECT_NEAR(rgb.value(1).toInt(), want.green(), 2);
        EXPECT_NEAR(rgb.value(2).toInt(), want.blue(), 2);
        // If the profile left the colours alone, the comparisons above would pass without any
        // conversion, so at least one colour has to differ from its source.
        changed = changed || want.rgb() != colours[i];
    }
    EXPECT_TRUE(changed) << "the profile changes the colours visibly";
}

TEST_F(PageOnDevice, DrawPageImageAtDrawsASmallSheet)
{
    uitest::App();
    // Pins the resolution so that the dialog units, and the limits derived from them, do not
    // depend on the machine's screen.
    ui::SetLogicalDpi(96);
    const int base = ui::DialogUnits::Standard().BaseX();
    // The limits are 7 and 2 horizontal dialog units, each a quarter of the base width, cut to
    // whole pixels. A base of 8, say, gives 14 and 4.
    EXPECT_EQ(PageCornerLimit(), int(base * 7.0 * 0.25));
    EXPECT_EQ(PageInsetLimit(), int(base * 2.0 * 0.25));
    const COLORREF background = 0x604020;
    SheetPage page(4, 6);

    for (const INT32 subject : {0, 3}) {
        SCOPED_TRACE(subject);
        MemoryTarget target(300, 200);
        target.dc.FillSolidRect(CRect(0, 0, 300, 200), background);
        // Starts at values no fitted rectangle here can have, so one left unwritten fails the
        // checks.
        RECT fitted{-1, -1, -1, -1};
        {
            DisplayDevice device(target.hdc());
            DrawPageImageAt(device, {0, 0, 300, 200}, page, {2, 1.0, 1.0, 0}, 1, subject, &fitted);
        }
        // m is the side of the folded corner and n the inset. With limits of 14 and 4, the inner
        // height is 200 - 8 = 192 and the width 192 * 4 / 6 = 128; the sheet is bound by the
        // height, so it is centred across.
        const int m = std::min(20, PageCornerLimit());
        const int n = std::min(8, PageInsetLimit());
        const int innerH = 200 - 2 * n;
        const int innerW = innerH * 4 / 6;
        EXPECT_EQ(fitted.top, n);
        EXPECT_EQ(fitted.bottom, 200 - n);
        EXPECT_NEAR(fitted.right - fitted.left, innerW, 1);
        EXPECT_NEAR((fitted.left + fitted.right) / 2.0, 150, 1);
        const QImage pixels = target.pixels();
        // The whole sheet is the fitted rectangle grown by the inset. Right and bottom are
        // exclusive, so the outline lies at right - 1 and the column at right is already
        // background.
        const RECT rp{fitted.left - n, fitted.top - n, fitted.right + n, fitted.bottom + n};
        // The grey outline, the page inside it, and the inset margin white (or left as it was).
        EXPECT_EQ(at(pixels, rp.left, 100), qRgb(128, 128, 128));
        EXPECT_EQ(at(pixels, rp.right - 1, 150), qRgb(128, 128, 128));
        EXPECT_EQ(at(pixels, 100, rp.bottom - 1), qRgb(128, 128, 128));
        EXPECT_EQ(at(pixels, rp.right, 100), qRgb(0x20, 0x40, 0x60));
        EXPECT_EQ(at(pixels, fitted.left + 5, 100), qRgb(0, 0, 255));
        EXPECT_EQ(at(pixels, fitted.right - 5, 100), qRgb(255, 0, 0));
        EXPECT_EQ(at(pixels, rp.left + 2, 100), subject == 0 ? qRgb(255, 255, 255) : qRgb(0x20, 0x40, 0x60));
        // The folded corner: the triangle below its diagonal, the background above it.
        EXPECT_EQ(at(pixels, rp.right - m + 2, rp.top + m - 3), qRgb(0xFA, 0xFA, 0xFA));
        EXPECT_EQ(at(pixels, rp.right - 3, rp.top + 2), qRgb(0x20, 0x40, 0x60));
        EXPECT_EQ(at(pixels, rp.right - m - 1, rp.top + m / 2), qRgb(128, 128, 128));
        if (subject == 0)
            EXPECT_TRUE(pixels.save(QString(TEST_BINARY_DIR) + "/drawpageimage.png"));
    }
    ui::SetLogicalDpi(0);
}

TEST_F(PageOnDevice, SmallRectanglesAndEmptyPages)
{
    uitest::App();
    ui::SetLogicalDpi(96);
    const int t = int(ui::DialogUnits::Standard().BaseX() * 10.0 * 0.25);
    SheetPage page(4, 6);
    {
        // A rectangle t pixels wide gets no folded corner, whatever the flag asks.
        MemoryTarget target(t, 3 * t);
        DisplayDevice device(target.hdc());
        // The null at the end shows that a caller who does not want the fitted rectangle may leave
        // it out.
        DrawPageImageAt(device, {0, 0, t, 3 * t}, page, {2, 1.0, 1.0, 0}, 1, 0, nullptr);
        const QImage pixels = target.pixels();
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                ASSERT_NE(at(pixels, x, y), qRgb(0xFA, 0xFA, 0xFA)) << x << "," << y;
    }
    {
        // A page without height draws nothing and leaves the fitted rectangle.
        SheetPage flat(4, 6);
        // Changed after construction, so the design keeps its 6 inch height and the reported page
        // size alone is degenerate.
        flat.size.h = 0;
        MemoryTarget target(100, 100);
        target.dc.FillSolidRect(CRect(0, 0, 100, 100), 0x123456);
        RECT fitted{1, 2, 3, 4};
        DisplayDevice device(target.hdc());
        DrawPageImageAt(device, {0, 0, 100, 100}, flat, {2, 1.0, 1.0, 0}, 1, 0, &fitted);
        EXPECT_EQ(fitted.left, 1);
        EXPECT_EQ(fitted.bottom, 4);
        EXPECT_TRUE(flat.draws.empty());
        const QImage pixels = target.pixels();
        for (int y = 0; y < 100; y += 7)
            for (int x = 0; x < 100; x += 7)
                ASSERT_EQ(at(pixels, x, y), qRgb(0x56, 0x34, 0x12));
    }
    ui::SetLogicalDpi(0);
}

TEST_F(PageOnDevice, ContentKeys)
{
    SheetPage page(4, 6);
    page.hasDesign = false;
    EXPECT_EQ(GetPageContentKey(page, {0, 0, 0, 1, 1, 0}), PageDigest{});
    page.hasDesign = true;
    // A 1 by 1 view about the origin stands for the whole page, in unit 4 as in unit 0; it is not
    // taken as a tiny frame in that unit.
    const PageDigest whole = GetPageContentKey(page, {4, 0, 0, 1, 1, 0});
    EXPECT_NE(whole, PageDigest{});
    EXPECT_EQ(GetPageContentKey(page, {0, 0, 0, 1, 1, 0}), whole);
    // The whole design is its own frame as the view.
    const THvzFrame target{3, 2, 3, 4, 6, 0};
    MD5_CTX md5;
    MD5Init(&md5);
    // Rebuilds the key by hand with the page's frame as both arguments. Equality means that
    // nothing but the design's content goes into the digest.
    HashDesignContent(as<IImage>(page.design).get(), target, target, &md5);
    PageDigest expected;
    MD5Final(&md5, expected.data());
    EXPECT_EQ(whole, expected);
    EXPECT_EQ(GetPageContentKey(page, target), whole);
    // A view of the left half alone keys differently.
    EXPECT_NE(GetPageContentKey(page, {3, 1, 3, 1.5, 6, 0}), whole);
}

} // namespace
