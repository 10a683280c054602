// Pictures drawn on device contexts: colour management against transicc and PIL's ImageCms, DrawTo's
// plain values, the mask and the raster operations, scaling on the screen and on a printer, and the
// picture's own context.
#include "picturetest.h"

#include "imaging/include/hvz/bitmaptransform.h"
#include "platform/colour/colour.h"
#include "platform/graphics/dc.h"
#include "platform/graphics/dccolour.h"

#include <QPainter>
#include <QPrinter>
#include <QWidget>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>

using PictureDraw = PictureTest;

namespace {

const char kIcc[] = "/usr/share/color/icc/";

std::shared_ptr<const colour::Profile> profile(const char *name)
{
    auto made = colour::Profile::fromFile(QString(kIcc) + name);
    EXPECT_TRUE(made) << name;
    return made;
}

// A memory context over a width x height 24-bit picture of one colour.
struct MemoryDc {
    CDC dc;
    CBitmap bitmap;
    MemoryDc(int width, int height, COLORREF colour = RGB(0, 0, 0))
    {
        dc.CreateCompatibleDC(nullptr);
        BITMAPINFOHEADER header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 24;
        bitmap.CreateDIBSection(header);
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, width, height, colour);
    }
    HDC hdc() const { return dc.GetSafeHdc(); }
    const QImage &image() const { return bitmap.GetImage(); }
    QRgb at(int x, int y) const { return image().pixel(x, y); }
    void manage(std::shared_ptr<const colour::Profile> source, std::shared_ptr<const colour::Profile> proof = nullptr,
                int intent = colour::kPerceptual)
    {
        DeviceColourState state;
        state.enabled = true;
        state.source = std::move(source);
        state.proof = std::move(proof);
        state.intent = intent;
        ASSERT_TRUE(SetDeviceColourState(hdc(), state));
    }
};

// The largest difference of any channel between two pictures of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    EXPECT_EQ(a.size(), b.size());
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max(
                {largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

QImage imageOf(IBitmap *bitmap)
{
    return PictureTest::stateOf(bitmap).picture().pixels.convertToFormat(QImage::Format_RGB32);
}

const CRect kWhole40x30(0, 0, 40, 30);

// Fills a rectangle of the picture through the picture's own device context.
void FillThroughOwnContext(IBitmap *picture, const CRect &rect, COLORREF colour)
{
    HDC own = nullptr;
    ASSERT_EQ(picture->GetDC(&own), S_OK);
    CDC painter;
    painter.Attach(own);
    painter.FillSolidRect(rect.left, rect.top, rect.Width(), rect.Height(), colour);
    painter.Detach();
    ASSERT_EQ(picture->ReleaseDC(own), S_OK);
}

} // namespace

TEST_F(PictureDraw, AnAdobeRgbPictureOnAnSrgbContextEqualsTransicc)
{
    makeNoise(40, 30);
    ComPtr<IBitmap> picture = loaded("noise.png");
    MemoryDc dc(40, 30);
    dc.manage(profile("compatibleWithAdobeRGB1998.icc"));
    ASSERT_EQ(picture->Draw(dc.hdc(), &kWhole40x30, &kWhole40x30, SRCCOPY), S_OK);

    // transicc converts every pixel of the picture, as numbers.
    const QImage source = imageOf(picture.get());
    QByteArray values;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const QRgb p = source.pixel(x, y);
            values += QByteArray::number(qRed(p)) + ' ' + QByteArray::number(qGreen(p)) + ' ' +
                      QByteArray::number(qBlue(p)) + '\n';
        }
    QProcess transicc;
    transicc.start("transicc",
                   {"-i", QString(kIcc) + "compatibleWithAdobeRGB1998.icc", "-o", "*sRGB", "-t", "0", "-n"});
    ASSERT_TRUE(transicc.waitForStarted());
    transicc.write(values);
    transicc.closeWriteChannel();
    ASSERT_TRUE(transicc.waitForFinished(60000));
    const QList<QByteArray> lines = transicc.readAllStandardOutput().split('\n');
    QImage expected(40, 30, QImage::Format_RGB32);
    int at = 0;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> numbers = line.simplified().split(' ');
        if (numbers.size() != 3 || line.contains("LittleCMS") || line.contains("Copyright"))
            continue;
        const auto channel = [&](int i) { return qBound(0, int(std::lround(numbers[i].toDouble())), 255); };
        expected.setPixel(at % 40, at / 40, qRgb(channel(0), channel(1), channel(2)));
        ++at;
    }
    ASSERT_EQ(at, 40 * 30);
    EXPECT_LE(largestDifference(dc.image().convertToFormat(QImage::Format_RGB32), expected), 1);
    EXPECT_GT(largestDifference(dc.image().convertToFormat(QImage::Format_RGB32), source), 8); // it did convert
}

TEST_F(PictureDraw, ASoftProofAgreesWithPilsProofingTransform)
{
    makeNoise(40, 30);
    ComPtr<IBitmap> picture = loaded("noise.png");
    MemoryDc dc(40, 30);
    dc.manage(profile("compatibleWithAdobeRGB1998.icc"), profile("ghostscript/default_cmyk.icc"));
    ASSERT_EQ(picture->Draw(dc.hdc(), &kWhole40x30, &kWhole40x30, SRCCOPY), S_OK);
    ASSERT_TRUE(dc.image().save(path("proofed.png")));
    EXPECT_EQ(python(R"(
import sys
import numpy as np
from PIL import Image, ImageCms
icc = '/usr/share/color/icc/'
proof = ImageCms.buildProofTransform(icc + 'compatibleWithAdobeRGB1998.icc', ImageCms.createProfile('sRGB'),
                                     icc + 'ghostscript/default_cmyk.icc', 'RGB', 'RGB', renderingIntent=0,
                                     proofRenderingIntent=1, flags=ImageCms.FLAGS['SOFTPROOFING'])
expected = np.asarray(ImageCms.applyTransform(Image.open(sys.argv[1]).convert('RGB'), proof)).astype(int)
drawn = np.asarray(Image.open(sys.argv[2]).convert('RGB')).astype(int)
print(np.abs(expected - drawn).max())
)",
                     {path("noise.png"), path("proofed.png")})
                      .toInt() <= 2,
              true);
}

TEST_F(PictureDraw, DrawToGivesThePlainValuesWhateverTheColourState)
{
    makeNoise(40, 30);
    ComPtr<IBitmap> picture = loaded("noise.png");
    MemoryDc dc(40, 30);
    dc.manage(profile("compatibleWithAdobeRGB1998.icc"), profile("ghostscript/default_cmyk.icc"));
    ASSERT_EQ(picture->DrawTo(dc.hdc(), &kWhole40x30, &kWhole40x30, SRCCOPY), S_OK);
    EXPECT_EQ(largestDifference(dc.image().convertToFormat(QImage::Format_RGB32), imageOf(picture.get())), 0);
}

TEST_F(PictureDraw, AColourTransformThatCannotBeMadeFailsBeforeDrawing)
{
    ComPtr<IBitmap> picture = created(4, 4);
    MemoryDc dc(4, 4, RGB(10, 20, 30));
    DeviceColourState state;
    state.enabled = true;
    state.device = profile("ghostscript/default_cmyk.icc"); // no RGB pixels come out of it
    ASSERT_TRUE(SetDeviceColourState(dc.hdc(), state));
    const CRect all(0, 0, 4, 4);
    EXPECT_EQ(picture->Draw(dc.hdc(), &all, &all, SRCCOPY), E_FAIL);
    EXPECT_EQ(dc.at(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(picture->DrawTo(dc.hdc(), &all, &all, SRCCOPY), S_OK); // never managed
    EXPECT_EQ(dc.at(0, 0), qRgb(0, 0, 0));
}

TEST_F(PictureDraw, RasterOperationsCombineWithWhatIsThere)
{
    // The picture 0x5A, 0xF0, 0x33 over a context of 0xC3, 0x0F, 0x35.
    ComPtr<IBitmap> picture = created(2, 2);
    FillThroughOwnContext(picture.get(), CRect(0, 0, 2, 2), RGB(0x5A, 0xF0, 0x33));
    const struct {
        DWORD rop;
        QRgb expected;
    } cases[] = {
        {SRCCOPY, qRgb(0x5A, 0xF0, 0x33)},
        {SRCAND, qRgb(0x5A & 0xC3, 0xF0 & 0x0F, 0x33 & 0x35)},
        {SRCPAINT, qRgb(0x5A | 0xC3, 0xF0 | 0x0F, 0x33 | 0x35)},
        {SRCINVERT, qRgb(0x5A ^ 0xC3, 0xF0 ^ 0x0F, 0x33 ^ 0x35)},
        {NOTSRCCOPY, qRgb(0xFF - 0x5A, 0xFF - 0xF0, 0xFF - 0x33)},
    };
    const CRect all(0, 0, 2, 2);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rop);
        MemoryDc dc(2, 2, RGB(0xC3, 0x0F, 0x35));
        ASSERT_EQ(picture->Draw(dc.hdc(), &all, &all, c.rop), S_OK);
        EXPECT_EQ(dc.at(1, 1), c.expected);
    }
    MemoryDc dc(2, 2, RGB(1, 2, 3));
    for (DWORD other : {DWORD(0x00BB0226) /* MERGEPAINT */, WHITENESS, DWORD(0)})
        EXPECT_EQ(picture->Draw(dc.hdc(), &all, &all, other), E_INVALIDARG);
    EXPECT_EQ(dc.at(0, 0), qRgb(1, 2, 3));
}

TEST_F(PictureDraw, SrccopyLaysThePictureOverWhatIsThereThroughItsMask)
{
    // Mask columns: 255 (transparent), 128, 0 (opaque), over a white picture on a blue context.
    ComPtr<IBitmap> picture = created(3, 1);
    ComPtr<IBitmap> mask = created(3, 1);
    HDC own = nullptr;
    ASSERT_EQ(mask->GetDC(&own), S_OK);
    CDC painter;
    painter.Attach(own);
    painter.FillSolidRect(0, 0, 1, 1, RGB(255, 255, 255));
    painter.FillSolidRect(1, 0, 1, 1, RGB(128, 128, 128));
    painter.Detach();
    ASSERT_EQ(mask->ReleaseDC(own), S_OK);
    ASSERT_EQ(picture->Invert(), S_OK);
    ASSERT_EQ(picture->SetMask(mask.get()), S_OK);

    MemoryDc dc(3, 1, RGB(0, 0, 200));
    const CRect all(0, 0, 3, 1);
    ASSERT_EQ(picture->Draw(dc.hdc(), &all, &all, SRCCOPY), S_OK);
    EXPECT_EQ(dc.at(0, 0), qRgb(0, 0, 200));
    EXPECT_NEAR(qRed(dc.at(1, 0)), 127, 1);
    EXPECT_NEAR(qBlue(dc.at(1, 0)), 227, 1);
    EXPECT_EQ(dc.at(2, 0), qRgb(255, 255, 255));
    // Other operations leave the mask out.
    MemoryDc plain(3, 1, RGB(0, 0, 200));
    ASSERT_EQ(picture->Draw(plain.hdc(), &all, &all, SRCPAINT), S_OK);
    EXPECT_EQ(plain.at(0, 0), qRgb(255, 255, 255));
}

TEST_F(PictureDraw, ThePartOfTheSourceIsStretchedOntoTheDestinationThroughTheMapping)
{
    // Four 10 x 10 quadrants: red, green / blue, white.
    ComPtr<IBitmap> picture = created(20, 20);
    HDC own = nullptr;
    ASSERT_EQ(picture->GetDC(&own), S_OK);
    CDC painter;
    painter.Attach(own);
    painter.FillSolidRect(0, 0, 10, 10, RGB(255, 0, 0));
    painter.FillSolidRect(10, 0, 10, 10, RGB(0, 255, 0));
    painter.FillSolidRect(0, 10, 10, 10, RGB(0, 0, 255));
    painter.FillSolidRect(10, 10, 10, 10, RGB(255, 255, 255));
    painter.Detach();
    ASSERT_EQ(picture->ReleaseDC(own), S_OK);

    struct Case {
        const char *name;
        CRect destination, source;
        QPoint probe;
        QRgb expected;
    } cases[] = {
        {"the green quadrant enlarged", CRect(0, 0, 40, 40), CRect(10, 0, 20, 10), QPoint(20, 20), qRgb(0, 255, 0)},
        {"the whole, shrunk: the white corner", CRect(0, 0, 10, 10), CRect(0, 0, 20, 20), QPoint(8, 8),
         qRgb(255, 255, 255)},
        {"a source past the picture lands in proportion", CRect(0, 0, 40, 40), CRect(0, 0, 40, 40), QPoint(30, 30),
         qRgb(7, 7, 7)},
        {"a source past the picture: the part inside", CRect(0, 0, 40, 40), CRect(0, 0, 40, 40), QPoint(15, 5),
         qRgb(0, 255, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDc dc(40, 40, RGB(7, 7, 7));
        ASSERT_EQ(picture->Draw(dc.hdc(), &c.destination, &c.source, SRCCOPY), S_OK);
        EXPECT_EQ(dc.at(c.probe.x(), c.probe.y()), c.expected);
    }

    // Logical coordinates: a window origin of (100, 100) puts logical (100, 100) at the corner.
    MemoryDc dc(40, 40, RGB(7, 7, 7));
    dc.dc.SetWindowOrg(100, 100);
    const CRect destination(100, 100, 120, 120), source(0, 0, 20, 20);
    ASSERT_EQ(picture->Draw(dc.hdc(), &destination, &source, SRCCOPY), S_OK);
    EXPECT_EQ(dc.at(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(dc.at(25, 25), qRgb(7, 7, 7));

    // Rectangles spanning more than an int: the part of the picture inside lands in proportion.
    MemoryDc wide(40, 40, RGB(7, 7, 7));
    const CRect widest(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    ASSERT_EQ(picture->Draw(wide.hdc(), &widest, &widest, SRCCOPY), S_OK);
    EXPECT_EQ(wide.at(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(wide.at(30, 30), qRgb(7, 7, 7));

    // An empty source or destination draws nothing; null arguments are refused.
    const CRect empty(5, 5, 5, 9);
    EXPECT_EQ(picture->Draw(dc.hdc(), &empty, &source, SRCCOPY), S_OK);
    EXPECT_EQ(picture->Draw(dc.hdc(), &destination, nullptr, SRCCOPY), E_POINTER);
    EXPECT_EQ(picture->Draw(nullptr, &destination, &source, SRCCOPY), E_POINTER);
    EXPECT_EQ(newBitmap()->Draw(dc.hdc(), &destination, &source, SRCCOPY), E_UNEXPECTED);
}

TEST_F(PictureDraw, AHugeEnlargementMakesOnlyWhatTheContextShows)
{
    // 200,000 pixels square would be 120 GB: only the 50 x 50 the context has are made.
    makeSmooth(100, 100);
    ComPtr<IBitmap> picture = loaded("smooth.png");
    MemoryDc dc(50, 50);
    const CRect destination(-100000, -100000, 100000, 100000), source(0, 0, 100, 100);
    ASSERT_EQ(picture->Draw(dc.hdc(), &destination, &source, SRCCOPY), S_OK);
    // Device pixel x samples the picture at u = (x + 100000.5) / 2000 - 0.5, between its pixels 49 and 50
    // (the middle of the picture), pixel centres aligned.
    const QImage &pixels = stateOf(picture.get()).picture().pixels;
    const int left = pixels.constScanLine(49)[49 * 3], right = pixels.constScanLine(49)[50 * 3];
    ASSERT_NE(left, right);
    for (int x : {0, 25, 49}) {
        const double u = (x + 100000.5) / 2000 - 0.5;
        EXPECT_NEAR(qRed(dc.at(x, 0)), left + (u - 49) * (right - left), 1) << x;
    }
}

// The part source (empty: the whole) of a picture drawn at a destination of a context of one colour.
QImage drawnAt(IBitmap *picture, const CRect &destination, CRect source = CRect(), QSize context = QSize(60, 45))
{
    MemoryDc dc(context.width(), context.height(), RGB(7, 7, 7));
    if (source.IsRectEmpty())
        source = CRect(0, 0, widthOf(picture), heightOf(picture));
    EXPECT_EQ(picture->Draw(dc.hdc(), &destination, &source, SRCCOPY), S_OK);
    return dc.image().copy();
}

// Shrunk, enlarged, and enlarged partly off the context: each resampled for its placement.
const CRect kPlacements[] = {CRect(0, 0, 20, 15), CRect(0, 0, 57, 43), CRect(-13, -7, 44, 36)};

TEST_F(PictureDraw, ARedrawShowsThePictureAsItIsNow)
{
    // Each change is made to a picture drawn before and to a twin loaded apart and never drawn: the
    // picture drawn again equals the twin.
    makeNoise(40, 30);
    const struct {
        const char *name;
        std::function<void(IBitmap *)> change;
    } changes[] = {
        {"inverted in place", [](IBitmap *p) { ASSERT_EQ(p->Invert(), S_OK); }},
        {"drawn on through its own context",
         [](IBitmap *p) { FillThroughOwnContext(p, CRect(5, 5, 25, 15), RGB(250, 0, 0)); }},
        {"given a mask",
         [](IBitmap *p) {
             ComPtr<IBitmap> mask = created(40, 30, 8);
             HDC own = nullptr;
             ASSERT_EQ(mask->GetDC(&own), S_OK);
             CDC dc;
             dc.Attach(own);
             dc.FillSolidRect(0, 0, 20, 30, RGB(255, 255, 255)); // the left half transparent
             dc.Detach();
             ASSERT_EQ(mask->ReleaseDC(own), S_OK);
             ASSERT_EQ(p->SetMask(mask.get()), S_OK);
         }},
        {"turned half round", [](IBitmap *p) { ASSERT_EQ(p->Rotate(0.5), S_OK); }},
    };
    for (const auto &c : changes)
        for (const CRect &placement : kPlacements) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << placement.left << ", " << placement.top << ", "
                                            << placement.Width() << " x " << placement.Height());
            ComPtr<IBitmap> picture = loaded("noise.png");
            ComPtr<IBitmap> twin = loaded("noise.png");
            const QImage before = drawnAt(picture.get(), placement);
            ASSERT_EQ(drawnAt(picture.get(), placement), before) << "drawn again unchanged";
            c.change(picture.get());
            c.change(twin.get());
            const QImage after = drawnAt(picture.get(), placement);
            EXPECT_NE(after, before);
            EXPECT_EQ(after, drawnAt(twin.get(), placement));
        }
}

TEST_F(PictureDraw, ARedrawShowsThePictureAtItsPlacementNow)
{
    // The same picture drawn at one placement after another, each time against a twin loaded apart.
    // Some pairs differ in one respect only: the size, the pixels shown, or where those begin (the
    // last ones spill past both edges of the context, so they show pixels of the same number).
    makeNoise(40, 30);
    ComPtr<IBitmap> picture = loaded("noise.png");
    for (const CRect &placement : {kPlacements[0], kPlacements[1], kPlacements[2], CRect(-12, -7, 45, 36),
                                   CRect(0, 0, 20, 16), kPlacements[0], CRect(-13, -7, 65, 52), CRect(-14, -7, 64, 52),
                                   CRect(-14, -7, 69, 52), CRect(-14, -8, 69, 51), CRect(-14, -8, 69, 55)}) {
        SCOPED_TRACE(testing::Message() << placement.left << ", " << placement.top << ", " << placement.Width() << " x "
                                        << placement.Height());
        const QImage drawn = drawnAt(picture.get(), placement);
        EXPECT_EQ(drawn, drawnAt(loaded("noise.png").get(), placement));
    }
    const CRect leftHalf(0, 0, 20, 30);
    EXPECT_EQ(drawnAt(picture.get(), kPlacements[0], leftHalf),
              drawnAt(loaded("noise.png").get(), kPlacements[0], leftHalf))
        << "another part of the picture";
    const CRect fresh(0, 0, 50, 40);
    drawnAt(picture.get(), fresh, CRect(), QSize(30, 20));
    EXPECT_EQ(drawnAt(picture.get(), fresh), drawnAt(loaded("noise.png").get(), fresh))
        << "more of the placement shown than on the smaller context before";
}

TEST_F(PictureDraw, AColourManagedRedrawConvertsThePixelsOnce)
{
    makeNoise(40, 30);
    ComPtr<IBitmap> picture = loaded("noise.png");
    const CRect shrunk(0, 0, 20, 15), whole(0, 0, 40, 30);
    const auto managed = [&] {
        MemoryDc dc(20, 15);
        dc.manage(profile("compatibleWithAdobeRGB1998.icc"));
        EXPECT_EQ(picture->Draw(dc.hdc(), &shrunk, &whole, SRCCOPY), S_OK);
        return dc.image().copy();
    };
    const auto plain = [&](IBitmap *drawn) {
        MemoryDc dc(20, 15);
        EXPECT_EQ(drawn->DrawTo(dc.hdc(), &shrunk, &whole, SRCCOPY), S_OK);
        return dc.image().copy();
    };
    const QImage first = managed();
    EXPECT_EQ(managed(), first);
    const QImage unconverted = plain(picture.get());
    EXPECT_EQ(unconverted, plain(loaded("noise.png").get()));
    EXPECT_GT(largestDifference(first.convertToFormat(QImage::Format_RGB32),
                                unconverted.convertToFormat(QImage::Format_RGB32)),
              8);
}

TEST_F(PictureDraw, APrinterGetsThePictureAtItsOwnOrTheDevicesResolutionWhicheverIsLower)
{
    EnsureGuiApplication();
    makeNoise(400, 300);
    makeNoise(4000, 3000, "large.png");
    const struct {
        const char *file;
        const char *expected;
    } cases[] = {
        {"noise.png", "400 300"},  // one inch at 1200 dpi: the picture's own 400 pixels
        {"large.png", "1200 900"}, // the device's 1200 pixels
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        ComPtr<IBitmap> picture = loaded(c.file);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path("page.pdf"));
        printer.setResolution(1200);
        CDC dc;
        ASSERT_TRUE(dc.CreatePrinterDC(&printer));
        EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
        ASSERT_GT(dc.StartDoc(CString("draw")), 0);
        ASSERT_GT(dc.StartPage(), 0);
        const CRect destination(0, 0, 1200, 900);
        const CRect source(0, 0, widthOf(picture.get()), heightOf(picture.get()));
        ASSERT_EQ(picture->Draw(dc.GetSafeHdc(), &destination, &source, SRCCOPY), S_OK);
        EXPECT_EQ(picture->Draw(dc.GetSafeHdc(), &destination, &source, SRCAND), E_FAIL); // no pixels to combine
        dc.EndPage();
        dc.EndDoc();
        QProcess list;
        list.start("pdfimages", {"-list", path("page.pdf")});
        ASSERT_TRUE(list.waitForFinished(60000));
        const QList<QByteArray> lines = list.readAllStandardOutput().split('\n');
        ASSERT_GE(lines.size(), 3);
        const QList<QByteArray> fields = lines[2].simplified().split(' ');
        ASSERT_GE(fields.size(), 5);
        EXPECT_EQ(fields[3] + ' ' + fields[4], QByteArray(c.expected));
    }
}

// A window that draws the part source of a picture over its whole client area, as a preview does.
class PictureWindow : public QWidget {
public:
    PictureWindow(IBitmap *picture, const CRect &source) : m_picture(picture), m_source(source) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        CDC dc;
        ASSERT_TRUE(dc.CreateOverPainter(&painter));
        const CRect destination(0, 0, width(), height());
        EXPECT_EQ(m_picture->Draw(dc.GetSafeHdc(), &destination, &m_source, SRCCOPY), S_OK);
    }

private:
    IBitmap *m_picture;
    CRect m_source;
};

TEST_F(PictureDraw, AWindowShowsAJpegPictureShrunkToHalfOrLessFromAReducedDecode)
{
    EnsureGuiApplication();
    // Gradients, as a photograph's pixels mostly are.
    QImage gradients(400, 300, QImage::Format_RGB888);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            gradients.setPixel(x, y, qRgb(x * 255 / 399, y * 255 / 299, (x + y) * 255 / 698));
    ASSERT_TRUE(gradients.save(path("smooth.jpg"), "JPEG", 90));
    const CRect whole(0, 0, 400, 300);
    const struct {
        const char *name;
        QSize window;
        CRect source;
        bool masked;
        bool decoded; // the full pixels decoded before the draw
        bool reduced;
    } cases[] = {
        {"a quarter", {100, 75}, whole, false, false, true},
        {"an eighth", {50, 37}, whole, false, false, true},
        {"exactly half", {200, 150}, whole, false, false, true},
        {"more than half", {240, 180}, whole, false, false, false},
        {"half across, more than half down", {200, 160}, whole, false, false, false},
        {"a part of the picture", {50, 75}, CRect(0, 0, 200, 300), false, false, false},
        {"with a mask", {100, 75}, whole, true, false, false},
        {"decoded already", {100, 75}, whole, false, true, false},
    };
    const ComPtr<IBitmap> opaque = created(400, 300, 8); // a mask of zeros: opaque everywhere
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IBitmap> picture = loaded("smooth.jpg");
        if (c.masked)
            ASSERT_EQ(picture->SetMask(opaque.get()), S_OK);
        if (c.decoded)
            ASSERT_FALSE(stateOf(picture.get()).picture().pixels.isNull());
        PictureWindow window(picture.get(), c.source);
        window.resize(c.window);
        const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(stateOf(picture.get()).hasPixels(), !c.reduced) << "the full pixels decoded";
        // The same draw on a memory context, whose pixels may be kept, shrinks the full decode.
        ComPtr<IBitmap> twin = loaded("smooth.jpg");
        if (c.masked)
            ASSERT_EQ(twin->SetMask(opaque.get()), S_OK);
        const QImage full = drawnAt(twin.get(), CRect(0, 0, c.window.width(), c.window.height()), c.source, c.window)
                                .convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(stateOf(twin.get()).hasPixels()) << "decoded whole for a memory context";
        if (c.reduced)
            EXPECT_LE(largestDifference(shown, full), 6); // 2 at a quarter, 5 at an eighth
        else
            EXPECT_EQ(shown, full);
    }
}

TEST_F(PictureDraw, ThePicturesOwnContextChangesItsPixelsAndIdentity)
{
    ComPtr<IBitmap> picture = created(4, 3, 8);
    ComPtr<IBitmap> twin = newBitmap();
    ASSERT_EQ(twin->CopyFrom(picture.get()), S_OK);
    const imaging::Identity before = identityOf(picture.get());

    HDC hdc = nullptr;
    ASSERT_EQ(picture->GetDC(&hdc), S_OK);
    EXPECT_EQ(GetDeviceCaps(hdc, TECHNOLOGY), DT_RASDISPLAY);
    DeviceColourState state;
    ASSERT_TRUE(GetDeviceColourState(hdc, &state));
    EXPECT_FALSE(state.enabled);
    HDC second = nullptr;
    EXPECT_EQ(picture->GetDC(&second), E_UNEXPECTED);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(picture->ReleaseDC(nullptr), E_INVALIDARG);
    CDC dc;
    dc.Attach(hdc);
    dc.FillSolidRect(1, 1, 2, 1, RGB(200, 100, 50));
    dc.Detach();
    ASSERT_EQ(picture->ReleaseDC(hdc), S_OK);
    EXPECT_EQ(picture->ReleaseDC(hdc), E_INVALIDARG); // given back already

    EXPECT_EQ(rgbAt(picture.get(), 1, 1), 0xC86432u);
    EXPECT_EQ(rgbAt(picture.get(), 0, 0), 0u);
    EXPECT_NE(identityOf(picture.get()), before);
    EXPECT_FALSE(stateOf(picture.get()).picture().grey); // colour was drawn into it
    EXPECT_EQ(rgbAt(twin.get(), 1, 1), 0u);              // the copy shared the pixels until then

    // The same drawing on the same picture gives the same identity.
    ASSERT_EQ(twin->GetDC(&hdc), S_OK);
    dc.Attach(hdc);
    dc.FillSolidRect(1, 1, 2, 1, RGB(200, 100, 50));
    dc.Detach();
    ASSERT_EQ(twin->ReleaseDC(hdc), S_OK);
    EXPECT_EQ(identityOf(twin.get()), identityOf(picture.get()));

    // A picture that changes its size while its context is out keeps that size: the drawing is dropped.
    ASSERT_EQ(twin->GetDC(&hdc), S_OK);
    ASSERT_EQ(twin->Resize(2, 2, 24), S_OK);
    EXPECT_EQ(twin->ReleaseDC(hdc), E_UNEXPECTED);
    EXPECT_EQ(widthOf(twin.get()), 2);
    EXPECT_EQ(twin->GetDC(&hdc), S_OK); // the context was given back all the same
    ASSERT_EQ(twin->ReleaseDC(hdc), S_OK);

    // A context left out when the picture goes is deleted with it; an empty picture has none.
    ASSERT_EQ(twin->GetDC(&hdc), S_OK);
    HDC none = nullptr;
    EXPECT_EQ(newBitmap()->GetDC(&none), E_UNEXPECTED);
}
