// The canvas's guides offscreen at 96 dpi: ruler ticks and labels, grid steps and marks, and cut-mark
// lines against what python computes from their definition (guides_expected.py), and the pixels
// each drawing puts into a picture.
#include "designer/canvasguides.h"

#include "controls/options/options.h"
#include "platform/graphics/dc.h"
#include "tests/designer/designersettingstest.h"
#include "tests/foundation/python.h"
#include "tests/platform/ui/uitest.h"

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <cmath>
#include <set>
#include <utility>

#include <gtest/gtest.h>

namespace {

using Pixels = std::set<std::pair<int, int>>;

// A fixed resolution keeps the expected pixels independent of the screen the tests run on.
constexpr int kDpi = 96;
// The layout of a canvas 640 x 720 with rulers a twelfth of... an eighth of an inch thick.
constexpr int kClientWidth = 640;
constexpr int kClientHeight = 720;
// 96 / 8 = 12 pixels, so the frame area starts at 12, 12, just below and beside the rulers.
constexpr int kRuler = kDpi / 8;
const CRect kFrameArea(kRuler, kRuler, kClientWidth, kClientHeight);

// The fields are filled by position: horizontal ruler, vertical ruler, frame area, page. The
// rulers run the full client width and height and so share the 12 x 12 corner. The page is in
// client pixels and is the one part that varies between cases.
GuidesLayout layoutFor(const CRect &page)
{
    return {{0, 0, kClientWidth, kRuler}, {0, 0, kRuler, kClientHeight}, kFrameArea, page};
}

// Rectangles go to the script as left, top, right, bottom; the order has to match what the script
// unpacks.
QJsonArray rectJson(const CRect &r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// Hands a test's whole list of cases to the script in one run; the callers expect one result per
// case, in the same order. Output that is not an array comes back as an empty one, so they assert
// the size before they index.
QJsonArray expectedFor(const QJsonArray &cases)
{
    QFile script(QStringLiteral(TEST_SOURCE_DIR "/guides_expected.py"));
    EXPECT_TRUE(script.open(QIODevice::ReadOnly));
    return RunPythonJson(QString::fromUtf8(script.readAll()), QJsonDocument(cases)).array();
}

// Flattens each segment to from x, from y, to x, to y, the form intRows gives the script's rows,
// so that the two compare directly, order included.
std::vector<std::vector<int>> segmentsOf(const std::vector<CanvasGuides::Segment> &segments)
{
    std::vector<std::vector<int>> out;
    for (const CanvasGuides::Segment &s : segments)
        out.push_back({s.from.x, s.from.y, s.to.x, s.to.y});
    return out;
}

// A missing key gives no rows, and a number that is not whole reads as 0, so the script has to
// round its coordinates itself.
std::vector<std::vector<int>> intRows(const QJsonValue &value)
{
    std::vector<std::vector<int>> out;
    for (const QJsonValue &row : value.toArray()) {
        std::vector<int> numbers;
        for (const QJsonValue &v : row.toArray())
            numbers.push_back(v.toInt());
        out.push_back(numbers);
    }
    return out;
}

// As large as the client area, so client coordinates are also the picture's pixel coordinates.
QImage blank(const QColor &colour = Qt::white)
{
    QImage image(kClientWidth, kClientHeight, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Matches the colour exactly: a pixel smoothed to a shade in between is not counted.
Pixels pixelsOf(const QImage &image, const QColor &colour)
{
    Pixels pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                pixels.insert({x, y});
    return pixels;
}

// The base class puts the designer settings back; the metric option is shared state too, and the
// tests set it case by case, so it is saved and restored here.
class Guides : public DesignerSettingsTest {
protected:
    void SetUp() override
    {
        DesignerSettingsTest::SetUp();
        m_metric = GetOptions().record.UseMetricUnits;
    }
    void TearDown() override
    {
        GetOptions().record.UseMetricUnits = m_metric;
        DesignerSettingsTest::TearDown();
    }
    // The guides are given this function rather than a number and ask it for the resolution; one
    // returning nothing stands for having no display.
    static std::optional<DisplayResolution> display() { return DisplayResolution{kDpi, kDpi}; }

    // A member, so the application exists before a test body makes its first font or picture.
    uitest::AppReady m_app;
    bool m_metric = false;
};

// The design's first number is its unit: 1 abstract, 2 relative, 3 inches, 4 millimetres, 5 twips;
// width and height follow in that unit. The page is the same design in pixels, so the scale is the
// quotient of the two.
struct RulerCase {
    const char *what;
    PageSize design;
    CRect page;
    bool metricOption;
};

} // namespace

TEST_F(Guides, RulerTicksLabelsAndPixelsAsPythonComputesThem)
{
    // The scale follows from page and design: 440 - 40 = 400 pixels over 20 inches is 20 pixels
    // per inch, 425 over 8.5 is 50, and 500 over 1000 is half a pixel per unit. The two abstract
    // cases differ only in the metric option.
    const RulerCase cases[] = {
        {"inches at 20 pixels per inch", {3, 20, 30, 0}, {40, 30, 440, 630}, false},
        {"inches at 50 pixels per inch", {3, 8.5, 11, 0}, {60, 40, 485, 590}, false},
        {"millimetres count centimetres", {4, 210, 297, 0}, {50, 50, 470, 644}, false},
        {"abstract units by the metric option", {1, 10, 12, 0}, {30, 30, 530, 630}, true},
        {"abstract units by the inch option", {1, 10, 12, 0}, {30, 30, 530, 630}, false},
        {"under one pixel per unit", {3, 1000, 2000, 0}, {20, 20, 520, 620}, false},
        {"relative", {2, 1, 1, 0}, {20, 20, 520, 620}, false},
        {"twips", {5, 14400, 14400, 0}, {20, 20, 520, 620}, false},
    };
    // Made only to measure the ruler font: its internal leading depends on the installed font, so
    // the script cannot compute it and is told it with each case.
    CanvasGuides probe(display);
    ASSERT_TRUE(probe.RulerFont());
    QJsonArray input;
    for (const RulerCase &c : cases)
        input.append(QJsonObject{{"kind", "rulers"},
                                 {"units", c.design.units},
                                 {"w", c.design.width},
                                 {"h", c.design.height},
                                 {"page", rectJson(c.page)},
                                 {"dpi", QJsonArray{kDpi, kDpi}},
                                 {"metric", c.metricOption},
                                 {"leading", probe.RulerInternalLeading()},
                                 {"hruler", rectJson(layoutFor(c.page).horizontalRuler)},
                                 {"vruler", rectJson(layoutFor(c.page).verticalRuler)}});
    const QJsonArray expected = expectedFor(input);
    ASSERT_EQ(expected.size(), int(std::size(cases)));
    const QColor face = ColorRefToQColor(GetSysColor(COLOR_BTNFACE));
    const QColor shadow = ColorRefToQColor(GetSysColor(COLOR_BTNSHADOW));
    // With equal colours the pixel checks below could not tell a tick from the ruler's face.
    ASSERT_NE(face, shadow);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const RulerCase &c = cases[i];
        SCOPED_TRACE(c.what);
        const QJsonObject e = expected[int(i)].toObject();
        // Set before the rulers are computed, because abstract designs choose their divisions by
        // it.
        GetOptions().record.UseMetricUnits = c.metricOption;
        CanvasGuides guides(display);
        guides.SetLayout(layoutFor(c.page));
        guides.SetDesign(c.design);
        // Layout and design have to be in place first, since the ticks are computed from both. The
        // false keeps the rebuild from asking for a repaint.
        guides.RecalcRulers({kDpi, kDpi}, false);
        EXPECT_EQ(segmentsOf(guides.HorizontalTicks()), intRows(e["h"]));
        EXPECT_EQ(segmentsOf(guides.VerticalTicks()), intRows(e["v"]));
        for (const bool horizontal : {true, false}) {
            const auto &labels = horizontal ? guides.HorizontalLabels() : guides.VerticalLabels();
            const QJsonArray wanted = e[horizontal ? "hl" : "vl"].toArray();
            // The loop indexes both lists, so unequal lengths have to stop the test here.
            ASSERT_EQ(int(labels.size()), wanted.size());
            for (std::size_t k = 0; k < labels.size(); ++k) {
                EXPECT_EQ(labels[k].at.x, wanted[int(k)][0].toInt());
                EXPECT_EQ(labels[k].at.y, wanted[int(k)][1].toInt());
                EXPECT_EQ(labels[k].text.qstring(), wanted[int(k)][2].toString());
            }

            // Every pixel of the ruler outside the labels is a tick's or the face.
            QImage image = blank();
            {
                // The inner block ends the painter before the picture is read.
                QPainter painter(&image);
                const CRect all(0, 0, kClientWidth, kClientHeight);
                horizontal ? guides.DrawHorizontalRuler(painter, all) : guides.DrawVerticalRuler(painter, all);
            }
            // Expands the script's lines to pixels. The end point is left out, but a line is at
            // least one pixel thick: the row 40, 0, 40, 12 covers x 40 and y 0 to 11. The std::max
            // calls supply that one pixel across the line.
            Pixels ticks;
            for (const std::vector<int> &s : intRows(e[horizontal ? "h" : "v"]))
                for (int y = s[1]; y < std::max(s[3], s[1] + 1); ++y)
                    for (int x = s[0]; x < std::max(s[2], s[0] + 1); ++x)
                        ticks.insert({x, y});
            const QFontMetrics metrics(*guides.RulerFont());
            // A label across the top runs right from its point, one down the side runs upwards
            // from it. With an advance of 10 plus the margin of 2, a side label at y 100 covers y
            // 89 to 100. The ruler's full thickness counts as the label's, as the letters' exact
            // pixels depend on the font.
            const auto inLabel = [&](int x, int y) {
                for (const CanvasGuides::Label &l : labels) {
                    const int advance = metrics.horizontalAdvance(l.text.qstring()) + 2;
                    if (horizontal ? x >= l.at.x && x < l.at.x + advance : y > l.at.y - advance && y <= l.at.y)
                        return true;
                }
                return false;
            };
            const CRect ruler = horizontal ? layoutFor(c.page).horizontalRuler : layoutFor(c.page).verticalRuler;
            int wrong = 0;
            for (int y = ruler.top; y < ruler.bottom; ++y)
                for (int x = ruler.left; x < ruler.right; ++x) {
                    if (inLabel(x, y))
                        continue;
                    const QColor want = ticks.count({x, y}) ? shadow : face;
                    // The first four mismatches are reported one by one; the rest are only
                    // counted, so a shifted ruler does not flood the log.
                    if (image.pixelColor(x, y) != want && ++wrong < 5)
                        ADD_FAILURE() << "pixel " << x << "," << y << (horizontal ? " across" : " down");
                }
            EXPECT_EQ(wrong, 0);
            // Labels are drawn inside their boxes (smoothed: in shades between shadow and face).
            for (const CanvasGuides::Label &l : labels) {
                // Without the margin of 2 used above, as here ink has to be found, not avoided.
                const int advance = metrics.horizontalAdvance(l.text.qstring());
                const QRect box = horizontal ? QRect(l.at.x, ruler.top, advance, ruler.Height())
                                             : QRect(ruler.left, l.at.y - advance, ruler.Width(), advance);
                int inked = 0;
                // Ticks inside the box are left out, or a tick alone could pass for text. QRect's
                // bottom and right are its last pixels, hence the <=.
                for (int y = box.top(); y <= box.bottom(); ++y)
                    for (int x = box.left(); x <= box.right(); ++x)
                        inked += image.pixelColor(x, y) != face && !ticks.count({x, y}) ? 1 : 0;
                EXPECT_GT(inked, 3) << "label " << l.text.toUtf8();
            }
        }
    }
}

// Pins one ruler to numbers worked out by hand, without the script: 400 pixels for 20 inches.
TEST_F(Guides, TwentyPixelsPerInchGivesMajorTicksEveryFourInches)
{
    CanvasGuides guides(display);
    const CRect page(40, 30, 440, 630);
    guides.SetLayout(layoutFor(page));
    guides.SetDesign(PageSize{3, 20, 30, 0});
    guides.RecalcRulers({kDpi, kDpi}, false);
    std::vector<int> majors;
    std::set<int> steps;
    // Offsets start at 0, so -1 marks that there is no earlier tick to measure from.
    int previous = -1;
    for (const CanvasGuides::Segment &s : guides.HorizontalTicks()) {
        const int offset = s.from.x - page.left;
        // A tick that starts at the ruler's top edge is a major one; the shorter ones start lower
        // down.
        if (s.from.y == 0)
            majors.push_back(offset);
        if (previous >= 0)
            steps.insert(offset - previous);
        previous = offset;
    }
    // 4 inches at 20 pixels each are 80 pixels between major ticks.
    EXPECT_EQ(majors, (std::vector<int>{0, 80, 160, 240, 320, 400}));
    // A set with one value proves even spacing: 5 pixels, a quarter of an inch, or 16 steps from
    // one major tick to the next.
    EXPECT_EQ(steps, std::set<int>{5});
    // 400 / 5 = 80 steps, plus one for the tick at the start.
    EXPECT_EQ(guides.HorizontalTicks().size(), 81u);
    std::vector<std::pair<int, QString>> labels;
    // A label stands 96 / 24 = 4 pixels right of its tick; taking that off leaves the tick's own
    // offset. Labels sit at 80, 240 and 400, on every second major tick, and 0 has none.
    for (const CanvasGuides::Label &l : guides.HorizontalLabels())
        labels.push_back({l.at.x - page.left - kDpi / 24, l.text.qstring()});
    EXPECT_EQ(labels, (std::vector<std::pair<int, QString>>{{80, "4"}, {240, "12"}, {400, "20"}}));
}

namespace {

// The settings and the metric option are shared state, so each case carries its own and the test
// installs them before it makes the guides.
struct GridCase {
    const char *what;
    PageSize design;
    CRect page;
    DesignerSettings settings;
    bool metricOption;
};

// Absolute settings apply to inch and millimetre designs, abstract ones to abstract designs.
// Absolute units are 0 for inches, 1 for centimetres and 2 for percent; abstract units are 0 for
// the design's own and 1 for percent. The defaults let inch and millimetre cases leave out the
// abstract half.
DesignerSettings gridSettings(bool absoluteAuto, int absoluteUnits, float absoluteSpacing, int absoluteSubdivisions,
                              bool abstractAuto = true, int abstractUnits = 0, float abstractSpacing = 1,
                              int abstractSubdivisions = 2)
{
    // SnapToGrid keeps its default, which is on; the case of snapping to a hidden grid depends on
    // that.
    DesignerSettings s;
    s.ShowGrid = true;
    s.GridAbsoluteAuto = absoluteAuto;
    s.GridAbsoluteUnits = absoluteUnits;
    s.GridAbsoluteSpacing = absoluteSpacing;
    s.GridAbsoluteSubdivisions = absoluteSubdivisions;
    s.GridAbstractAuto = abstractAuto;
    s.GridAbstractUnits = abstractUnits;
    s.GridAbstractSpacing = abstractSpacing;
    s.GridAbstractSubdivisions = abstractSubdivisions;
    return s;
}

// Widening a float to double is exact, so the script computes with the very spacing the guides
// use. ShowGrid is not sent, as it does not change the steps.
QJsonObject settingsJson(const DesignerSettings &s)
{
    return {{"absoluteAuto", s.GridAbsoluteAuto},
            {"absoluteUnits", s.GridAbsoluteUnits},
            {"absoluteSpacing", double(s.GridAbsoluteSpacing)},
            {"absoluteSubdivisions", s.GridAbsoluteSubdivisions},
            {"abstractAuto", s.GridAbstractAuto},
            {"abstractUnits", s.GridAbstractUnits},
            {"abstractSpacing", double(s.GridAbstractSpacing)},
            {"abstractSubdivisions", s.GridAbstractSubdivisions}};
}

} // namespace

TEST_F(Guides, GridStepsMarksAndPixelsAsPythonComputesThem)
{
    // The scales are chosen to give both whole and broken steps: 425 pixels over 8.5 inches are 50
    // per inch, but a centimetre on that page is 50 / 2.54, about 19.7 pixels. The last three
    // cases give subdivision counts that cannot be used as they stand.
    const GridCase cases[] = {
        {"inches, automatic", {3, 8.5, 11, 0}, {30, 20, 455, 570}, gridSettings(true, 0, 1, 4), false},
        {"inches in centimetres", {3, 8.5, 11, 0}, {30, 20, 455, 570}, gridSettings(false, 1, 1, 10), false},
        {"inches, half an inch by 3", {3, 4, 5, 0}, {25, 25, 425, 525}, gridSettings(false, 0, 0.5f, 3), false},
        {"inches in percent", {3, 4, 5, 0}, {25, 25, 425, 525}, gridSettings(false, 2, 12.5f, 2), true},
        {"millimetres, automatic", {4, 210, 297, 0}, {40, 40, 460, 634}, gridSettings(true, 0, 1, 4), false},
        {"millimetres in inches", {4, 210, 297, 0}, {40, 40, 460, 634}, gridSettings(false, 0, 1, 8), false},
        {"millimetres in centimetres", {4, 210, 297, 0}, {40, 40, 460, 634}, gridSettings(false, 1, 2, 5), false},
        {"abstract, automatic", {1, 4, 6, 0}, {20, 20, 420, 620}, gridSettings(true, 0, 1, 4), true},
        {"abstract units", {1, 4, 6, 0}, {20, 20, 420, 620}, gridSettings(true, 0, 1, 4, false, 0, 0.5f, 5), false},
        {"abstract percent", {1, 4, 6, 0}, {20, 20, 420, 620}, gridSettings(true, 0, 1, 4, false, 1, 25, 2), false},
        {"too many subdivisions", {3, 5, 5, 0}, {20, 20, 420, 420}, gridSettings(false, 0, 1, 1000), false},
        {"no subdivisions", {3, 5, 5, 0}, {20, 20, 420, 420}, gridSettings(false, 0, 1, 0), false},
        {"negative subdivisions", {3, 5, 5, 0}, {20, 20, 420, 420}, gridSettings(false, 0, 1, -3), false},
    };
    QJsonArray input;
    for (const GridCase &c : cases)
        input.append(QJsonObject{{"kind", "grid"},
                                 {"units", c.design.units},
                                 {"w", c.design.width},
                                 {"h", c.design.height},
                                 {"page", rectJson(c.page)},
                                 {"dpi", QJsonArray{kDpi, kDpi}},
                                 {"metric", c.metricOption},
                                 {"settings", settingsJson(c.settings)}});
    const QJsonArray expected = expectedFor(input);
    ASSERT_EQ(expected.size(), int(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const GridCase &c = cases[i];
        SCOPED_TRACE(c.what);
        const QJsonObject e = expected[int(i)].toObject();
        // Every case here has to have a grid; without the array the comparisons below would run
        // against zeros.
        ASSERT_TRUE(e["steps"].isArray());
        GetDesignerSettings() = c.settings;
        GetOptions().record.UseMetricUnits = c.metricOption;
        CanvasGuides guides(display);
        guides.SetLayout(layoutFor(c.page));
        guides.SetDesign(c.design);
        // Unlike RecalcRulers this takes no resolution: the guides ask the function they were made
        // with.
        guides.RecalcGrid(false);
        EXPECT_TRUE(guides.GridShown());
        EXPECT_TRUE(guides.SnapToGrid());
        EXPECT_EQ(guides.StepUnits(), c.design.units);
        for (const int axis : {0, 1}) {
            const CanvasGuides::GridStep &step = axis == 0 ? guides.StepX() : guides.StepY();
            const QJsonArray want = e["steps"].toArray()[axis].toArray();
            // Pixel steps are kept as floats, so the script's double is narrowed first and then
            // has to match exactly. The steps in design units are doubles and may differ in the
            // last few bits.
            EXPECT_EQ(step.majorPixels, float(want[0].toDouble()));
            EXPECT_EQ(step.minorPixels, float(want[1].toDouble()));
            EXPECT_DOUBLE_EQ(step.majorUnits, want[2].toDouble());
            EXPECT_DOUBLE_EQ(step.minorUnits, want[3].toDouble());
            EXPECT_EQ(int(step.subdivisions), want[4].toInt());
        }
        // Compared as lists, so the order in which the marks are produced has to match the
        // script's too.
        std::vector<std::vector<int>> majors;
        for (const CPoint &p : guides.MajorMarks())
            majors.push_back({p.x, p.y});
        std::vector<std::vector<int>> minors;
        for (const CPoint &p : guides.MinorPixels())
            minors.push_back({p.x, p.y});
        EXPECT_EQ(majors, intRows(e["major"]));
        EXPECT_EQ(minors, intRows(e["minor"]));

        QImage image = blank();
        {
            QPainter painter(&image);
            guides.DrawGrid(painter);
        }
        Pixels black;
        // A major mark is a small diagonal cross, 4 x 4 pixels with a 2 x 2 centre. A mark at 100,
        // 100 reaches from 98 to 101 both ways, because the point is the lower right pixel of the
        // centre.
        static constexpr int kAround[8][2] = {{-2, -2}, {1, -2}, {-1, -1}, {0, -1}, {-1, 0}, {0, 0}, {-2, 1}, {1, 1}};
        for (const std::vector<int> &m : intRows(e["major"]))
            for (const auto &d : kAround)
                black.insert({m[0] + d[0], m[1] + d[1]});
        for (const std::vector<int> &m : intRows(e["minor"]))
            black.insert({m[0], m[1]});
        // Equal sets mean no mark is missing and no other pixel is black; where marks overlap, the
        // set keeps a pixel once.
        EXPECT_EQ(pixelsOf(image, Qt::black), black);
    }
}

// Calls the step functions directly, with the scale as the last argument. A count of 100 is cut to
// 20, which leaves 80 / 20 = 4 pixels between minor marks, and a count of 0 or less becomes 1, so
// the division by it stays defined even for the lowest int.
TEST_F(Guides, SubdivisionsAreBoundedBothWays)
{
    // 80 pixels an inch: at most 20 subdivisions, at least one.
    const std::pair<int, unsigned> counts[] = {{100, 20},           {20, 20}, {3, 3}, {1, 1}, {0, 1}, {-3, 1},
                                               {-2147483647 - 1, 1}};
    for (const auto &[count, kept] : counts) {
        const CanvasGuides::GridStep step = CanvasGuides::GridStepInch(1, count, kDpi, 80);
        EXPECT_EQ(step.subdivisions, kept) << count;
        EXPECT_EQ(step.majorPixels, 80.0f);
        EXPECT_FLOAT_EQ(step.minorPixels, 80.0f / float(kept));
    }
    // Doubled until half an inch; under one pixel or no spacing: empty.
    EXPECT_EQ(CanvasGuides::GridStepInch(1, 4, kDpi, 20).majorPixels, 80.0f);
    // 20 pixels double to 40 and then 80, since half an inch is 48 pixels at 96 dpi; the spacing
    // in units grows along with it, from 1 to 4.
    EXPECT_EQ(CanvasGuides::GridStepInch(1, 4, kDpi, 20).majorUnits, 4.0);
    // The metric step stops sooner: 10 pixels double once to 20, where the inch rule would have
    // gone on to 80.
    EXPECT_EQ(CanvasGuides::GridStepMetric(10, 2, kDpi, 1).majorPixels, 20.0f);
    for (const double spacing : {0.0, -1.0, 0.01})
        EXPECT_EQ(CanvasGuides::GridStepInch(spacing, 4, kDpi, 50).subdivisions, 0u) << spacing;
}

TEST_F(Guides, DesignsWithoutAGridNeitherDrawNorSnap)
{
    // shown tells whether steps are built and snapping is on, not whether the grid is drawn:
    // GridShown is false in all of these cases.
    struct Case {
        const char *what;
        PageSize design;
        DesignerSettings settings;
        bool shown;
    };
    // The settings build on one another: first a visible grid, then the same one hidden but still
    // snapping, then hidden without snapping.
    DesignerSettings shown = gridSettings(true, 0, 1, 4);
    DesignerSettings snapOnly = shown;
    snapOnly.ShowGrid = false;
    DesignerSettings none = snapOnly;
    none.SnapToGrid = false;
    // A spacing of 0 would never grow by doubling, so it has to be turned away before that.
    DesignerSettings noSpacing = gridSettings(false, 0, 0, 4);
    DesignerSettings unlisted = gridSettings(false, 5, 1, 4);
    const Case cases[] = {
        {"relative", {2, 1, 1, 0}, shown, false},
        {"twips", {5, 1440, 1440, 0}, shown, false},
        {"under a pixel per step", {3, 1000, 1000, 0}, shown, false},
        {"a spacing of 0", {3, 5, 5, 0}, noSpacing, false},
        {"units outside the list", {3, 5, 5, 0}, unlisted, false},
        {"snap to a hidden grid", {3, 5, 5, 0}, snapOnly, true},
        {"neither", {3, 5, 5, 0}, none, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GetDesignerSettings() = c.settings;
        CanvasGuides guides(display);
        guides.SetLayout(layoutFor({20, 20, 520, 520}));
        guides.SetDesign(c.design);
        // BuildGrid is given the resolution, where RecalcGrid asks for it. The rulers are rebuilt
        // as well for the tick check at the end of the loop.
        guides.BuildGrid({kDpi, kDpi}, false);
        guides.RecalcRulers({kDpi, kDpi}, false);
        EXPECT_EQ(guides.SnapToGrid(), c.shown);
        EXPECT_FALSE(guides.GridShown());
        EXPECT_EQ(guides.StepX().majorPixels > 0, c.shown);
        EXPECT_EQ(guides.StepY().majorPixels > 0, c.shown);
        // Relative and twips designs get no ruler ticks either; for the other designs nothing is
        // asked of the ruler here.
        if (c.design.units == 2 || c.design.units == 5)
            EXPECT_TRUE(guides.HorizontalTicks().empty() && guides.VerticalTicks().empty());
    }
}

TEST_F(Guides, CutMarksConvertOnlyLengthsAndReachTwoThirdsIntoTheBands)
{
    // A mark is its offset in markUnits and whether it is hard; hard and soft marks end up in
    // separate lists.
    struct Case {
        const char *what;
        PageSize design;
        int markUnits;
        bool alongX;
        std::vector<std::pair<double, bool>> marks;
    };
    // Offsets are turned into the design's unit: 25.4 millimetres are 1 inch, as are 1440 twips,
    // and 5669.29 twips are 100 millimetres. An abstract design has no length to convert to, so
    // there 2.5 stays 2.5.
    const Case cases[] = {
        {"millimetres on an inch layout", {3, 8, 10, 0}, 4, true, {{25.4, true}, {101.6, false}, {0, true}}},
        {"twips on an inch layout", {3, 8, 10, 0}, 5, false, {{1440, true}, {7200, false}}},
        {"inches on a millimetre layout", {4, 200, 250, 0}, 3, true, {{1, false}, {3.5, true}}},
        {"twips on a millimetre layout", {4, 200, 250, 0}, 5, false, {{5669.291338582677, true}}},
        {"inches on an abstract design", {1, 10, 20, 0}, 3, true, {{2.5, true}, {7, false}}},
        {"millimetres on an abstract design", {1, 10, 20, 0}, 4, false, {{5, false}}},
    };
    // 400 x 500 pixels, with unequal bands to the frame area, 48 left, 38 above, 180 right and 170
    // below, so a line measured from the wrong band shows up. At 50 pixels per inch a mark 1 inch
    // along x lies at 60 + 50 = 110.
    const CRect page(60, 50, 460, 550);
    QJsonArray input;
    for (const Case &c : cases) {
        QJsonArray marks;
        for (const auto &[offset, hard] : c.marks)
            marks.append(QJsonArray{offset, hard});
        input.append(QJsonObject{{"kind", "cuts"},
                                 {"units", c.design.units},
                                 {"w", c.design.width},
                                 {"h", c.design.height},
                                 {"page", rectJson(page)},
                                 {"frame", rectJson(kFrameArea)},
                                 {"markUnits", c.markUnits},
                                 {"alongX", c.alongX},
                                 {"marks", marks}});
    }
    const QJsonArray expected = expectedFor(input);
    ASSERT_EQ(expected.size(), int(std::size(cases)));
    const QColor red(255, 0, 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        const QJsonObject e = expected[int(i)].toObject();
        CCutMarks marks;
        marks.Horizontal = c.alongX;
        marks.Units = c.markUnits;
        for (const auto &[offset, hard] : c.marks)
            marks.Marks.push_back({offset, hard, false});
        CanvasGuides guides(display);
        guides.SetLayout(layoutFor(page));
        guides.SetDesign(c.design);
        guides.SetCutMarks(marks);
        // Has to come after the layout, the design and the marks are set, as the lines are
        // computed from all three.
        guides.RecalcCutMarks(false);
        EXPECT_TRUE(guides.CutMarksShown());
        EXPECT_EQ(segmentsOf(guides.HardCutMarks()), intRows(e["hard"]));
        EXPECT_EQ(segmentsOf(guides.SoftCutMarks()), intRows(e["soft"]));

        // Drawn red, dashed, only on the lines' pixels, each line from its first pixel.
        QImage image = blank();
        {
            QPainter painter(&image);
            guides.DrawCutMarks(painter);
        }
        // The pixels of solid lines, expanded by the same rule as the ruler's ticks: end point
        // left out, at least one pixel thick.
        Pixels onLines;
        for (const char *list : {"hard", "soft"})
            for (const std::vector<int> &s : intRows(e[list])) {
                for (int y = s[1]; y < std::max(s[3], s[1] + 1); ++y)
                    for (int x = s[0]; x < std::max(s[2], s[0] + 1); ++x)
                        onLines.insert({x, y});
                EXPECT_EQ(image.pixelColor(s[0], s[1]), red);
            }
        const Pixels drawn = pixelsOf(image, red);
        // Checked one way only, unlike the grid: the dash lengths are not fixed here, just that
        // nothing red lies beside the lines.
        for (const auto &p : drawn)
            EXPECT_TRUE(onLines.count(p)) << p.first << "," << p.second;
        EXPECT_LT(drawn.size(), onLines.size()); // dashed: gaps between the dashes
    }

    // Switched off: no lines.
    GetDesignerSettings().ShowCutMarks = false;
    // The page, design and mark would give a line, so the empty list is due to the switch alone.
    CanvasGuides guides(display);
    guides.SetLayout(layoutFor(page));
    guides.SetDesign(PageSize{3, 8, 10, 0});
    CCutMarks marks;
    marks.Marks.push_back({1, true, false});
    guides.SetCutMarks(marks);
    guides.RecalcCutMarks(false);
    EXPECT_FALSE(guides.CutMarksShown());
    EXPECT_TRUE(guides.HardCutMarks().empty());

    // A design without a width places nothing; offsets no page reaches stay far outside it.
    GetDesignerSettings().ShowCutMarks = true;
    // A width of 0 gives no scale from units to pixels. The mark set above is still held, so the
    // rebuild has something to place and must leave it out.
    guides.SetDesign(PageSize{3, 0, 10, 0});
    guides.RecalcCutMarks(false);
    EXPECT_TRUE(guides.HardCutMarks().empty());
    guides.SetDesign(PageSize{3, 8, 10, 0});
    // Neither 1e300 nor NaN can be converted to an int, so the offsets have to be dealt with while
    // they are still doubles.
    marks.Marks = {{1e300, true, false}, {-1e300, true, false}, {std::nan(""), true, false}};
    guides.SetCutMarks(marks);
    guides.RecalcCutMarks(false);
    // NaN is dropped; the two huge offsets stay, in the order given, one beyond 1048576 pixels on
    // either side.
    ASSERT_EQ(guides.HardCutMarks().size(), 2u);
    EXPECT_GT(guides.HardCutMarks()[0].from.x, 1 << 20);
    EXPECT_LT(guides.HardCutMarks()[1].from.x, -(1 << 20));
}

TEST_F(Guides, RebuildsAskedToRepaintInvalidateTheirAreas)
{
    CanvasGuides guides(display);
    const GuidesLayout layout = layoutFor({20, 20, 420, 520});
    guides.SetLayout(layout);
    guides.SetDesign(PageSize{3, 4, 5, 0});
    std::vector<CRect> invalidated;
    // The callback takes the window's place and records the rectangles in the order they are asked
    // for.
    guides.SetInvalidate([&](const CRect &r) { invalidated.push_back(r); });
    guides.RecalcRulers({kDpi, kDpi}, false);
    guides.RecalcGrid(false);
    guides.RecalcCutMarks(false);
    EXPECT_TRUE(invalidated.empty());
    // The rulers ask for their two strips, the grid for the page and the cut marks for the whole
    // frame area, since their lines reach beyond the page. No cut marks are set here, and the area
    // is still invalidated.
    guides.RecalcRulers({kDpi, kDpi}, true);
    guides.UpdateGrid();
    guides.UpdateCutMarks();
    EXPECT_EQ(invalidated,
              (std::vector<CRect>{layout.horizontalRuler, layout.verticalRuler, layout.page, layout.frameArea}));

    // Without a display nothing is rebuilt and no font is made.
    CanvasGuides blind([] { return std::optional<DisplayResolution>(); });
    EXPECT_FALSE(blind.RulerFont());
    blind.SetLayout(layout);
    blind.SetDesign(PageSize{3, 4, 5, 0});
    // The layout and design are good for a grid, so a step of 0 shows that the missing resolution
    // stopped the rebuild.
    blind.RecalcGrid(false);
    EXPECT_EQ(blind.StepX().majorPixels, 0.0f);
}
