#include "imaging/src/text/textfit.h"

#include "imaging/src/text/textlayout.h"
#include "imaging/src/text/textspace.h"

#include <cmath>
#include <limits>

namespace imaging {

namespace {

// The search stops when the limit lies within this ratio above the unit length that fits: the text
// at 1.001 times the answer never fits.
constexpr double kPrecision = 1.0009;
// The first step out from the estimate; each further step squares it.
constexpr double kFirstStep = 1.03;
// A bound on the layouts one search makes (it needs about ten).
constexpr int kMostLayouts = 64;
// Where a search starts without a usable guess: a tenth of the frame's height.
constexpr double kDefaultGuess = kDesignHeight / 10;

// The factor that would make the layout just fit: linear where the width or a single line decides,
// by the square root where wrapped lines fill the height (their area grows with the square).
double estimatedFactor(const TextLayout &layout, double width, bool wrapped)
{
    const double byHeight = kDesignHeight / layout.height();
    const double byWidth = layout.widest() > 0 ? width / layout.widest() : std::numeric_limits<double>::infinity();
    if (byWidth <= byHeight)
        return byWidth;
    return wrapped && layout.lineCount() > 1 ? std::sqrt(byHeight) : byHeight;
}

class FitSearch {
public:
    FitSearch(const TextBody &body, double width) : m_body(body), m_width(width) {}

    // Lays the text out at the unit length and moves the bracket; whether it fits.
    bool tryAt(double unit)
    {
        ++m_layouts;
        const TextLayout layout(m_body, m_width, unit);
        const bool fits = layout.fits();
        (fits ? m_fits : m_overflows) = unit;
        m_estimate = unit * estimatedFactor(layout, m_width, m_body.layout.wrapMode == TEXT_WRAP_ON);
        return fits;
    }
    bool closed(double ratio) const { return !(m_overflows / m_fits > ratio); }
    bool spent() const { return m_layouts >= kMostLayouts; }

    double fits() const { return m_fits; }
    double overflows() const { return m_overflows; }
    double estimate() const { return m_estimate; }

private:
    const TextBody &m_body;
    double m_width;
    double m_fits = 0;
    double m_overflows = std::numeric_limits<double>::infinity();
    double m_estimate = 0;
    int m_layouts = 0;
};

bool usable(double unit)
{
    return std::isfinite(unit) && unit > 0;
}

} // namespace

double fittedUnitLength(const TextBody &body, double width, double guess)
{
    FitSearch search(body, width);
    search.tryAt(usable(guess) ? guess : kDefaultGuess);
    const double estimate = search.estimate();
    bool up = usable(estimate) ? search.tryAt(estimate) : search.fits() > 0;
    // Steps out from the estimate by growing factors until the limit lies within one step.
    for (double step = kFirstStep; !search.closed(step) && !search.spent(); step *= step) {
        const double next = up ? search.fits() * step : search.overflows() / step;
        if (!usable(next))
            break;
        up = search.tryAt(next);
    }
    while (!search.closed(kPrecision) && !search.spent())
        search.tryAt(std::sqrt(search.fits() * search.overflows()));
    return search.fits();
}

double drawnUnitLength(const TextBody &body, double width, double unitLength)
{
    const TextLayoutSettings &settings = body.layout;
    if (settings.fitToFrame)
        return fittedUnitLength(body, width, unitLength);
    if (settings.fitMode != kShrinkToFit || TextLayout(body, width, unitLength).fits())
        return unitLength;
    return std::max(fittedUnitLength(body, width, unitLength), settings.minimumScale * unitLength);
}

} // namespace imaging
