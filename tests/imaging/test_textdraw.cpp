// Text items drawn onto memory device contexts: the same page at two resolutions, colours and
// opacity, the selection, and the clip to the region and to the record's device rectangle.
#include "textlayouttest.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace {

using TextDraw = TextLayoutTest;

HRESULT draw(const ComPtr<ITextItem> &item, WhiteCanvas &canvas, const DrawingRecord &record,
             const hvzImage::THvzRegion *region = nullptr)
{
    return TextTest::as<IImage>(item)->Draw(canvas.dc.GetSafeHdc(), &record, &record.context.frame, region, 0);
}

// The pixels of the area that differ from white.
int inked(const QImage &image, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) != qRgb(255, 255, 255);
    }
    return n;
}

// The largest difference of one channel between two pictures of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            largest = std::max(
                {largest, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())});
        }
    }
    return largest;
}

// A page of 4 x 2 inches, the three-format text sized in points.
ComPtr<ITextItem> pointSizedText()
{
    const ComPtr<ITextItem> item = TextLayoutTest::threeFormats();
    const SizeMeasure points{3, 20.0 / 72}; // one size unit of 20 points
    EXPECT_EQ(TextTest::as<IRichText>(item)->PutSizeMeasure(&points), S_OK);
    return item;
}
const hvzImage::THvzFrame kPage{3, 2, 1, 4, 2, 0};

// The page drawn at 96 and at 300 dots per inch and brought to one size shows the same text: the
// layout does not depend on the device.
TEST_F(TextDraw, ResolutionsAgreeWhenScaledToOneSize)
{
    const ComPtr<ITextItem> item = pointSizedText();
    WhiteCanvas low(384, 192, 96), high(1200, 600, 300);
    ASSERT_EQ(draw(item, low, recordFor(kPage, low.rect())), S_OK);
    ASSERT_EQ(draw(item, high, recordFor(kPage, high.rect())), S_OK);
    const QImage a = low.image().convertToFormat(QImage::Format_Grayscale8);
    const QImage b =
        high.image().scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(a.format());
    double difference = 0, inkA = 0, inkB = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const int pa = a.pixelColor(x, y).red(), pb = b.pixelColor(x, y).red();
            difference += std::abs(pa - pb);
            inkA += 255 - pa;
            inkB += 255 - pb;
        }
    }
    const double pixels = double(a.width()) * a.height();
    EXPECT_GT(inkA / pixels, 10) << "the text shows";
    EXPECT_NEAR(inkB / inkA, 1.0, 0.08) << "as much ink at both resolutions";
    EXPECT_LT(difference / pixels, 8) << "mean difference in grey levels";
}

// Colours and opacity of the character format: the inside of a large glyph's stem shows the colour
// laid over white with the opacity.
TEST_F(TextDraw, ColourAndOpacity)
{
    const struct {
        COLORREF colour;
        uint16_t opacity;
        QColor expected;
    } cases[] = {{RGB(255, 0, 0), 255, QColor(255, 0, 0)},
                 {RGB(0, 0, 255), 255, QColor(0, 0, 255)},
                 {RGB(255, 0, 0), 128, QColor(255, 127, 127)},
                 {RGB(0, 128, 0), 64, QColor(191, 223, 191)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.opacity);
        const ComPtr<ITextItem> item = itemWith("I");
        CharFormat96 f = format("Arial", 1, CharFormat96::EffectBold, c.colour);
        f.mask |= CharFormat96::MaskOpacity;
        f.opacity = c.opacity;
        ASSERT_EQ(item->SetCharFormat(0, -1, &f), S_OK);
        WhiteCanvas canvas(200, 200);
        const RECT all = canvas.rect();
        const RenderContext context = displayMapping(all);
        DrawingRecord record;
        record.context = context;
        record.rect = all;
        ASSERT_EQ(as<IImage>(item)->Draw(canvas.dc.GetSafeHdc(), &record, &context.frame, nullptr, 0), S_OK);
        RECT box{};
        ASSERT_EQ(item->GetCharRect(nullptr, &context, &context.frame, 0, 0, &box), S_OK);
        const QColor stem = canvas.image().pixelColor((box.left + box.right) / 2, (box.top + box.bottom) / 2);
        EXPECT_NEAR(stem.red(), c.expected.red(), 2);
        EXPECT_NEAR(stem.green(), c.expected.green(), 2);
        EXPECT_NEAR(stem.blue(), c.expected.blue(), 2);
    }
}

// A selection shows in the highlight colour over its characters only.
TEST_F(TextDraw, SelectionIsHighlighted)
{
    const ComPtr<ITextItem> item = threeFormats();
    WhiteCanvas canvas(400, 300);
    const RenderContext context = displayMapping(canvas.rect());
    ASSERT_EQ(item->SetSelStart(9), S_OK);
    ASSERT_EQ(item->SetSelEnd(4), S_OK); // backwards
    DrawingRecord record;
    record.context = context;
    record.rect = canvas.rect();
    ASSERT_EQ(as<IImage>(item)->Draw(canvas.dc.GetSafeHdc(), &record, &context.frame, nullptr, 0), S_OK);
    const QRgb highlight = ColorRefToQColor(GetSysColor(COLOR_HIGHLIGHT)).rgb();
    RECT first{}, last{}, after{};
    item->GetCharRect(nullptr, &context, &context.frame, 0, 4, &first);
    item->GetCharRect(nullptr, &context, &context.frame, 0, 8, &last);
    item->GetCharRect(nullptr, &context, &context.frame, 0, 10, &after);
    int highlighted = 0, outside = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) {
            if (canvas.image().pixel(x, y) != highlight)
                continue;
            const bool within = x >= first.left && x < last.right && y >= first.top && y < first.bottom;
            ++(within ? highlighted : outside);
        }
    }
    EXPECT_GT(highlighted, (last.right - first.left) * (first.bottom - first.top) / 3);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(canvas.image().pixel(after.left + 1, after.top + 1), qRgb(255, 255, 255));
}

// The region and the record's device rectangle both clip; the context's window origin moves the
// drawing as it moves everything drawn on it.
TEST_F(TextDraw, ClipsAndLogicalCoordinates)
{
    const ComPtr<ITextItem> item = pointSizedText();
    const QRect left(0, 0, 192, 192), right(192, 0, 192, 192), top(0, 0, 384, 96), bottom(0, 96, 384, 96);

    WhiteCanvas whole(384, 192);
    ASSERT_EQ(draw(item, whole, recordFor(kPage, whole.rect())), S_OK);
    ASSERT_GT(inked(whole.image(), left), 0);
    ASSERT_GT(inked(whole.image(), right), 0);
    ASSERT_GT(inked(whole.image(), bottom), 0);

    WhiteCanvas halfRegion(384, 192);
    hvzImage::THvzRegion region;
    region.kind = 1;
    region.frame = {3, 1, 1, 2, 2, 0}; // the page's left half
    ASSERT_EQ(draw(item, halfRegion, recordFor(kPage, halfRegion.rect()), &region), S_OK);
    EXPECT_EQ(halfRegion.image().copy(left), whole.image().copy(left));
    EXPECT_EQ(inked(halfRegion.image(), right), 0);

    WhiteCanvas twoFrames(384, 192);
    region.kind = 2;
    region.count = 2;
    region.frames[0] = {3, 0.5, 1, 1, 2, 0};
    region.frames[1] = {3, 3.5, 1, 1, 2, 0};
    ASSERT_EQ(draw(item, twoFrames, recordFor(kPage, twoFrames.rect()), &region), S_OK);
    EXPECT_EQ(inked(twoFrames.image(), QRect(96, 0, 192, 192)), 0);
    EXPECT_EQ(twoFrames.image().copy(0, 0, 96, 192), whole.image().copy(0, 0, 96, 192));

    WhiteCanvas halfRect(384, 192);
    DrawingRecord record = recordFor(kPage, halfRect.rect());
    record.rect = RECT{0, 0, 384, 96};
    ASSERT_EQ(draw(item, halfRect, record), S_OK);
    EXPECT_EQ(halfRect.image().copy(top), whole.image().copy(top));
    EXPECT_EQ(inked(halfRect.image(), bottom), 0);

    WhiteCanvas shifted(384, 192);
    shifted.dc.SetWindowOrg(-20, 0);
    ASSERT_EQ(draw(item, shifted, recordFor(kPage, RECT{0, 0, 384, 192})), S_OK);
    // Glyphs may land on another of the rasteriser's sub-pixel steps: a few levels at their edges.
    EXPECT_LE(largestDifference(shifted.image().copy(20, 0, 364, 192), whole.image().copy(0, 0, 364, 192)), 8);
}

TEST_F(TextDraw, Failures)
{
    const ComPtr<ITextItem> item = pointSizedText();
    WhiteCanvas canvas(384, 192);
    const DrawingRecord record = recordFor(kPage, canvas.rect());
    const ComPtr<IImage> image = as<IImage>(item);
    EXPECT_EQ(image->Draw(nullptr, &record, &kPage, nullptr, 0), E_POINTER);
    EXPECT_EQ(image->Draw(canvas.dc.GetSafeHdc(), &record, nullptr, nullptr, 0), E_POINTER);
    EXPECT_EQ(image->Draw(canvas.dc.GetSafeHdc(), nullptr, &kPage, nullptr, 0), E_POINTER);
    hvzImage::THvzRegion region;
    region.kind = 3;
    EXPECT_EQ(draw(item, canvas, record, &region), E_INVALIDARG);
    region.kind = 2;
    region.count = 9;
    EXPECT_EQ(draw(item, canvas, record, &region), E_INVALIDARG);
    const hvzImage::THvzFrame flat{3, 2, 1, 4, 0, 0};
    EXPECT_EQ(image->Draw(canvas.dc.GetSafeHdc(), &record, &flat, nullptr, 0), S_OK) << "nothing to draw";
    EXPECT_EQ(inked(canvas.image(), canvas.image().rect()), 0);

    ComPtr<IImage> graphic;
    ASSERT_EQ(CoCreateInstance(CLSID_GraphicHolder, nullptr, CLSCTX_ALL, IID_IImage,
                               reinterpret_cast<void **>(graphic.put())),
              S_OK);
    EXPECT_EQ(graphic->Draw(canvas.dc.GetSafeHdc(), &record, &kPage, nullptr, 0), S_OK) << "an empty graphic holder";
    EXPECT_EQ(inked(canvas.image(), canvas.image().rect()), 0);
}

} // namespace
