/*
 * Lays out and paints the aids around a design's page: two rulers, a grid and cut marks. The
 * Recalc methods turn the settings, the design's size and units and the page rectangle into lists
 * of pixel positions, and the Draw methods paint from those lists, so a changed setting or layout
 * shows only after a recalculation. Rulers and grid share one rule: a step too narrow on the
 * screen is doubled until it reaches half an inch or half a centimetre. The grid steps are kept
 * both in pixels and in the design's units.
 */
#include "designer/canvasguides.h"

#include "controls/options/options.h"
#include "designer/designunits.h"
#include "imaging/include/hvz/framemaths.h"
#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialogunits.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double kCentimetresPerInch = 2.54;
constexpr double kMillimetresPerInch = 25.4;
constexpr double kMillimetresPerCentimetre = 10;
constexpr double kPercent = 100;
// A major ruler or grid step is at least half an inch or half a centimetre on the screen.
constexpr double kHalf = 0.5;
// At most one grid subdivision per this many pixels.
constexpr float kPixelsPerSubdivision = 4;
// The ruler font's height is a tenth of an inch; labels stand a 24th of an inch past their tick.
constexpr int kFontHeightDivisor = 10;
constexpr int kLabelGapDivisor = 24;
// Cut marks reach two thirds into the grey bands around the page.
constexpr int kBandReach = 2;
constexpr int kBandParts = 3;

constexpr int kInchDivisions = 16;
constexpr int kMetricDivisions = 10;
using InchTable = int[kInchDivisions];
using MetricTable = int[kMetricDivisions];
// Tick heights per sixteenth of an inch, by the pixels one ruler unit takes: 64, 32, 16, 8 or more, less.
constexpr InchTable kInchHeights[] = {
    {100, 13, 25, 13, 50, 13, 25, 13, 75, 13, 25, 13, 50, 13, 25, 13},
    {100, 0, 25, 0, 50, 0, 25, 0, 75, 0, 25, 0, 50, 0, 25, 0},
    {100, 0, 0, 0, 50, 0, 0, 0, 75, 0, 0, 0, 50, 0, 0, 0},
    {100, 0, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0},
    {100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};
// Threshold i selects table i, and a scale below the last threshold takes the one table that
// follows, so each table list is one longer than its thresholds.
constexpr float kInchThresholds[] = {64, 32, 16, 8};
// Per tenth of a centimetre: 40, 8 or more, less.
constexpr MetricTable kMetricHeights[] = {
    {100, 25, 25, 25, 25, 50, 25, 25, 25, 25},
    {100, 0, 0, 0, 0, 50, 0, 0, 0, 0},
    {100, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};
constexpr float kMetricThresholds[] = {40, 8};

// The pixel of a float position: plus a half, truncated; kept inside the int range.
int pixelOf(float position)
{
    const float v = position + 0.5f;
    // Both tests are negated so that a NaN, which fails every comparison, ends at INT_MIN and
    // never reaches the cast to int, which would be undefined for it.
    if (!(v > float(INT_MIN)))
        return INT_MIN;
    if (!(v < float(INT_MAX)))
        return INT_MAX;
    return int(v);
}

// A cut mark's distance in pixels from the page's edge: plus a half, truncated; kept within a range
// no page reaches, so that adding the edge cannot overflow.
int markPixels(double pixels)
{
    constexpr double kFar = 1 << 24;
    return int(std::clamp(pixels + 0.5, -kFar, kFar));
}

// Fills the ticks of one ruler and answers how many units lie between two major ticks, or 0 when
// nothing was laid out. With 20 pixels a unit and a minimum of 48, p doubles to 40 and 80 and the
// multiplier becomes 4; 80 passes the first inch threshold, so all sixteenths are drawn, 5 pixels
// apart.
template <class Table, std::size_t N, std::size_t M>
int rulerTicks(float minimum, const Table (&tables)[N], const float (&thresholds)[M], float p, int length,
               std::vector<CanvasGuides::Tick> &ticks)
{
    // Also turns a NaN away. A p of zero or less would never reach the minimum by doubling, and
    // the loop below would not end.
    if (!(p >= 1.0f) || length < 1)
        return 0;
    int multiplier = 1;
    while (p < minimum) {
        p *= 2;
        multiplier *= 2;
    }
    std::size_t choice = 0;
    while (choice < M && p < thresholds[choice])
        ++choice;
    const auto &heights = tables[choice];
    const int divisions = int(std::size(heights));
    const float step = p / float(divisions);
    float position = 0;
    while (position <= float(length)) {
        for (const int height : heights) {
            if (position > float(length))
                break;
            // A height of 0 means no tick at this scale, but the position still has to advance
            // past it.
            if (height != 0)
                ticks.push_back({int(position + 0.5f), height});
            // The float position runs on unrounded and only each tick is rounded, so rounding
            // errors do not add up along the ruler.
            position += step;
        }
    }
    return multiplier;
}

// Doubles the spacing in units and in pixels together, then limits the subdivisions. Spacing 1
// with 4 subdivisions, 30 pixels a unit and a minimum of 48 gives a major step of 60 pixels or 2
// units and a minor step of 15 pixels or 0.5 units. An empty step means that the spacing takes
// less than one pixel or is not finite.
CanvasGuides::GridStep gridStep(double spacing, int subdivisions, double pixelsPerUnit, float minimum)
{
    float major = float(pixelsPerUnit * spacing);
    if (!(major >= 1.0f) || !std::isfinite(major))
        return {};
    while (major < minimum) {
        spacing *= 2;
        major *= 2;
    }
    // A count below 1 counts as 1 (the options page accepts any); a negative one kept unsigned
    // would become some four thousand million and the mark loops would not end.
    unsigned n = subdivisions < 1 ? 1u : unsigned(subdivisions);
    // A major step of 20 pixels has room for 5 subdivisions, so a setting of 8 is cut to 5.
    if (float(n) > major * (1 / kPixelsPerSubdivision))
        n = unsigned(major * (1 / kPixelsPerSubdivision));
    // A major step under 4 pixels truncates to 0 above, and the division below needs at least 1.
    if (n == 0)
        n = 1;
    return {major, float(pixelsPerUnit * (spacing / n)), spacing, spacing / n, n};
}

float inchMinimum(int resolution)
{
    // At 96 dots per inch this is 48 pixels.
    return float(resolution * kHalf);
}

float metricMinimum(int resolution)
{
    // At 96 dots per inch a centimetre takes about 37.8 pixels, so the minimum is about 18.9.
    return float(resolution / kCentimetresPerInch * kHalf);
}

bool useMetric()
{
    return GetOptions().record.UseMetricUnits;
}

// Changes only the unit fields: the distance on the screen is the same whichever unit it is
// counted in.
void scaleUnits(CanvasGuides::GridStep &step, double factor)
{
    step.majorUnits *= factor;
    step.minorUnits *= factor;
}

QColor sysColour(int index)
{
    return ColorRefToQColor(GetSysColor(index));
}

// A GDI line of one pixel width, its last point left out.
void fillSegment(QPainter &painter, const CanvasGuides::Segment &s, const QColor &colour)
{
    const int x = std::min(s.from.x, s.to.x);
    const int y = std::min(s.from.y, s.to.y);
    // At least one pixel each way, because a straight line has no extent across its direction:
    // from (5, 0) to (5, 10) fills one column and rows 0 to 9.
    painter.fillRect(x, y, std::max(1, std::abs(s.to.x - s.from.x)), std::max(1, std::abs(s.to.y - s.from.y)), colour);
}

} // namespace

std::optional<DisplayResolution> ScreenResolution()
{
    // primaryScreen needs a GUI application, so the cast checks for one first; a plain core
    // application or none at all gives no resolution.
    const QScreen *screen =
        qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen)
        return std::nullopt;
    return DisplayResolution{int(std::lround(screen->logicalDotsPerInchX())),
                             int(std::lround(screen->logicalDotsPerInchY()))};
}

CanvasGuides::CanvasGuides(DisplaySource display) : m_display(std::move(display))
{
    const std::optional<DisplayResolution> resolution = m_display ? m_display() : std::nullopt;
    // Leaves m_rulerFont unset, and the rulers then use the font the painter already has.
    if (!resolution)
        return;
    // The dialog face at a cell height of a tenth of an inch; the vertical ruler turns it upwards.
    LOGFONTW log;
    // At 96 dots per inch the height is 9 pixels.
    log.lfHeight = resolution->dpiY / kFontHeightDivisor;
    log.lfWeight = FW_NORMAL;
    const QString face = ui::GetDialogFontName().qstring();
    std::copy_n(face.utf16(), std::min<int>(face.size(), LF_FACESIZE - 1), log.lfFaceName);
    CFont font;
    if (!font.CreateFontIndirect(&log))
        return;
    m_rulerFont = font.GetQFont();
    const QFontMetrics metrics(*m_rulerFont);
    // The part of the font's cell that goes beyond its nominal size; addRulerTicks shifts the
    // labels by it to make up for the empty strip above the digits.
    m_internalLeading = std::max(0, metrics.ascent() + metrics.descent() - m_rulerFont->pixelSize());
}

void CanvasGuides::invalidate(const CRect &rect) const
{
    // Without a callback the repaint request is dropped and the recalculation goes on as usual.
    if (m_invalidate)
        m_invalidate(rect);
}

int CanvasGuides::InchRulerTicks(int resolution, float pixelsPerUnit, int length, std::vector<Tick> &ticks)
{
    return rulerTicks(inchMinimum(resolution), kInchHeights, kInchThresholds, pixelsPerUnit, length, ticks);
}

int CanvasGuides::MetricRulerTicks(int resolution, float pixelsPerUnit, int length, std::vector<Tick> &ticks)
{
    return rulerTicks(metricMinimum(resolution), kMetricHeights, kMetricThresholds, pixelsPerUnit, length, ticks);
}

// Used for designs in abstract units, which have no inch or centimetre of their own, so the user's
// option picks the division.
int CanvasGuides::RulerTicks(int resolution, float pixelsPerUnit, int length, std::vector<Tick> &ticks)
{
    return useMetric() ? MetricRulerTicks(resolution, pixelsPerUnit, length, ticks)
                       : InchRulerTicks(resolution, pixelsPerUnit, length, ticks);
}

// Turns tick offsets, counted from the page's left or top edge, into segments and labels in window
// coordinates. Ticks grow from the ruler's bottom or right side: one of half kMajorTick in a ruler
// 20 pixels high starts 10 pixels above the bottom.
void CanvasGuides::addRulerTicks(const std::vector<Tick> &ticks, int multiplier, bool horizontal,
                                 const DisplayResolution &display)
{
    const CRect &ruler = horizontal ? m_layout.horizontalRuler : m_layout.verticalRuler;
    const int lift = std::max(0, m_internalLeading - 1);
    int majors = 0;
    for (const Tick &t : ticks) {
        Label label;
        if (horizontal) {
            const int x = m_layout.page.left + t.offset;
            m_horizontalTicks.push_back(
                {{x, ruler.bottom - ruler.Height() * t.height / kMajorTick}, {x, ruler.bottom}});
            label.at = {x + display.dpiX / kLabelGapDivisor, ruler.top - lift};
        } else {
            const int y = m_layout.page.top + t.offset;
            m_verticalTicks.push_back({{ruler.right - ruler.Width() * t.height / kMajorTick, y}, {ruler.right, y}});
            label.at = {ruler.left - lift, y - display.dpiY / kLabelGapDivisor};
        }
        // Minor ticks take no label and must not be counted, or the numbers would no longer match
        // the major ticks.
        if (t.height != kMajorTick)
            continue;
        // The page edge is the first major tick: the 2nd, 4th, ... are labelled.
        if (majors % 2 == 1) {
            // The count starts at 0 on the page edge. With a multiplier of 4 the second major tick
            // reads 4 and the fourth 12.
            label.text = CString(QString::number(majors * multiplier));
            (horizontal ? m_horizontalLabels : m_verticalLabels).push_back(label);
        }
        ++majors;
    }
}

void CanvasGuides::RecalcRulers(const DisplayResolution &display, bool repaint)
{
    // Cleared before the early returns, so hidden rulers or a missing design leave no old ticks to
    // paint.
    m_horizontalTicks.clear();
    m_verticalTicks.clear();
    m_horizontalLabels.clear();
    m_verticalLabels.clear();
    if (repaint) {
        invalidate(m_layout.horizontalRuler);
        invalidate(m_layout.verticalRuler);
    }
    m_rulersShown = GetDesignerSettings().ShowRulers;
    if (!m_rulersShown || !m_design)
        return;
    const double w = m_design->width;
    const double h = m_design->height;
    const int W = m_layout.page.Width();
    const int H = m_layout.page.Height();
    std::vector<Tick> across;
    std::vector<Tick> down;
    int mx = 0;
    int my = 0;
    switch (m_design->units) {
    case kAbstractUnits:
        mx = RulerTicks(display.dpiX, float(W / w), W, across);
        my = RulerTicks(display.dpiY, float(H / h), H, down);
        break;
    case UnitInches:
        mx = InchRulerTicks(display.dpiX, float(W / w), W, across);
        my = InchRulerTicks(display.dpiY, float(H / h), H, down);
        break;
    case UnitMillimetres: // the ruler counts centimetres
        // The width is turned into centimetres first: a page of 210 millimetres on 420 pixels
        // gives 420 / 21, or 20 pixels a centimetre.
        mx = MetricRulerTicks(display.dpiX, float(W / (w / kMillimetresPerCentimetre)), W, across);
        my = MetricRulerTicks(display.dpiY, float(H / (h / kMillimetresPerCentimetre)), H, down);
        break;
    // Other units leave both rulers without ticks and labels, though m_rulersShown stays set.
    default:
        return;
    }
    addRulerTicks(across, mx, true, display);
    addRulerTicks(down, my, false, display);
}

CanvasGuides::GridStep CanvasGuides::GridStepInch(double spacing, int subdivisions, int resolution,
                                                  double pixelsPerUnit)
{
    return gridStep(spacing, subdivisions, pixelsPerUnit, inchMinimum(resolution));
}

CanvasGuides::GridStep CanvasGuides::GridStepMetric(double spacing, int subdivisions, int resolution,
                                                    double pixelsPerUnit)
{
    return gridStep(spacing, subdivisions, pixelsPerUnit, metricMinimum(resolution));
}

CanvasGuides::GridStep CanvasGuides::GridStepByOption(double spacing, int subdivisions, int resolution,
                                                      double pixelsPerUnit)
{
    return useMetric() ? GridStepMetric(spacing, subdivisions, resolution, pixelsPerUnit)
                       : GridStepInch(spacing, subdivisions, resolution, pixelsPerUnit);
}

// Sets the steps for a design in abstract units and needs m_design set, which BuildGrid has
// checked. A unit setting that matches no branch leaves the steps as BuildGrid emptied them.
void CanvasGuides::AbstractGridSteps(const DisplayResolution &display)
{
    const DesignerSettings &s = GetDesignerSettings();
    const double px = m_layout.page.Width() / m_design->width;
    const double py = m_layout.page.Height() / m_design->height;
    constexpr double kAutoSpacing = 1;
    constexpr int kAutoSubdivisions = 2;
    if (s.GridAbstractAuto) {
        m_stepX = GridStepByOption(kAutoSpacing, kAutoSubdivisions, display.dpiX, px);
        m_stepY = GridStepByOption(kAutoSpacing, kAutoSubdivisions, display.dpiY, py);
    } else if (s.GridAbstractUnits == kAbstractGridUnits) {
        m_stepX = GridStepByOption(s.GridAbstractSpacing, s.GridAbstractSubdivisions, display.dpiX, px);
        m_stepY = GridStepByOption(s.GridAbstractSpacing, s.GridAbstractSubdivisions, display.dpiY, py);
    } else if (s.GridAbstractUnits == kAbstractGridPercent) {
        // The percentage is taken of each side by itself: 25 percent of a width of 200 is a
        // spacing of 50 units, and the height gives its own, so the cells have the page's
        // proportions.
        m_stepX = GridStepByOption(m_design->width * s.GridAbstractSpacing / kPercent, s.GridAbstractSubdivisions,
                                   display.dpiX, px);
        m_stepY = GridStepByOption(m_design->height * s.GridAbstractSpacing / kPercent, s.GridAbstractSubdivisions,
                                   display.dpiY, py);
    }
}

// Sets the steps for a design measured in inches, so px and py are pixels per inch and every
// branch has to leave the unit fields in inches.
void CanvasGuides::InchGridSteps(const DisplayResolution &display)
{
    const DesignerSettings &s = GetDesignerSettings();
    const double px = m_layout.page.Width() / m_design->width;
    const double py = m_layout.page.Height() / m_design->height;
    constexpr double kAutoSpacing = 1;
    constexpr int kAutoSubdivisions = 4;
    if (s.GridAbsoluteAuto) {
        m_stepX = GridStepInch(kAutoSpacing, kAutoSubdivisions, display.dpiX, px);
        m_stepY = GridStepInch(kAutoSpacing, kAutoSubdivisions, display.dpiY, py);
        return;
    }
    switch (s.GridAbsoluteUnits) {
    case kAbsoluteGridInches:
        m_stepX = GridStepInch(s.GridAbsoluteSpacing, s.GridAbsoluteSubdivisions, display.dpiX, px);
        m_stepY = GridStepInch(s.GridAbsoluteSpacing, s.GridAbsoluteSubdivisions, display.dpiY, py);
        break;
    case kAbsoluteGridCentimetres: // measured in centimetres, kept in inches
        // Dividing by 2.54 gives pixels per centimetre, about 37.8 for 96 pixels an inch, so that
        // the doubling works on whole multiples of the centimetre spacing.
        m_stepX =
            GridStepMetric(s.GridAbsoluteSpacing, s.GridAbsoluteSubdivisions, display.dpiX, px / kCentimetresPerInch);
        m_stepY =
            GridStepMetric(s.GridAbsoluteSpacing, s.GridAbsoluteSubdivisions, display.dpiY, py / kCentimetresPerInch);
        // Brings the result back to the design's unit: a spacing of 1 centimetre is kept as about
        // 0.394 inches, with its pixel steps unchanged.
        scaleUnits(m_stepX, 1 / kCentimetresPerInch);
        scaleUnits(m_stepY, 1 / kCentimetresPerInch);
        break;
    case kAbsoluteGridPercent:
        m_stepX = GridStepByOption(m_design->width * s.GridAbsoluteSpacing / kPercent, s.GridAbsoluteSubdivisions,
                                   display.dpiX, px);
        m_stepY = GridStepByOption(m_design->height * s.GridAbsoluteSpacing / kPercent, s.GridAbsoluteSubdivisions,
                                   display.dpiY, py);
        break;
    default:
        break;
    }
}

// As InchGridSteps, but px and py are pixels per millimetre and the unit fields end in
// millimetres. The automatic grid is one centimetre with a mark at 5 millimetres.
void CanvasGuides::MillimetreGridSteps(const DisplayResolution &display)
{
    const DesignerSettings &s = GetDesignerSettings();
    const double px = m_layout.page.Width() / m_design->width;
    const double py = m_layout.page.Height() / m_design->height;
    constexpr double kAutoSpacing = 10;
    constexpr int kAutoSubdivisions = 2;
    if (s.GridAbsoluteAuto) {
        m_stepX = GridStepMetric(kAutoSpacing, kAutoSubdivisions, display.dpiX, px);
        m_stepY = GridStepMetric(kAutoSpacing, kAutoSubdivisions, display.dpiY, py);
        return;
    }
    switch (s.GridAbsoluteUnits) {
    case kAbsoluteGridInches: // measured in inches, kept in millimetres
        // With 4 pixels a millimetre an inch takes 101.6 pixels; the spacing is doubled in inches,
        // and scaleUnits then turns 1 inch into 25.4 millimetres.
        m_stepX =
            GridStepInch(s.GridAbsoluteSpacing, s.GridAbsoluteSubdivisions, display.dpiX, px * kMillimetresPerInch);
        m_stepY =
            GridStepInch(s.GridAbsoluteSpacing, s.GridAbsoluteSubdivisions, display.dpiY, py * kMillimetresPerInch);
        scaleUnits(m_stepX, kMillimetresPerInch);
        scaleUnits(m_stepY, kMillimetresPerInch);
        break;
    case kAbsoluteGridCentimetres:
        // Only the spacing is converted, 2 centimetres to 20 millimetres. The scale is already per
        // millimetre, so nothing needs scaling back afterwards.
        m_stepX = GridStepMetric(kMillimetresPerCentimetre * s.GridAbsoluteSpacing, s.GridAbsoluteSubdivisions,
                                 display.dpiX, px);
        m_stepY = GridStepMetric(kMillimetresPerCentimetre * s.GridAbsoluteSpacing, s.GridAbsoluteSubdivisions,
                                 display.dpiY, py);
        break;
    case kAbsoluteGridPercent:
        m_stepX = GridStepByOption(m_design->width * s.GridAbsoluteSpacing / kPercent, s.GridAbsoluteSubdivisions,
                                   display.dpiX, px);
        m_stepY = GridStepByOption(m_design->height * s.GridAbsoluteSpacing / kPercent, s.GridAbsoluteSubdivisions,
                                   display.dpiY, py);
        break;
    default:
        break;
    }
}

// Empties the old grid first, then has the method for the design's units set both steps, and lays
// out the marks last, since they are computed from the steps.
void CanvasGuides::BuildGrid(const DisplayResolution &display, bool repaint)
{
    if (repaint)
        invalidate(m_layout.page);
    m_stepX = {};
    m_stepY = {};
    m_stepUnits = 0;
    m_majorMarks.clear();
    m_minorPixels.clear();
    const DesignerSettings &s = GetDesignerSettings();
    m_gridShown = s.ShowGrid;
    m_snap = s.SnapToGrid;
    // Snapping alone is reason enough to go on, because the steps are computed here even when the
    // grid is hidden.
    if ((!m_gridShown && !m_snap) || !m_design)
        return;
    m_stepUnits = m_design->units;
    switch (m_design->units) {
    case kAbstractUnits:
        AbstractGridSteps(display);
        break;
    case UnitInches:
        InchGridSteps(display);
        break;
    case UnitMillimetres:
        MillimetreGridSteps(display);
        break;
    default:
        break;
    }
    // layOutGridMarks advances by these steps, and one of zero or NaN would keep its loops from
    // ending. One unusable axis is enough to switch off both the grid and snapping.
    if (!(m_stepX.majorPixels >= 1.0f) || !(m_stepY.majorPixels >= 1.0f)) {
        m_stepX = {};
        m_stepY = {};
        m_gridShown = false;
        m_snap = false;
        return;
    }
    layOutGridMarks();
}

// Walks the page in float steps and rounds each mark by itself, so the error does not grow: with a
// step of 18.9 the marks stand 0, 19, 38 and 57 pixels from the edge.
void CanvasGuides::layOutGridMarks()
{
    const CRect &page = m_layout.page;
    const float x0 = float(page.left);
    const float y0 = float(page.top);
    const GridStep &sx = m_stepX;
    const GridStep &sy = m_stepY;
    // A minor mark is two pixels on a diagonal, the position itself and the one up and to the left
    // of it.
    const auto addMinor = [this](float x, float y) {
        const int px = pixelOf(x);
        const int py = pixelOf(y);
        m_minorPixels.push_back({px - 1, py - 1});
        m_minorPixels.push_back({px, py});
    };
    // A minor column of a major column, while it does not pass the page's right edge.
    const auto addMinorColumns = [&](float x, float y) {
        // Starts at 1, because position 0 belongs to the major column and the caller has dealt
        // with it.
        for (unsigned k = 1; k < sx.subdivisions; ++k) {
            const float minorX = x + float(k) * sx.minorPixels;
            if (pixelOf(minorX) > page.right)
                break;
            addMinor(minorX, y);
        }
    };
    // Major marks stop short of the right and bottom edges, while minor marks may also stand on
    // the right edge.
    for (float y = y0; pixelOf(y) < page.bottom; y += sy.majorPixels) {
        for (float x = x0; pixelOf(x) < page.right; x += sx.majorPixels) {
            m_majorMarks.push_back({pixelOf(x), pixelOf(y)});
            addMinorColumns(x, y);
        }
        for (unsigned j = 1; j < sy.subdivisions; ++j) {
            const float minorY = y + float(j) * sy.minorPixels;
            if (pixelOf(minorY) >= page.bottom)
                break;
            for (float x = x0; pixelOf(x) <= page.right; x += sx.majorPixels) {
                // On the rows between major ones the major columns get a minor mark too, so these
                // rows have no gaps.
                addMinor(x, minorY);
                addMinorColumns(x, minorY);
            }
        }
    }
}

void CanvasGuides::RecalcGrid(bool repaint)
{
    // Without a resolution nothing is touched: the previous steps, marks and flags stay in force.
    if (const std::optional<DisplayResolution> display = m_display ? m_display() : std::nullopt)
        BuildGrid(*display, repaint);
}

void CanvasGuides::RecalcCutMarks(bool repaint)
{
    // Returns before clearing, so without a design the marks already laid out stay.
    if (!m_design)
        return;
    // The marks reach beyond the page into the bands around it, so repainting the page alone would
    // leave their ends behind.
    if (repaint)
        invalidate(m_layout.frameArea);
    m_hardCuts.clear();
    m_softCuts.clear();
    m_cutMarksShown = GetDesignerSettings().ShowCutMarks;
    if (!m_cutMarksShown)
        return;
    // A design without a size places no marks (and a mark that is no number is skipped).
    if (!(m_design->width > 0) || !(m_design->height > 0))
        return;
    const CRect &page = m_layout.page;
    const CRect &frame = m_layout.frameArea;
    for (const CCutMark &mark : m_cutMarks.Marks) {
        // The offsets come in the mark list's own units and have to be in the design's before they
        // are set against its width or height.
        const double offset = hvzImage::ConvertUnits(mark.Offset, m_cutMarks.Units, m_design->units);
        if (std::isnan(offset))
            continue;
        Segment line;
        if (m_cutMarks.Horizontal) {
            // Offset 50 in a design 200 wide, shown on 400 pixels, falls 100 pixels right of the
            // page's left edge.
            const int x = page.left + markPixels(offset * page.Width() / m_design->width);
            // The difference to the frame is negative at the top and positive at the bottom, so
            // both ends run outwards: a page top at 30 with the frame at 0 starts the line at 10.
            // Multiplying before dividing keeps the integer result exact to the pixel.
            line = {{x, page.top + (frame.top - page.top) * kBandReach / kBandParts},
                    {x, page.bottom + (frame.bottom - page.bottom) * kBandReach / kBandParts}};
        } else {
            const int y = page.top + markPixels(offset * page.Height() / m_design->height);
            line = {{page.left + (frame.left - page.left) * kBandReach / kBandParts, y},
                    {page.right + (frame.right - page.right) * kBandReach / kBandParts, y}};
        }
        (mark.Hard ? m_hardCuts : m_softCuts).push_back(line);
    }
}

void CanvasGuides::DrawHorizontalRuler(QPainter &painter, const CRect &update) const
{
    // The update rectangle limits only the background fill and decides whether to draw at all;
    // once it touches the ruler, all ticks and labels are drawn.
    const QRect area = m_layout.horizontalRuler.toQRect().intersected(update.toQRect());
    if (area.isEmpty())
        return;
    painter.save();
    painter.fillRect(area, sysColour(COLOR_BTNFACE));
    const QColor shadow = sysColour(COLOR_BTNSHADOW);
    for (const Segment &s : m_horizontalTicks)
        fillSegment(painter, s, shadow);
    if (m_rulerFont)
        painter.setFont(*m_rulerFont);
    painter.setPen(shadow);
    const int ascent = painter.fontMetrics().ascent();
    // drawText takes the baseline, while a label's point is the top of its text, hence the added
    // ascent.
    for (const Label &l : m_horizontalLabels)
        painter.drawText(l.at.x, l.at.y + ascent, l.text.qstring());
    painter.restore();
}

void CanvasGuides::DrawVerticalRuler(QPainter &painter, const CRect &update) const
{
    const QRect area = m_layout.verticalRuler.toQRect().intersected(update.toQRect());
    if (area.isEmpty())
        return;
    painter.save();
    painter.fillRect(area, sysColour(COLOR_BTNFACE));
    const QColor shadow = sysColour(COLOR_BTNSHADOW);
    for (const Segment &s : m_verticalTicks)
        fillSegment(painter, s, shadow);
    if (m_rulerFont)
        painter.setFont(*m_rulerFont);
    painter.setPen(shadow);
    const int ascent = painter.fontMetrics().ascent();
    constexpr qreal kUpwards = -90;
    for (const Label &l : m_verticalLabels) {
        // Text running upwards from the label's point, its top towards the ruler's left edge.
        painter.save();
        // The origin moves to the label first and turns there. After the turn, x runs up the
        // screen and y to the right, so the ascent below sets the baseline to the right of the
        // label's point.
        painter.translate(l.at.x, l.at.y);
        painter.rotate(kUpwards);
        painter.drawText(0, ascent, l.text.qstring());
        painter.restore();
    }
    painter.restore();
}

void CanvasGuides::DrawGrid(QPainter &painter) const
{
    // The lists alone decide what is painted; m_gridShown is not consulted here.
    if (m_majorMarks.empty() && m_minorPixels.empty())
        return;
    // Eight pixels around a major mark's position.
    static constexpr int kMajorPixels[8][2] = {{-2, -2}, {1, -2}, {-1, -1}, {0, -1}, {-1, 0}, {0, 0}, {-2, 1}, {1, 1}};
    std::vector<QPoint> points;
    // Eight points for a major mark and one for each minor pixel: 3 major marks and 10 minor
    // pixels make 34, drawn in a single call.
    points.reserve(m_majorMarks.size() * std::size(kMajorPixels) + m_minorPixels.size());
    for (const CPoint &m : m_majorMarks)
        for (const auto &d : kMajorPixels)
            points.emplace_back(m.x + d[0], m.y + d[1]);
    for (const CPoint &p : m_minorPixels)
        points.emplace_back(p.x, p.y);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // A pen of width 0 is cosmetic in Qt: it stays one pixel wide whatever scale the painter has.
    painter.setPen(QPen(Qt::black, 0));
    painter.drawPoints(points.data(), int(points.size()));
    painter.restore();
}

void CanvasGuides::DrawCutMarks(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setBackgroundMode(Qt::TransparentMode);
    const QColor colour = ColorRefToQColor(kCutMarkColour);
    const auto drawList = [&](const std::vector<Segment> &list, Qt::PenStyle style) {
        QPen pen(colour, 0, style);
        painter.setPen(pen);
        for (const Segment &s : list) {
            // The last point stays out, as a GDI line's.
            const int dx = s.to.x > s.from.x ? 1 : s.to.x < s.from.x ? -1 : 0;
            const int dy = s.to.y > s.from.y ? 1 : s.to.y < s.from.y ? -1 : 0;
            // A segment without length would still paint a dot, because drawLine includes its end
            // point.
            if (dx == 0 && dy == 0)
                continue;
            // Ending one pixel early in the line's own direction works both ways: from y 10 up to
            // y 0 it paints 10 to 1.
            painter.drawLine(s.from.x, s.from.y, s.to.x - dx, s.to.y - dy);
        }
    };
    drawList(m_softCuts, Qt::DashDotLine);
    // Drawn after the soft marks, so a hard mark lies on top where both share a position.
    drawList(m_hardCuts, Qt::DashLine);
    painter.restore();
}
