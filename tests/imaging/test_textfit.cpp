// Fitting a text item to its frame: MeasureFit's limit, shrink-to-fit with its minimum scale,
// automatic height, the same-size pass over composite cells, and line breaks after records.
#include "textlayouttest.h"

#include <algorithm>

namespace {

using TextFit = TextLayoutTest;

// Large enough that a thousandth of the frame is a hundred pixels, far above the rounding of rectangles.
const RECT kLarge{0, 0, 300000, 100000};

LONG height(const RECT &r)
{
    return r.bottom - r.top;
}

// Whether the layout stays inside the rectangle, a pixel of rounding allowed.
bool inside(const RECT &layout, const RECT &frame)
{
    return layout.left >= frame.left - 1 && layout.top >= frame.top - 1 && layout.right <= frame.right + 1 &&
           layout.bottom <= frame.bottom + 1;
}

double measureFit(const ComPtr<ITextItem> &item, const RenderContext &context, const RECT &rect)
{
    double size = -1;
    EXPECT_EQ(TextTest::as<ITextFit>(item)->MeasureFit(nullptr, &context.mapping, &context.frame, &rect, 0, &size),
              S_OK);
    return size;
}

// The text at a size: one size unit `pixels` device pixels of rect tall.
void setSize(const ComPtr<ITextItem> &item, double pixels, const RECT &rect)
{
    const SizeMeasure size{2, pixels / height(rect)};
    ASSERT_EQ(TextTest::as<ITextFit>(item)->SetTextSize(&size), S_OK);
}

const QString kParagraph = "Pack my box with five dozen liquor jugs; how vexingly quick daft zebras jump, and "
                           "the five boxing wizards jump quickly over the lazy dog.";

struct FitCase {
    const char *name;
    QString text;
    LONG wrap;
};

std::vector<FitCase> fitCases()
{
    return {{"one word", "Fit", TEXT_WRAP_ON},
            {"a wrapped paragraph", kParagraph, TEXT_WRAP_ON},
            {"three paragraphs", "First line\rA somewhat longer second line\rThird", TEXT_WRAP_ON},
            {"a paragraph unwrapped", kParagraph, TEXT_WRAP_OFF},
            {"a long word in a narrow frame", "Supercalifragilistic", TEXT_WRAP_ON}};
}

// At the size MeasureFit gives, the text fits its frame; at a thousandth more it no longer does.
TEST_F(TextFit, MeasureFitIsTheLimitWithinAThousandth)
{
    const RECT frames[] = {kLarge, {0, 0, 100000, 100000}, {0, 0, 40000, 100000}};
    for (const FitCase &c : fitCases()) {
        for (const RECT &frame : frames) {
            SCOPED_TRACE(std::string(c.name) + " in a frame " + std::to_string(frame.right) + " wide");
            const ComPtr<ITextItem> item = itemWith(c.text);
            ASSERT_EQ(as<ITextItem3>(item)->SetWrapMode(c.wrap), S_OK);
            const Laid text = laid(item, frame);
            const double size = measureFit(item, text.context, frame);
            ASSERT_GT(size, 0);
            setSize(item, size, frame);
            EXPECT_TRUE(inside(text.layoutRect(), frame)) << text.layoutRect();
            setSize(item, size * 1.001, frame);
            EXPECT_FALSE(inside(text.layoutRect(), frame)) << text.layoutRect();
        }
    }
}

// A larger frame never takes a smaller size, and the answer, relative to the rectangle, is the same
// on a 96 and a 300 dpi rectangle over the same frame.
TEST_F(TextFit, MeasureFitGrowsWithTheFrameAndIgnoresResolution)
{
    const ComPtr<ITextItem> item = itemWith(kParagraph);
    double previous = 0;
    for (double mm = 20; mm <= 120; mm += 5) {
        SCOPED_TRACE(mm);
        const hvzImage::THvzFrame frame{4, 0, 0, mm * 2, mm, 0};
        double relative[2] = {};
        const double dpis[2] = {96, 300};
        for (int i = 0; i < 2; ++i) {
            const LONG pixels = std::lround(mm / 25.4 * dpis[i]);
            const RECT rect{0, 0, 2 * pixels, pixels};
            RenderContext context{};
            context.frame = frame;
            hvzImage::SetFrameMapping(context.mapping, frame, rect);
            relative[i] = measureFit(item, context, rect) / height(rect);
        }
        EXPECT_NEAR(relative[0], relative[1], 1e-12 * relative[0]);
        EXPECT_GE(relative[0] * mm, previous);
        previous = relative[0] * mm;
    }
}

// The height of the first line in pixels.
LONG firstLineHeight(const TextLayoutTest::Laid &text)
{
    LONG line = 0, lineHeight = 0;
    EXPECT_EQ(text.item->GetLineFromPosition(nullptr, &text.context, &text.context.frame, 0, 0, &line, &lineHeight),
              S_OK);
    return lineHeight;
}

// Shrink-to-fit leaves text that fits as it is, shrinks text that does not until it fits, and stops at
// the minimum scale; a fixed size lets the text run out of the frame.
TEST_F(TextFit, ShrinkToFitStopsAtTheMinimumScale)
{
    const RECT frame{0, 0, 60000, 20000};
    const struct {
        const char *name;
        QString text;
        double minimumScale;
        bool fitsAfter;
    } cases[] = {{"short text", "Fit", 0, true},
                 {"long text, no minimum", kParagraph, 0, true},
                 {"long text, minimum 0.8", kParagraph, 0.8, false},
                 {"long text, minimum 1", kParagraph, 1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ComPtr<ITextItem> item = itemWith(c.text);
        const SizeMeasure large{2, 0.4};
        ASSERT_EQ(as<ITextItem2>(item)->SetSizeReference(&large), S_OK);
        const Laid text = laid(item, frame);
        const LONG fixedHeight = firstLineHeight(text);
        const bool fitsFixed = inside(text.layoutRect(), frame);

        const ComPtr<ITextFit> fit = as<ITextFit>(item);
        ASSERT_EQ(fit->SetParameterA(1), S_OK);
        ASSERT_EQ(fit->SetParameterB(c.minimumScale), S_OK);
        EXPECT_EQ(inside(text.layoutRect(), frame), c.fitsAfter) << text.layoutRect();
        const double ratio = double(firstLineHeight(text)) / fixedHeight;
        if (fitsFixed)
            EXPECT_EQ(ratio, 1.0);
        else if (!c.fitsAfter)
            EXPECT_NEAR(ratio, c.minimumScale, 1e-3);
        else
            EXPECT_LT(ratio, 1.0);
    }
}

// Automatic height (and fit to frame) draws the text at the size MeasureFit gives, larger or smaller
// than its own; SetTextSize turns it off again.
TEST_F(TextFit, AutomaticHeightDrawsAtTheMeasuredSize)
{
    for (const FitCase &c : fitCases()) {
        SCOPED_TRACE(c.name);
        const ComPtr<ITextItem> item = itemWith(c.text);
        ASSERT_EQ(as<ITextItem3>(item)->SetWrapMode(c.wrap), S_OK);
        const Laid text = laid(item, kLarge);
        const double size = measureFit(item, text.context, kLarge);
        setSize(item, size, kLarge);
        const RECT atMeasured = text.layoutRect();
        const LONG measuredLine = firstLineHeight(text);

        const SizeMeasure tiny{2, 0.001};
        ASSERT_EQ(as<ITextFit>(item)->SetTextSize(&tiny), S_OK);
        ASSERT_EQ(as<ITextLayout>(item)->SetAutoHeight(TRUE), S_OK);
        EXPECT_EQ(text.layoutRect(), atMeasured);
        EXPECT_EQ(firstLineHeight(text), measuredLine);
        BOOL fitToFrame = FALSE;
        ASSERT_EQ(as<ITextItem2>(item)->GetFitToFrame(&fitToFrame), S_OK);
        EXPECT_TRUE(fitToFrame);

        ASSERT_EQ(as<ITextFit>(item)->SetTextSize(&tiny), S_OK);
        EXPECT_LT(firstLineHeight(text), measuredLine);
    }
}

// The same-size pass over composite cells: every subject's name text is measured in its cell, the
// smallest size is set on all of them as a size relative to the rectangle, and every one then fits,
// the longest name filling its cell.
TEST_F(TextFit, SameSizeTextFitsEveryCell)
{
    const QString names[] = {"Jo", "Ann Lee", "Bartholomew Featherstonehaugh", "Li Wei"};
    const hvzImage::THvzFrame cell{4, 10, 5, 20, 10, 0}; // 20 x 10 mm
    const double s = std::min(100000 / cell.w, 100000 / cell.h);
    const RECT rect{0, 0, LONG(s * cell.w), LONG(s * cell.h)};
    RenderContext context{};
    context.frame = cell;
    hvzImage::SetFrameMapping(context.mapping, cell, rect);

    std::vector<ComPtr<ITextItem>> items;
    double smallest = 0;
    size_t longest = 0;
    for (const QString &name : names) {
        items.push_back(itemWith(name));
        ASSERT_EQ(as<ITextLayout>(items.back())->SetParameterA(0.85), S_OK);
        const double size = measureFit(items.back(), context, rect);
        if (smallest == 0 || size < smallest) {
            smallest = size;
            longest = items.size() - 1;
        }
    }
    EXPECT_EQ(names[longest], "Bartholomew Featherstonehaugh");
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const ComPtr<ITextFit> fit = as<ITextFit>(items[i]);
        const SizeMeasure size{2, smallest / height(rect)};
        ASSERT_EQ(fit->SetTextSize(&size), S_OK);
        ASSERT_EQ(fit->SetParameterA(0), S_OK);
        ASSERT_EQ(fit->SetParameterB(0.0), S_OK);
        RECT layout{};
        ASSERT_EQ(as<IRichText>(items[i])->GetLayoutRect(nullptr, &context, &cell, 0, &layout), S_OK);
        EXPECT_TRUE(inside(layout, rect)) << layout;
    }
    // The longest name fills its cell: a thousandth larger, it runs out.
    const SizeMeasure larger{2, smallest * 1.001 / height(rect)};
    ASSERT_EQ(as<ITextFit>(items[longest])->SetTextSize(&larger), S_OK);
    RECT layout{};
    ASSERT_EQ(as<IRichText>(items[longest])->GetLayoutRect(nullptr, &context, &cell, 0, &layout), S_OK);
    EXPECT_FALSE(inside(layout, rect)) << layout;
}

TEST_F(TextFit, SettingsOutsideTheirRangesAreRefused)
{
    const ComPtr<ITextFit> fit = as<ITextFit>(itemWith("Fit"));
    EXPECT_EQ(fit->SetParameterA(2), E_INVALIDARG);
    EXPECT_EQ(fit->SetParameterA(-1), E_INVALIDARG);
    for (const double scale : {-0.1, 1.5, std::nan("")})
        EXPECT_EQ(fit->SetParameterB(scale), E_INVALIDARG) << scale;
    const SizeMeasure unknownUnit{7, 1};
    EXPECT_EQ(fit->SetTextSize(&unknownUnit), E_INVALIDARG);
    EXPECT_EQ(fit->SetTextSize(nullptr), E_POINTER);
    const RenderContext context = displayMapping(kLarge);
    const hvzImage::THvzFrame flat{0, 0, 0, 100, 0, 0};
    double size = 0;
    EXPECT_EQ(fit->MeasureFit(nullptr, &context.mapping, &flat, &kLarge, 0, &size), E_INVALIDARG);
    EXPECT_EQ(fit->MeasureFit(nullptr, &context.mapping, &context.frame, &kLarge, 0, nullptr), E_POINTER);
}

// Records as a multiple source writes them: each record's last character carries the record-end flag.
struct Records {
    QString text;
    std::vector<std::pair<LONG, LONG>> records; // first and last position of each
};

Records recordsOf(const QString &header, const QStringList &records, const QString &separator, const QString &trailer)
{
    Records out{header, {}};
    for (int i = 0; i < records.size(); ++i) {
        if (i > 0)
            out.text += separator;
        const LONG first = out.text.size();
        out.text += records[i];
        out.records.emplace_back(first, out.text.size() - 1);
    }
    out.text += trailer;
    return out;
}

ComPtr<ITextItem> itemOf(const Records &records, LONG option)
{
    const ComPtr<ITextItem> item = TextTest::itemWith(records.text);
    CharFormat96 end;
    end.mask = CharFormat96::MaskFormatFlags;
    end.formatFlags = 1;
    for (const auto &[first, last] : records.records)
        EXPECT_EQ(item->SetCharFormat(last, 1, &end), S_OK);
    const SizeMeasure tenth{2, 0.1};
    EXPECT_EQ(TextTest::as<ITextItem2>(item)->SetSizeReference(&tenth), S_OK);
    EXPECT_EQ(TextTest::as<ITextItemOptions>(item)->SetMultipleSourceOption(option), S_OK);
    return item;
}

LONG lineOf(const TextLayoutTest::Laid &text, LONG position)
{
    return text.line(position).first;
}

// The first record split across two lines, or -1.
int straddling(const TextLayoutTest::Laid &text, const Records &records)
{
    for (size_t i = 0; i < records.records.size(); ++i) {
        if (lineOf(text, records.records[i].first) != lineOf(text, records.records[i].second))
            return int(i);
    }
    return -1;
}

// For each text, frames are narrowed until plain wrapping splits a record; with the multiple-source
// option the same frame keeps every record on one line, and lines still begin after the blanks
// that follow a record.
TEST_F(TextFit, LinesBreakAfterRecordsNeverInside)
{
    const QStringList names = {"Ann Lee", "Bob van der Stone", "Carl Jones", "Dora Smith-Jones", "Eve Ng"};
    const struct {
        const char *name;
        Records records;
    } cases[] = {
        {"names with a comma", recordsOf("Unfeatured: ", names, ", ", ".")},
        {"names with a semicolon and no blank", recordsOf("", names, ";", "")},
        {"one long record", recordsOf("", {"Maximilian Alexander von Hohenberg-Featherstonehaugh"}, ", ", "")},
        {"a row break",
         recordsOf("First Row: ", {"Ann Lee", "Bob van der Stone"}, ", ", "\rSecond Row: Carl Jones, Dora Smith")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ComPtr<ITextItem> plain = itemOf(c.records, 0);
        const ComPtr<ITextItem> byRecord = itemOf(c.records, 1);
        bool found = false;
        for (LONG width = 3000; width > 100 && !found; width -= 25) {
            const RECT frame{0, 0, width, 400};
            if (straddling(laid(plain, frame), c.records) < 0)
                continue;
            found = true;
            SCOPED_TRACE(width);
            const Laid text = laid(byRecord, frame);
            EXPECT_EQ(straddling(text, c.records), -1);
            for (LONG line = 2, p = 0; p < length(byRecord); ++p) {
                if (lineOf(text, p) == line) {
                    EXPECT_FALSE(c.records.text.at(p).isSpace()) << "line " << line << " starts with a blank";
                    ++line;
                }
            }
        }
        EXPECT_TRUE(found) << "no frame splits a record in plain wrapping";
    }
}

} // namespace
