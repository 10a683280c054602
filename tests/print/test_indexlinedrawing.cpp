// The index line drawn on the bitmap the outputs render on: the picture's place on the sheet, the
// text's ink in its box (turned on the left and right, aligned), the page's facts and the setting
// that switches the line on.
#include "print/outputs/indexlinedrawing.h"

#include "document/document.h"
#include "foundation/text/localetext.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/text/datetime.h"
#include "print/print.h"
#include "print/outputs/printto.h"
#include "render/devices/frameunits.h"
#include "render/pages/pageondevice.h"
#include "tests/print/jobdocument.h"
#include "tests/print/patternpage.h"
#include "tests/print/printtesting.h"

#include <QImage>

using printtest::PatternPage;

namespace {

constexpr int kSheet = 300;

// The smallest rectangle around the pixels darker than mid grey; empty when there are none.
QRect inkBox(const QImage &picture)
{
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

// A white sheet of kSheet pixels square at 72 dpi, drawn on by `draw` through its context.
QImage drawnSheet(const std::function<void(HDC)> &draw)
{
    CPrintTo::CBitmapDC dc;
    EXPECT_TRUE(dc.Create(nullptr, 72, 72, kSheet, kSheet));
    draw(dc.GetSafeHdc());
    CBitmap bitmap;
    dc.Release(&bitmap);
    return bitmap.GetImage().copy();
}

// A page with the facts of one job image.
class FactPage : public PatternPage {
public:
    FactPage() : PatternPage(2, 2) { AddUsedImage(CString("img-7")); }
    CString GetObjectNumber() override { return CString("42"); }
    CString GetObjectTag() override { return CString("IMG_0042"); }
    CString GetColorCorrections() override { return CString("C+2"); }
    CString GetProductCode() override { return CString("P5"); }
};

class ImageStore : public printtest::JobStore {
public:
    using JobStore::JobStore;
    CString GetImageFile(const CString &imageId) override { return CString("/pictures/") + imageId + ".jpg"; }
};

class IndexLineDrawingTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        RegisterImagingClasses();
        ResetPrintSettings();
        GetIndexLineSettings() = IndexLineSettings();
    }
    void TearDown() override
    {
        ResetPrintSettings();
        GetIndexLineSettings() = IndexLineSettings();
        PrintTest::TearDown();
    }
};

} // namespace

TEST(IndexLinePicture, ThePictureLiesOnTheSheetAsTheAlignmentPlacesIt)
{
    const RECT rect{0, 0, 800, 1000};
    const hvzImage::THvzSize paper{kInches, 8, 10, 0};
    const struct {
        int align;
        QRect picture;
    } cases[] = {
        {kAlignCentre, {200, 200, 400, 600}},      {kAlignTopLeft, {0, 0, 400, 600}},
        {kAlignBottomRight, {400, 400, 400, 600}}, {kAlignBottom, {200, 400, 400, 600}},
        {kAlignLeft, {0, 200, 400, 600}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.align);
        EXPECT_EQ(PictureOnSheet(rect, paper, c.align, 4, 6), c.picture);
    }
    EXPECT_EQ(PictureOnSheet(RECT{0, 0, 400, 500}, paper, kAlignCentre, 8, 10), QRect(0, 0, 400, 500))
        << "the paper stretched over the rectangle";
}

// The text's ink stays in the line's box, starts where the alignment says (reading upwards on the
// sides) and runs along the box.
TEST_F(IndexLineDrawingTest, TheTextIsDrawnInItsBoxTurnedOnTheSidesAndAligned)
{
    using S = IndexLineSide;
    const struct {
        S side;
        QRect line;
        int align;
    } cases[] = {
        {S::Below, {20, 200, 260, 24}, 0}, {S::Below, {20, 200, 260, 24}, 1}, {S::Below, {20, 200, 260, 24}, 2},
        {S::Above, {20, 40, 260, 24}, 1},  {S::Right, {240, 20, 24, 260}, 0}, {S::Left, {30, 20, 24, 260}, 1},
        {S::Right, {240, 20, 24, 260}, 2},
    };
    constexpr int kNear = 4;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.side) << " " << c.align);
        IndexLinePlacement placed;
        placed.side = c.side;
        placed.line = c.line;
        placed.height = 24;
        placed.align = c.align;
        const QRect ink = inkBox(drawnSheet([&](HDC hdc) { DrawIndexLine(hdc, placed, CString("EEEE")); }));
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_TRUE(c.line.adjusted(-1, -1, 1, 1).contains(ink))
            << "ink " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        const bool turned = c.side == S::Right || c.side == S::Left;
        EXPECT_EQ(turned, ink.height() > ink.width()) << "runs along the picture's side";
        // Along the reading direction: the start, the end and the middle of the box.
        const int start = turned ? c.line.bottom() - ink.bottom() : ink.left() - c.line.left();
        const int end = turned ? ink.top() - c.line.top() : c.line.right() - ink.right();
        switch (c.align) {
        case 0:
            EXPECT_LE(start, kNear);
            EXPECT_GT(end, kNear);
            break;
        case 1:
            EXPECT_LE(end, kNear);
            EXPECT_GT(start, kNear);
            break;
        default:
            EXPECT_LE(std::abs(start - end), kNear);
            break;
        }
    }
}

TEST_F(IndexLineDrawingTest, NoSideDrawsNothing)
{
    IndexLinePlacement placed;
    placed.line = QRect(20, 200, 260, 24);
    placed.height = 24;
    EXPECT_TRUE(inkBox(drawnSheet([&](HDC hdc) { DrawIndexLine(hdc, placed, CString("EEEE")); })).isEmpty());
}

TEST_F(IndexLineDrawingTest, TheFactsAreThePagesAndItsOneImagesFile)
{
    ScopedStoreKinds kinds{factoryOf<ImageStore>()};
    CTheDocument document(2);
    FactPage page;
    SYSTEMTIME time;
    GetLocalTime(&time);
    DATE today = 0;
    SystemTimeToVariantTime(&time, &today);
    IndexLineFacts facts = CPrintTo::GetIndexLineFacts(&document, page);
    EXPECT_EQ(facts.Path, "/pictures/img-7.jpg");
    EXPECT_EQ(facts.Date, FormatShortDateText(today));
    EXPECT_FALSE(facts.Time.IsEmpty());
    EXPECT_EQ(facts.ImageNumber, "42");
    EXPECT_EQ(facts.ImageTag, "IMG_0042");
    EXPECT_EQ(facts.Corrections, "C+2");
    EXPECT_EQ(facts.Pack, "P5");
    EXPECT_TRUE(facts.Queue.IsEmpty());

    EXPECT_TRUE(CPrintTo::GetIndexLineFacts(nullptr, page).Path.IsEmpty()) << "no document";
    page.AddUsedImage(CString("img-8"));
    EXPECT_TRUE(CPrintTo::GetIndexLineFacts(&document, page).Path.IsEmpty()) << "two images: none is the page's";
}

// A 200 x 100 picture at the top of the sheet: the line goes below it, only while the setting is on.
TEST_F(IndexLineDrawingTest, TheLineIsPrintedOnlyWhileTheSettingIsOn)
{
    GetIndexLineSettings().Text = CString("No. @n");
    const QRect sheet(0, 0, kSheet, kSheet);
    const QRect picture(50, 0, 200, 100);
    FactPage page;
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        CPrint::GetInstance().PrintIndexLine = on;
        const QRect ink =
            inkBox(drawnSheet([&](HDC hdc) { CPrintTo::PrintIndexLine(hdc, nullptr, page, sheet, picture); }));
        EXPECT_EQ(ink.isEmpty(), !on);
        if (on)
            EXPECT_TRUE(QRect(50, 106, 200, 12).adjusted(-1, -1, 1, 1).contains(ink)) << "12 points below, 6 apart";
    }
}
