/*
 * Sets text along the ellipse inscribed in a frame. The constructor lays the characters out on a
 * straight line, measures them there, and then finds a point and angle on the ellipse for each.
 * draw moves the glyphs of that kept line to those places. The placements, box centres and formats
 * are parallel lists with one entry per character, which draw relies on when it indexes them
 * together.
 */
#include "imaging/src/text/curvedlayout.h"

#include "imaging/include/hvz/curvedtext.h"
#include "imaging/src/core/failure.h"
#include "imaging/src/text/textformats.h"
#include "imaging/src/text/textspace.h"
#include "platform/graphics/dc.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace imaging {

namespace {

// The ellipse is followed through this many straight steps: far below a device pixel apart.
constexpr int kEllipseSteps = 4096;
constexpr double kDegreesPerRadian = 180 / M_PI;
constexpr int kFullOpacity = 255;

// The ellipse inscribed in a frame, by the length along it from its left end, over the top.
class Ellipse {
public:
    Ellipse(double width, double height)
    {
        const double a = width / 2, b = height / 2;
        m_points.reserve(kEllipseSteps + 1);
        m_lengths.reserve(kEllipseSteps + 1);
        for (int k = 0; k <= kEllipseSteps; ++k) {
            // t falls from pi to -pi: step 0 is the left end (0, b), step 1024 the top (a, 0),
            // step 2048 the right end (2a, b). Subtracting the sine puts the top at y = 0, as y
            // grows downwards.
            const double t = M_PI - 2 * M_PI * k / kEllipseSteps; // from the left end, over the top
            m_points.emplace_back(a + a * std::cos(t), b - b * std::sin(t));
            const double step =
                k == 0 ? 0 : std::hypot(m_points[k].x() - m_points[k - 1].x(), m_points[k].y() - m_points[k - 1].y());
            m_lengths.push_back(k == 0 ? 0 : m_lengths.back() + step);
        }
    }

    // Half of the steps lead from the left end over the top to the right end.
    double topArc() const { return m_lengths[kEllipseSteps / 2]; }

    // Lengths wrap round the ellipse, so a negative one lies on the underside, before the left
    // end. The point is interpolated within its step: with lengths 0, 2, 5 a length of 3 falls in
    // step 1, a third of the way along.
    CurvedLayout::Placed at(double length) const
    {
        const double round = m_lengths.back();
        length = std::fmod(length, round);
        if (length < 0)
            length += round;
        // A tiny negative length plus the full round can give exactly the full round, where
        // upper_bound finds no end; the limit then picks the last step and keeps k + 1 in range.
        const size_t k =
            std::min<size_t>(std::upper_bound(m_lengths.begin(), m_lengths.end(), length) - m_lengths.begin(),
                             kEllipseSteps) -
            1;
        const QPointF from = m_points[k], to = m_points[k + 1];
        const double span = m_lengths[k + 1] - m_lengths[k];
        const double f = span > 0 ? (length - m_lengths[k]) / span : 0;
        return {from + (to - from) * f, std::atan2(to.y() - from.y(), to.x() - from.x()) * kDegreesPerRadian};
    }

private:
    std::vector<QPointF> m_points;
    std::vector<double> m_lengths; // along the ellipse up to each point
};

// The length the characters take together, and where each one's middle falls, from the start.
double runLength(const std::vector<double> &advances, const std::vector<double> &spacing)
{
    // The spacing after the last character is left out, so it does not shift the alignment:
    // advances 10 and 12 with spacing 2 make 24.
    double length = 0;
    for (size_t i = 0; i < advances.size(); ++i)
        length += advances[i] + (i + 1 < advances.size() ? spacing[i] : 0);
    return length;
}

} // namespace

CurvedLayout::CurvedLayout(const TextBody &body, double width, double unitLength, double kerning, int32_t alignment)
    : m_width(width), m_unitLength(unitLength)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        fail(E_UNEXPECTED, QStringLiteral("Text is laid out only in a program with a QGuiApplication."));

    const RichText &text = body.text;
    // The final mark is not laid out, but its format supplies the layout's base font. Marks within
    // the text become single blanks, which keeps character indices in step with the formats.
    const int count = text.length() - 1;
    QString chars = text.text().left(count);
    chars.replace(QChar(kParagraphMark), QChar(' '));
    TextFormats formats(unitLength * body.layout.scale);
    m_layout = std::make_unique<QTextLayout>(chars, formats.font(text.formatAt(count)), designDevice());
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::NoWrap);
    m_layout->setTextOption(option);
    // draw asks for glyph runs long after endLayout; the cache keeps the shaped line for it.
    m_layout->setCacheEnabled(true);
    size_t run = 0;
    m_layout->setFormats(rangesOf(text.runs(), run, 0, count, formats));
    m_layout->beginLayout();
    QTextLine line = m_layout->createLine();
    line.setPosition(QPointF(0, 0));
    m_layout->endLayout();

    std::vector<double> advances, spacing;
    for (int i = 0; i < count; ++i) {
        const double a = line.cursorToX(i), b = line.cursorToX(i + 1);
        // In right-to-left text the next cursor position lies to the left, hence the absolute
        // value.
        advances.push_back(std::abs(b - a));
        m_boxCentres.emplace_back((a + b) / 2, line.height() / 2);
        m_formats.push_back(text.formatAt(i));
        spacing.push_back(kerning * formats.font(m_formats.back()).pointSizeF());
    }
    const Ellipse ellipse(width, kDesignHeight);
    const double length = runLength(advances, spacing);
    // The whole run must be measured before its start is known. On a top arc of 1000, a run of 400
    // starts at 300 centred, at 600 right-aligned and otherwise at 0. A centred run of 1200 starts
    // at -100, which the ellipse wraps.
    double along = alignment == CURVED_ALIGN_CENTRE  ? (ellipse.topArc() - length) / 2
                   : alignment == CURVED_ALIGN_RIGHT ? ellipse.topArc() - length
                                                     : 0;
    for (int i = 0; i < count; ++i) {
        // Placed by its middle: advances 10 and 12 with spacing 2, starting at 0, give 5 and 18.
        m_placed.push_back(ellipse.at(along + advances[i] / 2));
        along += advances[i] + spacing[i];
    }
}

CurvedLayout::~CurvedLayout() = default;

void CurvedLayout::draw(QPainter &painter) const
{
    for (size_t i = 0; i < m_placed.size(); ++i) {
        const QList<QGlyphRun> runs = m_layout->glyphRuns(int(i), 1);
        // A character without glyphs draws nothing, but its advance has already moved those after
        // it.
        if (runs.isEmpty())
            continue;
        QColor colour = ColorRefToQColor(m_formats[i].colour);
        colour.setAlpha(std::min<int>(m_formats[i].opacity, kFullOpacity));
        painter.save();
        painter.setPen(colour);
        // These apply to the glyphs in reverse: the box's centre on the straight line goes to the
        // origin, the box turns about it, and then it moves to its place on the ellipse.
        painter.translate(m_placed[i].centre);
        painter.rotate(m_placed[i].angle);
        painter.translate(-m_boxCentres[i]);
        for (const QGlyphRun &glyphs : runs)
            painter.drawGlyphRun(QPointF(0, 0), glyphs);
        painter.restore();
    }
}

} // namespace imaging
