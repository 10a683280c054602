// The text item's layout as the text control and the renderer ask it: lines, character boxes, hit
// tests and the layout rectangle in device pixels, under the control's display mapping.
#include "textlayouttest.h"

#include "platform/com/connectionpoints.h"

#include <QFontInfo>

#include <cmath>
#include <functional>

namespace {

using TextLayout = TextLayoutTest;

const RECT kClient{10, 20, 410, 320};

LONG width(const RECT &r)
{
    return r.right - r.left;
}
LONG centreX(const RECT &r)
{
    return (r.left + r.right) / 2;
}
LONG centreY(const RECT &r)
{
    return (r.top + r.bottom) / 2;
}

// The faces the formats name are found as their metric-equal Liberation faces, and an unknown face
// as DejaVu.
TEST_F(TextLayout, FontconfigFindsMetricCompatibleFaces)
{
    const struct {
        const char *face, *found;
    } cases[] = {{"Times New Roman", "Liberation Serif"},
                 {"Arial", "Liberation Sans"},
                 {"Courier New", "Liberation Mono"},
                 {"No Such Face", "DejaVu Sans"}};
    for (const auto &c : cases)
        EXPECT_EQ(QFontInfo(QFont(c.face)).family().toStdString(), c.found) << c.face;
}

// Every character with a width: the hit test of its box's centre gives it back with that box, and
// its box lies in its line's rectangle, top and bottom shared. Lines follow one another down.
TEST_F(TextLayout, HitTestOfEachBoxCentreGivesItsCharacter)
{
    for (const LONG vertical : {0, 1, 2}) {
        SCOPED_TRACE(vertical);
        const ComPtr<ITextItem> item = threeFormats();
        ASSERT_EQ(as<ITextItem3>(item)->SetVerticalAlignment(vertical), S_OK);
        const Laid text = laid(item, kClient);
        ASSERT_GE(text.lineCount(), 6) << "each paragraph wraps";
        LONG shown = 0, previousLine = 1;
        RECT previousRect = text.line(0).second;
        for (LONG p = 0; p < length(item); ++p) {
            SCOPED_TRACE(p);
            const RECT box = text.charRect(p);
            const auto [line, rect] = text.line(p);
            EXPECT_EQ(box.top, rect.top);
            EXPECT_EQ(box.bottom, rect.bottom);
            EXPECT_GE(box.left, rect.left);
            EXPECT_LE(box.right, rect.right);
            if (line != previousLine) {
                EXPECT_EQ(line, previousLine + 1);
                EXPECT_EQ(rect.top, previousRect.bottom) << "lines touch";
                previousLine = line;
                previousRect = rect;
            }
            if (width(box) <= 0)
                continue;
            ++shown;
            const auto [hit, hitBox] = text.hit(centreX(box), centreY(box));
            EXPECT_EQ(hit, p);
            EXPECT_EQ(hitBox, box);
        }
        EXPECT_EQ(previousLine, text.lineCount());
        EXPECT_GT(shown, 100);
    }
}

// Left, centred and right paragraphs against the frame's sides, and the block of lines against its
// top, middle and bottom.
TEST_F(TextLayout, ParagraphsAndBlockAreAligned)
{
    const Laid text = laid(threeFormats(), kClient);
    const LONG mark2 = 44 + 1 + 40, mark3 = length(text.item) - 1;
    EXPECT_NEAR(text.line(0).second.left, kClient.left, 1);
    EXPECT_NEAR(centreX(text.line(mark2).second), centreX(kClient), 1);
    EXPECT_NEAR(text.line(mark3).second.right, kClient.right, 1);

    for (const LONG vertical : {0, 1, 2}) {
        SCOPED_TRACE(vertical);
        ASSERT_EQ(as<ITextItem3>(text.item)->SetVerticalAlignment(vertical), S_OK);
        const RECT block = text.layoutRect();
        const LONG expected[] = {kClient.top, centreY(kClient), kClient.bottom};
        const LONG measured[] = {block.top, centreY(block), block.bottom};
        EXPECT_NEAR(measured[vertical], expected[vertical], 1);
        EXPECT_EQ(block.top, text.line(0).second.top);
        EXPECT_EQ(block.bottom, text.line(mark3).second.bottom);
    }
}

// Narrower frames give more lines; without wrapping every paragraph is one line.
TEST_F(TextLayout, LineCountsFollowTheFrameWidth)
{
    const ComPtr<ITextItem> item = threeFormats();
    LONG previous = 0;
    for (const LONG w : {1200, 600, 400, 250, 150}) {
        SCOPED_TRACE(w);
        const LONG lines = laid(item, {0, 0, w, 300}).lineCount();
        EXPECT_GT(lines, previous) << "a narrower frame gives more lines";
        previous = lines;
    }
    ASSERT_EQ(as<ITextItem3>(item)->SetWrapMode(TEXT_WRAP_OFF), S_OK);
    for (const LONG w : {1200, 150}) {
        const Laid text = laid(item, {0, 0, w, 300});
        EXPECT_EQ(text.lineCount(), 3) << w;
        EXPECT_EQ(text.line(30).first, 1) << w;
    }
    EXPECT_GT(laid(item, {0, 0, 150, 300}).line(30).second.right, 150) << "the line reaches past the frame";
}

// The end of a wrapped line: its closing space takes no width, so a click right of the line stops
// before it and stays on the line; a paragraph's mark likewise ends its last line.
TEST_F(TextLayout, LineEndsAreEmptyBoxes)
{
    const ComPtr<ITextItem> item = itemWith("aaaa bbbb cccc dddd eeee ffff");
    const CharFormat96 mono = format("Courier New", 1);
    ASSERT_EQ(item->SetCharFormat(0, -1, &mono), S_OK);
    const SizeMeasure pixels{0, 20};
    ASSERT_EQ(as<IRichText>(item)->PutSizeMeasure(&pixels), S_OK);
    // Liberation Mono advances 0.6 em: 12 px a character, 12 characters a line of 150.
    const Laid text = laid(item, {0, 0, 150, 100});
    ASSERT_EQ(text.lineCount(), 3);
    EXPECT_EQ(text.line(9).first, 1);
    EXPECT_EQ(text.line(10).first, 2) << "the line breaks after the space";
    const RECT space = text.charRect(9);
    EXPECT_EQ(width(space), 0);
    EXPECT_EQ(space.left, text.charRect(8).right);
    EXPECT_EQ(text.hit(149, 10).first, 9) << "right of the line: before its closing space";
    EXPECT_EQ(text.hit(-5, 30).first, 10) << "left of the line: its first character";
    const RECT mark = text.charRect(29);
    EXPECT_EQ(width(mark), 0);
    EXPECT_EQ(mark.left, text.charRect(28).right);
    EXPECT_EQ(text.hit(149, 99).first, 29) << "below the lines: the last one";
    EXPECT_EQ(text.hit(5, -40).first, 0) << "above the lines: the first one";
    EXPECT_NEAR(width(text.charRect(0)), 12, 1);
}

// A size reference relative to the frame, one in device pixels worth the same (what the control's
// guard puts in its place around each call), and physical ones through the device's resolution or
// through a mapping in inches all give one layout.
TEST_F(TextLayout, SizeReferencesInEveryUnitLayOutAlike)
{
    const ComPtr<ITextItem> item = threeFormats();
    const Laid text = laid(item, kClient);
    const std::vector<RECT> relative = text.boxes();
    const double pixels = 0.1 * 300; // a tenth of the client's height
    const struct {
        const char *what;
        SizeMeasure reference;
    } cases[] = {{"device pixels", {0, pixels}},
                 {"inches at 96 per inch", {3, pixels / 96}},
                 {"millimetres", {4, pixels / 96 * 25.4}},
                 {"twips", {5, pixels / 96 * 1440}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(as<IRichText>(item)->PutSizeMeasure(&c.reference), S_OK);
        EXPECT_EQ(text.boxes(), relative);
    }

    // Inches on a context of 300 dots per inch, the mapping in device pixels: the context converts.
    const SizeMeasure inches300{3, pixels / 300};
    ASSERT_EQ(as<IRichText>(item)->PutSizeMeasure(&inches300), S_OK);
    CDC dc;
    CBitmap bitmap;
    BITMAPINFOHEADER header;
    header.biSize = sizeof header;
    header.biWidth = header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biXPelsPerMeter = header.biYPelsPerMeter = LONG(std::lround(300 / 0.0254));
    ASSERT_TRUE(bitmap.CreateDIBSection(header));
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    dc.SelectObject(&bitmap);
    for (LONG p = 0; p < length(item); p += 17) {
        RECT box{};
        ASSERT_EQ(item->GetCharRect(dc.GetSafeHdc(), &text.context, &text.context.frame, 0, p, &box), S_OK);
        EXPECT_EQ(box, relative[size_t(p)]) << p;
    }

    // The frame in inches on a 300-per-inch device: the mapping converts, whatever the context says.
    const SizeMeasure inch{3, 0.3}; // a tenth of the page's height
    ASSERT_EQ(as<IRichText>(item)->PutSizeMeasure(&inch), S_OK);
    RenderContext inches{};
    const hvzImage::THvzFrame page{3, 2, 1.5, 4, 3, 0};
    hvzImage::SetFrameMapping(inches.mapping, page, RECT{0, 0, 1200, 900});
    LONG n = 0;
    ASSERT_EQ(item->GetLineCount(nullptr, &inches, &page, 0, &n), S_OK);
    EXPECT_EQ(n, laid(item, {0, 0, 400, 300}).lineCount()) << "as in a frame of the same proportions";
    RECT box{};
    ASSERT_EQ(item->GetCharRect(nullptr, &inches, &page, 0, 0, &box), S_OK);
    EXPECT_NEAR(double(box.bottom - box.top), (relative[0].bottom - relative[0].top) * 3.0, 3);
}

// The scale, through ITextItem2 or ITextLayout, shrinks every font; ITextLayout's height is the size
// reference.
TEST_F(TextLayout, ScaleAndHeightThroughITextLayout)
{
    const ComPtr<ITextItem> item = threeFormats();
    const Laid text = laid(item, {0, 0, 4000, 300});
    const RECT full = text.line(0).second;
    ComPtr<ITextLayout> layout = as<ITextLayout>(item);
    ASSERT_EQ(layout->SetParameterA(0.85), S_OK);
    double scale = 0;
    ASSERT_EQ(as<ITextItem2>(item)->GetScale(&scale), S_OK);
    EXPECT_EQ(scale, 0.85);
    const RECT scaled = text.line(0).second;
    EXPECT_NEAR(double(width(scaled)), width(full) * 0.85, 2);
    EXPECT_EQ(layout->SetParameterA(0), E_INVALIDARG);

    const SizeMeasure half{2, 0.05};
    ASSERT_EQ(layout->SetHeight(&half), S_OK);
    SizeMeasure reference{};
    ASSERT_EQ(as<ITextItem2>(item)->GetSizeReference(&reference), S_OK);
    EXPECT_EQ(reference.value, 0.05);
    EXPECT_NEAR(double(width(text.line(0).second)), width(scaled) / 2.0, 2);
    const SizeMeasure abstract{1, 1};
    EXPECT_EQ(layout->SetHeight(&abstract), E_INVALIDARG);

    ComPtr<IRichTextRunEnum> runs;
    ASSERT_EQ(layout->EnumRuns(0, -1, -1, runs.put()), S_OK);
    TextRunSpan first{};
    EXPECT_EQ(runs->Next(1, &first, nullptr), S_OK);
    EXPECT_EQ(first.length, 4) << "\"The \" in Times New Roman";
}

class MeasuringSink : public ComObject<IImageEvents> {
public:
    HRESULT OnChanged(LONG) override { return measure(), S_OK; }
    HRESULT OnReserved2(LONG) override { return S_OK; }
    HRESULT OnReserved3(LONG) override { return S_OK; }
    std::function<void()> measure;
};

// The layout is kept between calls and made anew after any change, before the change event reaches
// a sink that measures in it.
TEST_F(TextLayout, AnyChangeDropsTheLayout)
{
    using Change = std::function<void(const ComPtr<ITextItem> &)>;
    const CharFormat96 larger = withSize(1.5);
    const SizeMeasure reference{2, 0.12};
    const struct {
        const char *what;
        Change change;
    } cases[] = {
        {"text", [](const auto &i) { EXPECT_EQ(i->InsertText(u"Wide ", 5), S_OK); }},
        {"format", [&](const auto &i) { EXPECT_EQ(i->SetCharFormat(0, 3, &larger), S_OK); }},
        {"deletion", [](const auto &i) { EXPECT_EQ(i->DeleteRange(0, 4), S_OK); }},
        {"alignment", [](const auto &i) { align(i, 0, 1, 2); }},
        {"wrap", [](const auto &i) { EXPECT_EQ(as<ITextItem3>(i)->SetWrapMode(TEXT_WRAP_OFF), S_OK); }},
        {"vertical", [](const auto &i) { EXPECT_EQ(as<ITextItem3>(i)->SetVerticalAlignment(2), S_OK); }},
        {"scale", [](const auto &i) { EXPECT_EQ(as<ITextItem2>(i)->SetScale(0.5), S_OK); }},
        {"reference", [&](const auto &i) { EXPECT_EQ(as<ITextLayout>(i)->SetHeight(&reference), S_OK); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ComPtr<ITextItem> item = threeFormats();
        const Laid text = laid(item, kClient);
        const RECT before = text.charRect(0);
        const RECT beforeLast = text.charRect(length(item) - 1);

        // What a sink measures as it hears of the change.
        RECT heard{};
        const ComPtr<MeasuringSink> sink = MakeCom<MeasuringSink>();
        sink->measure = [&] { heard = text.charRect(length(item) - 1); };
        ComPtr<IConnectionPointContainer> container = as<IConnectionPointContainer>(item);
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(container->FindConnectionPoint(IID_IImageEvents, point.put()), S_OK);
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(static_cast<IImageEvents *>(sink.get()), &cookie), S_OK);
        c.change(item);
        EXPECT_EQ(point->Unadvise(cookie), S_OK);

        const RECT after = text.charRect(0), afterLast = text.charRect(length(item) - 1);
        EXPECT_TRUE(after != before || afterLast != beforeLast) << "the layout did not change";
        EXPECT_EQ(heard, afterLast) << "the sink measured the old layout";
    }
}

// A turned frame: boxes come back as the rectangles around the turned boxes, and the hit test finds
// characters through the turn.
TEST_F(TextLayout, QuarterTurnedFrame)
{
    const ComPtr<ITextItem> item = threeFormats();
    Laid text = laid(item, kClient);
    const RECT upright = text.layoutRect();
    text.context.frame.rotation = 0.25;
    const RECT turned = text.layoutRect();
    EXPECT_NEAR(double(width(turned)), double(upright.bottom - upright.top), 1);
    EXPECT_NEAR(double(turned.bottom - turned.top), double(width(upright)), 1);
    for (const LONG p : {0L, 7L, 50L, 100L}) {
        const RECT box = text.charRect(p);
        EXPECT_GT(width(box), box.bottom - box.top) << "a character lies on its side";
        EXPECT_EQ(text.hit(centreX(box), centreY(box)).first, p);
    }
}

// Formats take any size and the size reference any finite length: nonsense sizes still lay out and
// draw, at the smallest or largest em.
TEST_F(TextLayout, NonsenseSizesLayOut)
{
    const struct {
        const char *what;
        double size;
        SizeMeasure reference;
    } cases[] = {{"not a number", std::nan(""), {2, 0.1}},
                 {"infinite", HUGE_VAL, {2, 0.1}},
                 {"negative", -3, {2, 0.1}},
                 {"huge", 1e300, {2, 0.1}},
                 {"no size unit", 1, {2, 0}},
                 {"negative size unit", 1, {0, -20}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ComPtr<ITextItem> item = itemWith("Some words\rand more");
        const CharFormat96 size = withSize(c.size);
        ASSERT_EQ(item->SetCharFormat(0, 4, &size), S_OK);
        ASSERT_EQ(as<IRichText>(item)->PutSizeMeasure(&c.reference), S_OK);
        const Laid text = laid(item, kClient);
        EXPECT_GE(text.lineCount(), 2);
        text.hit(50, 50);
        text.layoutRect();
        CDC dc;
        CBitmap bitmap;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, kClient.right, kClient.bottom));
        dc.SelectObject(&bitmap);
        DrawingRecord record;
        record.context = text.context;
        record.rect = kClient;
        EXPECT_EQ(as<IImage>(item)->Draw(dc.GetSafeHdc(), &record, &text.context.frame, nullptr, 0), S_OK);
    }
}

TEST_F(TextLayout, Failures)
{
    const ComPtr<ITextItem> item = threeFormats();
    const RenderContext context = displayMapping(kClient);
    const LONG n = length(item);
    LONG line = 0, height = 0, position = 0;
    RECT r{};
    EXPECT_EQ(item->GetCharRect(nullptr, &context, &context.frame, 0, -1, &r), E_INVALIDARG);
    EXPECT_EQ(item->GetCharRect(nullptr, &context, &context.frame, 0, n, &r), E_INVALIDARG);
    EXPECT_EQ(item->GetLineFromPosition(nullptr, &context, &context.frame, 0, n, &line, &height), E_INVALIDARG);
    EXPECT_EQ(item->GetCharRect(nullptr, nullptr, &context.frame, 0, 0, &r), E_POINTER);
    EXPECT_EQ(item->GetCharRect(nullptr, &context, nullptr, 0, 0, &r), E_POINTER);
    EXPECT_EQ(item->HitTest(nullptr, &context, &context.frame, 0, 0, 0, nullptr, &r), E_POINTER);
    const RenderContext empty = displayMapping({5, 5, 5, 100});
    EXPECT_EQ(item->GetLineCount(nullptr, &empty, &empty.frame, 0, &line), E_INVALIDARG);
    EXPECT_EQ(item->HitTest(nullptr, &empty, &empty.frame, 0, 5, 5, &position, &r), E_INVALIDARG);
}

// ITextItem's line of a position: the line and the height of its rectangle.
TEST_F(TextLayout, LineOfAPositionAndItsHeight)
{
    const Laid text = laid(threeFormats(), kClient);
    for (const LONG p : {0L, 30L, 60L, 120L}) {
        LONG line = 0, height = 0;
        ASSERT_EQ(text.item->GetLineFromPosition(nullptr, &text.context, &text.context.frame, 0, p, &line, &height),
                  S_OK);
        const auto [expectedLine, rect] = text.line(p);
        EXPECT_EQ(line, expectedLine);
        EXPECT_EQ(height, rect.bottom - rect.top);
    }
}

} // namespace
