// Pixel probes on cells of the images view drawn into memory bitmaps (offscreen): the two passes,
// the hatched backdrop, the mask blend against numpy, the head-oval shading, the crop tool's guides
// and markers, the height tool's mark lines, the file-name label and the number box.
#include "tests/images/view/imagesviewtest.h"

#include "controls/options/options.h"
#include "foundation/graphics/fitsize.h"
#include "model/images/aspectratios.h"
#include "platform/ui/dialogs/dialogunits.h"

#include <QProcess>

#include <set>

namespace {

using namespace imagesviewtest;

// Cells are drawn into bitmaps of this size, so displayRect can work out the geometry without a
// laid-out window.
constexpr QSize kCell(240, 200);
const QRgb kPictureColour = qRgb(200, 60, 30);

class ImagesViewPaint : public ImagesViewTest {
protected:
    void SetUp() override
    {
        ImagesViewTest::SetUp();
        // The options and the oval settings are shared by the whole process. The tests change them
        // in place, so copies are kept here and put back in TearDown.
        m_options = GetOptions().record;
        m_oval = GetHeadOvalSettings();
        // With no guide on, the cell shows the picture square when no tool is set, which is why
        // many probes use displayRect(1, 1) for a picture of 60 x 40.
        CAspectRatios none;
        document->SetAspectRatios(-1, none);
        id = groupImage("Picture.JPG", Solid(60, 40, kPictureColour));
        makeView();
    }
    void TearDown() override
    {
        GetOptions().record = m_options;
        GetHeadOvalSettings() = m_oval;
        ImagesViewTest::TearDown();
    }

    // The picture area of a cell and the display rectangle of a w x h display size in it.
    static QRect displayRect(int w, int h, QSize cell = kCell)
    {
        // The same margins as in the view's cells. With a BaseY of 16, a cell of 240 x 200 has a
        // margin of 20 and a caption band of 24, which leaves an area of 200 x 156, so a square
        // picture is at most 156 across.
        const int y = ui::DialogUnits::Standard().BaseY();
        const int margin = y * 10 / 8;
        const int caption = y * 12 / 8;
        return FitSizeInside(QRect(margin, margin, cell.width() - 2 * margin, cell.height() - margin - caption), w, h);
    }
    QImage full() { return drawCell(0, kCell, CELLPASS_FULL); }
    void guides(std::vector<CAspectRatioGuide> list, bool oval = false)
    {
        // Starts from an empty record, so a call replaces the earlier guides and the state of the
        // head oval instead of adding to them.
        CAspectRatios ratios;
        ratios.Guides = std::move(list);
        ratios.HeadGuide.IsOn = oval;
        document->SetAspectRatios(-1, ratios);
    }
    void mask(QRgb grey)
    {
        // Storing the mask, giving it to the image and switching it on are separate steps. A test
        // that has switched the mask off gets it on again by calling this.
        const CString key = store().AddMask(Picture(Solid(60, 40, grey)).get(), CString("M"));
        document->SetImageMask(id, key);
        document->SetImageMaskOn(id, true);
    }
    static std::set<QRgb> coloursIn(const QImage &image, const QRect &r)
    {
        std::set<QRgb> seen;
        // QRect's right and bottom are the last pixels inside, hence the <= in both loops. The
        // alpha byte is dropped so that the results compare with plain 0xRRGGBB numbers.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                seen.insert(image.pixel(x, y) & 0xFFFFFF);
        return seen;
    }

    // The picture's colour as a cell shows it (its stored draft is compressed).
    QRgb shown()
    {
        // The tool is put aside for the probe, so that its guides or lines cannot cover the pixel,
        // and set again afterwards for the caller.
        const int tool = view->GetTool();
        view->SetTool(CImagesView::ToolNone);
        // The centre of the picture area lies inside the picture whatever its shape, so the square
        // rectangle serves even when a guide changes the display size.
        const QRgb colour = full().pixel(displayRect(1, 1).center());
        view->SetTool(tool);
        return colour;
    }

    CString id;

private:
    COptions::Record m_options;
    HeadOvalSettings m_oval;
};

TEST_F(ImagesViewPaint, TheQuickPassDrawsOnlyPreparedPictures)
{
    // Saving, closing and opening the job again leaves the view without prepared pictures, which
    // the quick pass needs to find. The view must be told of the opened job before it draws.
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(document->CloseJob());
    ASSERT_TRUE(document->OpenJob(path("view.gqv"), 0));
    view->OnJobOpened();
    const QRect d = displayRect(1, 1); // no guide on: a landscape picture shows square
    // Starts as true, so the false expected below must come from the drawing itself.
    bool drawn = true;
    const QImage quick = drawCell(0, kCell, CELLPASS_FIRST, &drawn);
    EXPECT_FALSE(drawn);
    EXPECT_EQ(coloursIn(quick, d), std::set<QRgb>{0xD0D0D0}) << "only the background where the picture goes";
    const QImage complete = drawCell(0, kCell, CELLPASS_COMPLETE, &drawn);
    EXPECT_TRUE(drawn);
    // shown() draws a full pass, which prepares the picture. It may therefore run only after the
    // quick image has been taken.
    EXPECT_EQ(complete.pixel(d.center()), shown());
    // Compares the strip from the row below the picture down to the cell's lower edge, over the
    // full width.
    EXPECT_EQ(quick.copy(0, d.bottom() + 1, kCell.width(), kCell.height() - d.bottom() - 1),
              complete.copy(0, d.bottom() + 1, kCell.width(), kCell.height() - d.bottom() - 1))
        << "the frame and number box show in both passes";
}

TEST_F(ImagesViewPaint, AWhiteMaskShowsOnlyTheHatchAndAGreyMaskBlendsAsNumpyDoes)
{
    const QRect d = displayRect(1, 1); // no guide on: a landscape picture shows square
    // Three drawings feed the comparison: the white mask gives the pure backdrop, the mask
    // switched off gives the pure picture, and the grey mask gives the blend of the two.
    mask(qRgb(255, 255, 255));
    const QImage backdrop = full();
    EXPECT_EQ(coloursIn(backdrop, d), (std::set<QRgb>{0xFFFFFF, 0xC0C0C0}));

    document->SetImageMaskOn(id, false);
    const QImage picture = full();
    mask(qRgb(90, 90, 90));
    const QImage blended = full();
    const QString folder = dir.path();
    // PNG is lossless, so the script reads the very bytes that were drawn.
    backdrop.copy(d).save(folder + "/b1.png");
    picture.copy(d).save(folder + "/b2.png");
    blended.copy(d).save(folder + "/out.png");
    QProcess python;
    // The script wants each share divided and cut on its own. For a picture value of 200 over a
    // backdrop of 192, 165 * 200 // 255 = 129 and 90 * 192 // 255 = 67 make 196, where one common
    // division would give 197. The widening to int32 keeps the products from overflowing a byte.
    // One differing pixel makes the exit code 1.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {"-c",
                  "import sys, numpy as np; from PIL import Image\n"
                  "f = sys.argv[1]\n"
                  "b1, b2, out = (np.asarray(Image.open(f + n).convert('RGB')).astype(np.int32) for n in "
                  "('/b1.png', '/b2.png', '/out.png'))\n"
                  "m = 90\n"
                  "want = (255 - m) * b2 // 255 + m * b1 // 255\n"
                  "sys.exit(0 if np.array_equal(want, out) else 1)\n",
                  folder});
    // Also fails when the interpreter cannot be started or takes longer than 30 seconds, so the
    // exit code below belongs to a finished run.
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

TEST_F(ImagesViewPaint, HeadOvalShadingLightensOutsideTheOval)
{
    view->SetTool(CImagesView::ToolCrop);
    guides({}, true);
    GetHeadOvalSettings().OutlineStyle = 0;
    const QRect d = displayRect(60, 40);
    // One pixel in from the corner of the picture, where the oval does not reach.
    const QPoint corner = d.topLeft() + QPoint(1, 1);
    struct Case {
        int percent;
        QRgb want;
    };
    const QRgb colour = shown();
    const auto lightened = [colour](int k) {
        // Mixes the value with white by k of 255. At 60 percent k is 153, so 200 becomes 200 * 102
        // / 255 + 153 = 233.
        const auto one = [k](int v) { return int(std::lround(v * (255 - k) / 255.0)) + k; };
        return qRgb(one(qRed(colour)), one(qGreen(colour)), one(qBlue(colour)));
    };
    // 100 percent gives pure white, and 150 must give the same: the share is capped instead of
    // running past the byte.
    for (const Case &row : {Case{60, lightened(153)}, Case{100, qRgb(255, 255, 255)}, Case{150, qRgb(255, 255, 255)}}) {
        SCOPED_TRACE(row.percent);
        GetHeadOvalSettings().ShadingPercent = row.percent;
        const QImage cell = full();
        EXPECT_EQ(cell.pixel(corner), row.want);
        EXPECT_EQ(cell.pixel(d.center().x(), d.top() + d.height() / 2), colour) << "inside the oval";
    }
    // The percentage is still 150 from the last case, so the plain colour in the corner is due to
    // the switch alone.
    GetHeadOvalSettings().Shading = false;
    EXPECT_EQ(full().pixel(corner), colour);
}

TEST_F(ImagesViewPaint, AGuideOfTheLockedRatioLiesOnTheCropFrame)
{
    view->SetTool(CImagesView::ToolCrop);
    GetOptions().record.SolidARLines = true;
    CAspectRatioGuide square;
    square.X = square.Y = 1;
    // Green reads the same whether red or blue comes first in the number, so the probe does not
    // depend on the byte order.
    square.Color = 0x00FF00;
    guides({square});
    CImageCropScale crop;
    // The crop is locked to the same 1:1 as the guide, so both are fitted to the same square and
    // their edges must coincide.
    crop.aspect = true;
    crop.aspectX = crop.aspectY = 1;
    document->SetImageCropScale(id, crop);
    const QRect frame = FitSizeInside(displayRect(60, 40), 1, 1);
    const QImage cell = full();
    EXPECT_EQ(cell.pixel(frame.center().x(), frame.top()), qRgb(0, 255, 0));
    EXPECT_EQ(cell.pixel(frame.center().x(), frame.bottom()), qRgb(0, 255, 0));
    EXPECT_EQ(cell.pixel(frame.left(), frame.center().y()), qRgb(0, 255, 0));
    EXPECT_EQ(cell.pixel(frame.right(), frame.center().y()), qRgb(0, 255, 0));
    EXPECT_EQ(cell.pixel(frame.center()), shown());

    GetOptions().record.SolidARLines = false;
    const QImage dotted = full();
    // The guide's lines run past the frame by the cell's margin, so the pattern starts that far
    // left of the corner: first a coloured pixel, then a black one.
    const int margin = ui::DialogUnits::Standard().BaseY() * 10 / 8;
    EXPECT_EQ(dotted.pixel(frame.left() - margin, frame.top()), qRgb(0, 255, 0)) << "the dots start the line";
    EXPECT_EQ(dotted.pixel(frame.left() - margin + 1, frame.top()), qRgb(0, 0, 0)) << "black between the dots";
}

TEST_F(ImagesViewPaint, MarkersPointOutOnTheSidesARotatedGuidePasses)
{
    view->SetTool(CImagesView::ToolCrop);
    CAspectRatioGuide square;
    square.X = square.Y = 1;
    square.Color = 0x00FF00;
    guides({square});
    const QRect d = displayRect(60, 40);
    // Probes one pixel inside the middle of each side, in the order left, right, top, bottom. A
    // green pixel there is taken as the tip of a marker.
    const auto tips = [&](const QImage &cell) {
        const QRgb green = qRgb(0, 255, 0);
        return std::array<bool, 4>{cell.pixel(d.left() + 1, d.top() + d.height() / 2) == green,
                                   cell.pixel(d.right() - 1, d.top() + d.height() / 2) == green,
                                   cell.pixel(d.left() + d.width() / 2, d.top() + 1) == green,
                                   cell.pixel(d.left() + d.width() / 2, d.bottom() - 1) == green};
    };
    EXPECT_EQ(tips(full()), (std::array<bool, 4>{false, false, false, false})) << "the guide lies inside the picture";
    // The rotation counts tenths of a degree. In a picture of 60 x 40 the square guide is 40
    // across; turned by 10 degrees it spans 40 * (0.985 + 0.174), about 46. That is more than the
    // height of 40 but less than the width of 60.
    document->SetImageRotation(id, 100);
    EXPECT_EQ(tips(full()), (std::array<bool, 4>{false, false, true, true})) << "turned 10 degrees: top and bottom";
}

TEST_F(ImagesViewPaint, MarkLinesOfTheHeightToolLieAtTheComputedRows)
{
    view->SetTool(CImagesView::ToolHeight);
    CImageMarks marks;
    marks.head = 0.8;
    marks.feet = 0.1;
    document->SetImageMarks(id, marks);
    const QRect d = displayRect(60, 40);
    const int bottom = d.top() + d.height();
    const QImage cell = full();
    const int head = bottom - int(d.height() * 0.8);
    const int feet = bottom - int(d.height() * 0.1 + 1);
    EXPECT_EQ(cell.pixel(d.center().x(), head), qRgb(255, 0, 0));
    EXPECT_EQ(cell.pixel(d.center().x(), feet), qRgb(0, 0, 255));
    view->SetTool(CImagesView::ToolNone);
    const QRgb colour = shown();
    // The rows next to the lines, towards the middle of the picture, keep its colour, so the lines
    // do not spread to that side.
    EXPECT_EQ(cell.pixel(d.center().x(), head + 1), colour);
    EXPECT_EQ(cell.pixel(d.center().x(), feet - 1), colour);
}

TEST_F(ImagesViewPaint, TheLabelLightensTheBytesUnderIt)
{
    const QRect d = displayRect(1, 1);
    const QRgb colour = shown();
    // Squeezes a byte into the range 224 to 255: 0 becomes 224, 200 becomes 248 and 255 stays 255.
    const auto one = [](int v) { return 224 + int(std::lround(v * 31 / 256.0)); };
    const QRgb light = qRgb(one(qRed(colour)), one(qGreen(colour)), one(qBlue(colour))) & 0xFFFFFF;
    // The light colour must be absent before the label is switched on, or finding it afterwards
    // would prove nothing.
    EXPECT_EQ(coloursIn(full(), d).count(light), 0u);
    GetOptions().record.ViewImageTags = true;
    const std::set<QRgb> seen = coloursIn(full(), d);
    EXPECT_EQ(seen.count(light), 1u);
    EXPECT_EQ(seen.count(0xC4C4C4), 1u) << "the label's frame";
}

TEST_F(ImagesViewPaint, TheNumberBoxTellsFolderAndOffImages)
{
    const ui::DialogUnits &units = ui::DialogUnits::Standard();
    const int caption = units.BaseY() * 12 / 8;
    const int box = int(units.BaseY() * 7.8 / 8);
    // A point just inside the box at the lower left. With base units of 8 x 16 the caption is 24
    // high and the box 15, so the probe is at x = 1 + 2 + 2 = 5 and y = 200 - 24 + 4 + 2 = 182.
    const QPoint inside(1 + units.BaseX() / 4 + 2, kCell.height() - caption + (caption - box) / 2 + 2);
    EXPECT_EQ(full().pixel(inside), qRgb(255, 255, 255));
    document->SetImageOff(id, true);
    EXPECT_EQ(full().pixel(inside), qRgb(0xC4, 0xC4, 0xC4));
    const CString folder = store().AddFolder(CString(), CString("Room"), CDetailsValues());
    // The image is still off at this point, so both states apply and the colour shows which one
    // wins.
    store().SetFolderImage(folder, id);
    EXPECT_EQ(full().pixel(inside), qRgb(0xDC, 0xF0, 0xFF)) << "a folder's image before an image that is off";
}

TEST_F(ImagesViewPaint, ARepaintShowsTheProcessingAndTheCellSizeOfNow)
{
    // Three images of the same ramps: the first is painted, changed and painted again; each of the
    // others is painted first after the change, so nothing drawn before can stand in for it.
    QImage ramps(60, 40, QImage::Format_RGB888);
    // The ramps stay within a byte: x * 4 reaches 236 and y * 6 reaches 234. Unlike a solid
    // colour, they make a picture scaled for another size differ in its pixels.
    for (int y = 0; y < ramps.height(); ++y)
        for (int x = 0; x < ramps.width(); ++x)
            ramps.setPixel(x, y, qRgb(x * 4, y * 6, 255 - x * 4));
    const CString changed = groupImage("Changed.JPG", ramps);
    const CString resized = groupImage("Resized.JPG", ramps);
    const CString processed = groupImage("Processed.JPG", ramps);
    // A new view is made so that the three added images have cells in it.
    makeView();
    const auto cellOf = [&](const CString &image) {
        for (int i = 0; i < view->GetList().GetCellCount(); ++i)
            if (view->GetCellText(i) == image)
                return i;
        // Reports the failure without leaving, since the lambda must return an index; the test
        // goes on with cell 0 but has already failed.
        ADD_FAILURE() << "no cell";
        return 0;
    };
    constexpr QSize kLarger(300, 260);
    const QRect d = displayRect(1, 1);
    const QRect larger = displayRect(1, 1, kLarger);
    // Cuts out the picture alone, because the number box differs from cell to cell and would spoil
    // a comparison between images.
    const auto picture = [&](const CString &image, QSize size, const QRect &shown) {
        return drawCell(cellOf(image), size, CELLPASS_FULL).copy(shown);
    };

    const QImage before = picture(changed, kCell, d);
    EXPECT_EQ(picture(changed, kCell, d), before) << "a repaint shows the same pixels";
    const QImage grown = picture(changed, kLarger, larger);
    // The second image has not been painted before, so it shows what a drawing made straight at
    // the larger size looks like.
    EXPECT_EQ(grown, picture(resized, kLarger, larger)) << "the larger cell";
    EXPECT_EQ(picture(changed, kCell, d), before) << "back to the first size";

    ColourCorrection brighter;
    brighter.Intensity = 40;
    document->SetImageColourCorrection(changed, brighter);
    document->SetImageColourCorrection(processed, brighter);
    const QImage after = picture(changed, kLarger, larger);
    // Makes sure the correction is visible at all; without a change, an outdated picture could
    // pass the comparison that follows.
    EXPECT_NE(after, grown);
    EXPECT_EQ(after, picture(processed, kLarger, larger)) << "the new processing";
}

} // namespace
