#pragma once
// The guides the designer canvas draws around and over its page: rulers above and left of it that
// count the design's units, a grid of marks over it to which dragged items snap, and the template's
// cut-mark lines. Each is computed from the layout's rectangles, the design's size and units, the
// designer settings and the units option when the layout changes, and kept as lists of pixels and
// segments that painting only draws. A design in relative units or twips has no rulers, no grid and
// no snapping. The canvas holds one object and drives it; it works without a window.
#include "designer/designersettings.h"
#include "imaging/include/hvz/records.h"
#include "model/cutmarks.h"
#include "platform/graphics/rect.h"
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <QFont>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

// The display's resolution in dots per inch, as LOGPIXELSX and LOGPIXELSY give it.
struct DisplayResolution {
    int dpiX = 0;
    int dpiY = 0;
};
// Where the guides learn the display's resolution; nothing when no display can be asked.
using DisplaySource = std::function<std::optional<DisplayResolution>()>;
// The primary screen's logical resolution (96 offscreen); nothing without a GUI application.
std::optional<DisplayResolution> ScreenResolution();

// The rectangles of the canvas's layout that the guides are placed in (pixels, right and bottom
// exclusive); empty ruler rectangles when rulers are not shown.
struct GuidesLayout {
    CRect horizontalRuler;
    CRect verticalRuler;
    CRect frameArea; // inside the canvas's edge: the page and the grey bands around it
    CRect page;
};

class CanvasGuides {
public:
    // A ruler tick: its offset in pixels from the page's edge and its height in percent of the ruler.
    struct Tick {
        int offset = 0;
        int height = 0;
        bool operator==(const Tick &o) const { return offset == o.offset && height == o.height; }
    };
    // A segment from `from` to `to`, the last point not drawn (as a GDI line).
    struct Segment {
        CPoint from;
        CPoint to;
    };
    struct Label {
        CPoint at; // top-left of the text cell (of the turned cell for the vertical ruler)
        CString text;
    };
    // One axis's grid step; all zero when the axis has no grid.
    struct GridStep {
        float majorPixels = 0;
        float minorPixels = 0;
        double majorUnits = 0;
        double minorUnits = 0;
        unsigned subdivisions = 0;
    };

    // Ruler tick heights: a major tick is the full ruler.
    static constexpr int kMajorTick = 100;
    // The cut marks' colour (red), drawn copying.
    static constexpr COLORREF kCutMarkColour = RGB(255, 0, 0);

    // Makes the two ruler fonts from the display `display` gives, when it gives one.
    explicit CanvasGuides(DisplaySource display = ScreenResolution);

    // Called with each rectangle to repaint when a rebuild is asked to repaint.
    void SetInvalidate(std::function<void(const CRect &)> invalidate) { m_invalidate = std::move(invalidate); }
    void SetLayout(const GuidesLayout &layout) { m_layout = layout; }
    // The design's size (units, width, height); nothing when no design is attached.
    void SetDesign(const std::optional<PageSize> &design) { m_design = design; }
    void SetCutMarks(const CCutMarks &marks) { m_cutMarks = marks; }

    // Rulers: rebuilt from the design's units (1 by the units option, 3 inches, 4 centimetres).
    void RecalcRulers(const DisplayResolution &display, bool repaint);
    // Grid and snapping steps and the grid's marks at `display`'s resolution.
    void BuildGrid(const DisplayResolution &display, bool repaint);
    // BuildGrid at the display's resolution; nothing when the display cannot be asked.
    void RecalcGrid(bool repaint);
    void UpdateGrid() { RecalcGrid(true); }
    void RecalcCutMarks(bool repaint);
    void UpdateCutMarks() { RecalcCutMarks(true); }

    // Appends the ticks of a ruler `length` pixels long at `pixelsPerUnit` and resolution
    // `resolution` and answers how many units a major tick stands for (the unit doubled until a
    // major step is at least half an inch, or half a centimetre for metric ticks); 0, nothing
    // added, below one pixel per unit or one pixel of length. RulerTicks takes metric ticks when
    // the units option is metric.
    static int RulerTicks(int resolution, float pixelsPerUnit, int length, std::vector<Tick> &ticks);
    static int InchRulerTicks(int resolution, float pixelsPerUnit, int length, std::vector<Tick> &ticks);
    static int MetricRulerTicks(int resolution, float pixelsPerUnit, int length, std::vector<Tick> &ticks);

    // The grid step of `spacing` units with `subdivisions` minor steps at `pixelsPerUnit`: empty
    // below one pixel per major step; the spacing doubled until a major step is at least half an
    // inch (Inch), half a centimetre (Metric) or the one the units option chooses (ByOption); at
    // most one subdivision per four pixels, and at least one (a count below 1 counts as 1).
    static GridStep GridStepInch(double spacing, int subdivisions, int resolution, double pixelsPerUnit);
    static GridStep GridStepMetric(double spacing, int subdivisions, int resolution, double pixelsPerUnit);
    static GridStep GridStepByOption(double spacing, int subdivisions, int resolution, double pixelsPerUnit);

    // Painting. Each ruler only where it meets `update`: the face, the ticks and the labels.
    void DrawHorizontalRuler(QPainter &painter, const CRect &update) const;
    void DrawVerticalRuler(QPainter &painter, const CRect &update) const;
    // The grid's pixels, black: eight around each major mark, then the minor pixels.
    void DrawGrid(QPainter &painter) const;
    // The cut marks: soft ones dash-dotted, hard ones dashed.
    void DrawCutMarks(QPainter &painter) const;

    bool RulersShown() const { return m_rulersShown; }
    bool GridShown() const { return m_gridShown; }
    bool SnapToGrid() const { return m_snap; }
    bool CutMarksShown() const { return m_cutMarksShown; }
    const std::vector<Segment> &HorizontalTicks() const { return m_horizontalTicks; }
    const std::vector<Segment> &VerticalTicks() const { return m_verticalTicks; }
    const std::vector<Label> &HorizontalLabels() const { return m_horizontalLabels; }
    const std::vector<Label> &VerticalLabels() const { return m_verticalLabels; }
    const GridStep &StepX() const { return m_stepX; }
    const GridStep &StepY() const { return m_stepY; }
    int StepUnits() const { return m_stepUnits; }
    const std::vector<CPoint> &MajorMarks() const { return m_majorMarks; }
    const std::vector<CPoint> &MinorPixels() const { return m_minorPixels; }
    const std::vector<Segment> &HardCutMarks() const { return m_hardCuts; }
    const std::vector<Segment> &SoftCutMarks() const { return m_softCuts; }
    // The ruler fonts; unmade (the painter's font is used) when the display could not be asked.
    const std::optional<QFont> &RulerFont() const { return m_rulerFont; }
    // The horizontal ruler font's internal leading, which lifts the labels (0 without the font).
    int RulerInternalLeading() const { return m_internalLeading; }

private:
    void invalidate(const CRect &rect) const;
    void AbstractGridSteps(const DisplayResolution &display);
    void InchGridSteps(const DisplayResolution &display);
    void MillimetreGridSteps(const DisplayResolution &display);
    void layOutGridMarks();
    void addRulerTicks(const std::vector<Tick> &ticks, int multiplier, bool horizontal,
                       const DisplayResolution &display);

    DisplaySource m_display;
    std::function<void(const CRect &)> m_invalidate;
    GuidesLayout m_layout;
    std::optional<PageSize> m_design;
    CCutMarks m_cutMarks;
    std::optional<QFont> m_rulerFont;
    int m_internalLeading = 0;

    bool m_rulersShown = false;
    bool m_gridShown = false;
    bool m_snap = false;
    bool m_cutMarksShown = false;
    std::vector<Segment> m_horizontalTicks;
    std::vector<Segment> m_verticalTicks;
    std::vector<Label> m_horizontalLabels;
    std::vector<Label> m_verticalLabels;
    GridStep m_stepX;
    GridStep m_stepY;
    int m_stepUnits = 0;
    std::vector<CPoint> m_majorMarks;
    std::vector<CPoint> m_minorPixels;
    std::vector<Segment> m_hardCuts;
    std::vector<Segment> m_softCuts;
};
