// The fill item's colour, gradient and opacity probed in the pixels it draws, the item grid's dotted
// cells in design view only, and the stored form of both.
#include "designtest.h"
#include "textlayouttest.h"

#include "imaging/include/hvz/fillgrid.h"
#include "imaging/include/hvz/render.h"

#include <QColor>
#include <QJsonArray>

namespace {

using FillGrid = TextLayoutTest;

// The canvas is twice as wide as it is high, so mixing up the two axes moves the probed points.
// The halves are whole pixels, which puts the centre probe at 100, 50.
constexpr int kWidth = 200, kHeight = 100;

// The item drawn over the whole of a white canvas of w x h pixels.
std::unique_ptr<WhiteCanvas> drawn(const ComPtr<IImage> &item, int w, int h, LONG flags = 0)
{
    // The frame is given by its centre and size: for 200 x 100 that is centre 100, 50 and size 200
    // x 100, so the item reaches all four edges and even corner pixels can be probed.
    auto canvas = std::make_unique<WhiteCanvas>(w, h);
    const DrawingRecord record = recordFor({0, w / 2.0, h / 2.0, double(w), double(h), 0}, canvas->rect());
    // EXPECT and not ASSERT, because an ASSERT can't be used in a function that returns a value.
    // After a failed draw the caller still gets the canvas and its own checks run on.
    EXPECT_EQ(item->Draw(canvas->dc.GetSafeHdc(), &record, &record.context.frame, nullptr, flags), S_OK);
    return canvas;
}

// Each channel may be off by the tolerance on its own. The point is added to the message because
// one test probes several.
void expectColour(const QImage &image, int x, int y, QColor expected, int tolerance)
{
    const QColor got = image.pixelColor(x, y);
    EXPECT_NEAR(got.red(), expected.red(), tolerance) << "at " << x << ", " << y;
    EXPECT_NEAR(got.green(), expected.green(), tolerance) << "at " << x << ", " << y;
    EXPECT_NEAR(got.blue(), expected.blue(), tolerance) << "at " << x << ", " << y;
}

// A red to blue fountain probed where its angle puts the two colours and halfway between.
TEST_F(FillGrid, GradientRunsAlongTheAngle)
{
    // Angles are in whole turns, counter-clockwise from left to right: 0.25 runs from bottom to
    // top, 0.125 from the bottom left corner to the top right one, and 0.5 swaps the ends of 0.
    const QColor red(255, 0, 0), blue(0, 0, 255), half(128, 0, 128);
    const struct {
        float angle;
        QPoint first, last; // where colour 1 and colour 2 lie
    } cases[] = {{0.0f, {0, kHeight / 2}, {kWidth - 1, kHeight / 2}},
                 {0.25f, {kWidth / 2, kHeight - 1}, {kWidth / 2, 0}},
                 {0.125f, {0, kHeight - 1}, {kWidth - 1, 0}},
                 {0.5f, {kWidth - 1, kHeight / 2}, {0, kHeight / 2}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.angle);
        const ComPtr<IFillItem> fill = make<IFillItem>(CLSID_FillItem);
        ASSERT_EQ(fill->SetType(FILL_TYPE_FOUNTAIN), S_OK);
        ASSERT_EQ(fill->SetColors(RGB(255, 0, 0), RGB(0, 0, 255)), S_OK);
        ASSERT_EQ(fill->SetAngle(c.angle), S_OK);
        const auto canvas = drawn(asImage(fill), kWidth, kHeight);
        // A pixel's centre lies half a pixel inside the edge, so the end colours aren't met
        // exactly. Over the 100 pixels of the upright case one pixel is about 2.6 levels, which a
        // tolerance of 6 covers.
        expectColour(canvas->image(), c.first.x(), c.first.y(), red, 6);
        expectColour(canvas->image(), c.last.x(), c.last.y(), blue, 6);
        expectColour(canvas->image(), kWidth / 2, kHeight / 2, half, 4);
    }
}

// A normal fill is colour 1 alone; the opacity lets the white below show through.
TEST_F(FillGrid, SolidColourWithOpacity)
{
    for (const float opacity : {1.0f, 0.25f, 0.0f}) {
        SCOPED_TRACE(opacity);
        const ComPtr<IFillItem> fill = make<IFillItem>(CLSID_FillItem);
        // Colour 2 is a strong red, so any use of it in a normal fill would show in the probes.
        ASSERT_EQ(fill->SetColors(RGB(0, 64, 0), RGB(255, 0, 0)), S_OK);
        ASSERT_EQ(fill->SetOpacity(opacity), S_OK);
        const auto canvas = drawn(asImage(fill), kWidth, kHeight);
        // The expected channel is the colour laid over white. At opacity 0.25, 64 gives 255 - 191
        // * 0.25 = 207 and 0 gives 191; at opacity 0 each channel stays 255.
        const auto over = [&](int c) { return int(std::lround(255 + (c - 255) * opacity)); };
        for (const QPoint p : {QPoint(0, 0), QPoint(kWidth / 2, kHeight / 2), QPoint(kWidth - 1, kHeight - 1)})
            expectColour(canvas->image(), p.x(), p.y(), QColor(over(0), over(64), over(0)), 2);
    }
}

TEST_F(FillGrid, FillSettingsOutsideTheirRangesAreRefused)
{
    const ComPtr<IFillItem> fill = make<IFillItem>(CLSID_FillItem);
    EXPECT_EQ(fill->SetType(2), E_INVALIDARG);
    EXPECT_EQ(fill->SetOpacity(1.5f), E_INVALIDARG);
    EXPECT_EQ(fill->SetOpacity(-0.1f), E_INVALIDARG);
    // NaN needs its own case: every ordered comparison with it is false, so a check for "below the
    // least or above the greatest" would let it pass.
    EXPECT_EQ(fill->SetAngle(std::nanf("")), E_INVALIDARG);
    const ComPtr<IGridItem> grid = make<IGridItem>(CLSID_GridItem);
    EXPECT_EQ(grid->SetAcross(0), E_INVALIDARG);
    EXPECT_EQ(grid->SetDown(-2), E_INVALIDARG);
}

int inkIn(const QImage &image, const QRect &area)
{
    // QRect's bottom() and right() are the last row and column inside the area, hence <= in both
    // loops. The area must lie within the image.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) != qRgb(255, 255, 255);
    }
    return n;
}

// Three cells across and two down: dotted lines on the cell edges in design view, nothing inside the
// cells, and nothing at all in output.
TEST_F(FillGrid, GridShowsItsCellsInDesignViewOnly)
{
    const ComPtr<IGridItem> grid = make<IGridItem>(CLSID_GridItem);
    ASSERT_EQ(grid->SetAcross(3), S_OK);
    ASSERT_EQ(grid->SetDown(2), S_OK);
    // At 300 x 200 the cells are 100 pixels square, so the inner edges fall at x 100 and 200 and
    // at y 100.
    const auto output = drawn(asImage(grid), 300, 200);
    EXPECT_EQ(inkIn(output->image(), QRect(0, 0, 300, 200)), 0);

    const auto design = drawn(asImage(grid), 300, 200, kDesignView);
    const QImage &image = design->image();
    // The band of three pixels, 99 to 101 for the first edge, finds the line whichever side of the
    // edge it is drawn on.
    for (const int x : {100, 200})
        EXPECT_GT(inkIn(image, QRect(x - 1, 0, 3, 200)), 40) << "a line at x " << x;
    EXPECT_GT(inkIn(image, QRect(0, 99, 300, 3)), 60) << "a line at y 100";
    // The areas keep 5 pixels clear of the cell edges: the first covers 5 to 94 both ways.
    for (const QRect &cell : {QRect(5, 5, 90, 90), QRect(105, 105, 90, 90), QRect(205, 5, 90, 90)})
        EXPECT_EQ(inkIn(image, cell), 0);
    const int dotted = inkIn(image, QRect(99, 0, 3, 200));
    EXPECT_LT(dotted, 3 * 200 / 2) << "the line is dotted";
}

// In a design, the fill draws in output and in design view, the grid in design view only: the
// design's drawing reaches both with its flags.
TEST_F(FillGrid, ADesignDrawsThemWithItsFlags)
{
    const ComPtr<IFillItem> fill = make<IFillItem>(CLSID_FillItem);
    ASSERT_EQ(fill->SetColors(RGB(0, 128, 0), 0), S_OK);
    const ComPtr<IGridItem> grid = make<IGridItem>(CLSID_GridItem);
    ASSERT_EQ(grid->SetAcross(2), S_OK);
    const ComPtr<IImageItems> design = make<IImageItems>(CLSID_ImageDocument);
    // Frames hold centre and size as fractions of the design: centre 0.25 with width 0.5 covers
    // the left half, x 0 to 99, and the other frame covers the right half.
    const hvzImage::THvzFrame left{2, 0.25, 0.5, 0.5, 1, 0}, right{2, 0.75, 0.5, 0.5, 1, 0};
    ASSERT_EQ(design->Add(Variant(), u"fill", &left, nullptr, asImage(fill).get()), S_OK);
    ASSERT_EQ(design->Add(Variant(), u"grid", &right, nullptr, asImage(grid).get()), S_OK);
    for (const LONG flags : {LONG(0), kDesignView}) {
        SCOPED_TRACE(flags);
        const auto canvas = drawn(asImage(design), kWidth, kHeight, flags);
        expectColour(canvas->image(), kWidth / 4, kHeight / 2, QColor(0, 128, 0), 1);
        // The area starts at x 102, two pixels past the middle, so the fill's edge isn't counted
        // as the grid's ink. Comparing the two truth values asks for ink in design view and for
        // none in output.
        EXPECT_EQ(inkIn(canvas->image(), QRect(kWidth / 2 + 2, 0, kWidth / 2 - 2, kHeight)) > 0, flags == kDesignView);
    }
}

using FillGridStore = DesignTest;

TEST_F(FillGridStore, RoundTripGivesTheSameBytes)
{
    const ComPtr<IFillItem> fill = make<IFillItem>(CLSID_FillItem);
    ASSERT_EQ(fill->SetType(FILL_TYPE_FOUNTAIN), S_OK);
    ASSERT_EQ(fill->SetOpacity(0.33f), S_OK);
    ASSERT_EQ(fill->SetAngle(0.875f), S_OK);
    ASSERT_EQ(fill->SetColors(RGB(1, 2, 3), RGB(4, 5, 6)), S_OK);
    const ComPtr<IGridItem> grid = make<IGridItem>(CLSID_GridItem);
    ASSERT_EQ(grid->SetAcross(4), S_OK);
    ASSERT_EQ(grid->SetDown(7), S_OK);
    const ComPtr<IImageItems> document = DocumentTest::newDocument();
    const hvzImage::THvzFrame frame{2, 0.5, 0.5, 1, 1, 0};
    ASSERT_EQ(document->Add(Variant(), u"fill", &frame, nullptr, asImage(fill).get()), S_OK);
    ASSERT_EQ(document->Add(Variant(), u"grid", &frame, nullptr, asImage(grid).get()), S_OK);

    const QByteArray first = saved(document.get());
    const ComPtr<IImageItems> copy = loaded(first);
    // Equal bytes alone wouldn't show a value already lost in the first save, so some settings are
    // also read back from the copy below.
    EXPECT_EQ(saved(copy.get()), first);
    ComPtr<IFillItem> fillBack;
    // Items are found by the order in which they were added: the fill is 0 and the grid 1.
    ASSERT_EQ(itemAt(copy, 0).query(fillBack), S_OK);
    float opacity = 0, angle = 0;
    COLORREF c2 = 0;
    ASSERT_EQ(fillBack->GetOpacity(&opacity), S_OK);
    ASSERT_EQ(fillBack->GetAngle(&angle), S_OK);
    ASSERT_EQ(fillBack->GetColor2(&c2), S_OK);
    // The comparison is exact on purpose: 0.33 has no exact binary form, so rounding on the way
    // through the stored form would show here.
    EXPECT_EQ(opacity, 0.33f);
    EXPECT_EQ(angle, 0.875f);
    EXPECT_EQ(c2, RGB(4, 5, 6));
    ComPtr<IGridItem> gridBack;
    ASSERT_EQ(itemAt(copy, 1).query(gridBack), S_OK);
    SHORT down = 0;
    ASSERT_EQ(gridBack->GetDown(&down), S_OK);
    EXPECT_EQ(down, 7);

    const QJsonArray objects = walked(first)["objects"].toArray();
    // Two items give three stored objects, and the items' codes are read from index 1 on, in the
    // order they were added.
    ASSERT_EQ(objects.size(), 3);
    EXPECT_EQ(objects[1].toObject()["code"].toInt(), 27);
    EXPECT_EQ(objects[2].toObject()["code"].toInt(), 28);
}

} // namespace
