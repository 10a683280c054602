#include "imaging/src/text/namesblock.h"

#include "imaging/src/core/failure.h"
#include "imaging/src/text/textformats.h"
#include "platform/graphics/dc.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace imaging {

namespace {

constexpr double kPercent = 100;
constexpr double kDefaultPoints = 12;
// Halving the range this often finds the scale far below a pixel's worth.
constexpr int kBisections = 40;
// What a placed text may reach past the frame, in design units: rounding only.
constexpr double kSlack = 1e-6;
// The em a font's ascent and descent are read at, then scaled to its size: Qt rounds them to whole
// units, which at the few dozen units of a small font is off by a percent or more, and a block
// fitted by such line heights would miss its frame by as much. (Texts are laid out at their own
// size: at this one Qt would cache no glyphs.)
constexpr double kMetricsEm = 1024;
// The smallest em Qt is given, in design units.
constexpr double kSmallestEm = 0.01;
const QString kSeparator = QStringLiteral(", ");

QFont fontOf(const NamesFont &font, double em)
{
    const WCHAR *end = std::find(std::begin(font.face), std::end(font.face), WCHAR(0));
    QFont qt(ResolveFontFace(CString(font.face, int(end - font.face))));
    qt.setPointSizeF(std::max(em, kSmallestEm));
    qt.setBold(font.bold);
    qt.setItalic(font.italic);
    qt.setUnderline(font.underline);
    qt.setHintingPreference(QFont::PreferNoHinting);
    return qt;
}

// A text on one line, unhinted on the design device.
std::unique_ptr<QTextLayout> oneLine(const QString &text, const QFont &font)
{
    auto layout = std::make_unique<QTextLayout>(text, font, designDevice());
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    return layout;
}

double widthOf(const QString &text, const QFont &font)
{
    return text.isEmpty() ? 0 : oneLine(text, font)->lineAt(0).naturalTextWidth();
}

// Where a text of width w goes in a column [left, left + span) by an alignment.
double aligned(int32_t alignment, double left, double span, double w)
{
    switch (alignment) {
    case NAMES_ALIGN_CENTRE:
        return left + (span - w) / 2;
    case NAMES_ALIGN_RIGHT:
        return left + span - w;
    default:
        return left;
    }
}

// The names of a row as pieces: each name with the separator after it, but the last.
QStringList piecesOf(const QStringList &names)
{
    QStringList pieces;
    for (int i = 0; i < names.size(); ++i)
        pieces << names[i] + (i + 1 < names.size() ? kSeparator : QString());
    return pieces;
}

// The widths of the block's texts at full size, and the lines' heights; everything grows with its
// font's scale.
struct Measures {
    std::vector<double> labels; // per row
    // Per row: per name (vertical), per piece (horizontal, justified), or the row's names together.
    std::vector<std::vector<double>> names;
    double labelLine = 0, namesLine = 0, labelAscent = 0, namesAscent = 0;
};

double sum(const std::vector<double> &values)
{
    double total = 0;
    for (const double v : values)
        total += v;
    return total;
}

double largest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

} // namespace

// A text laid out at its font's full size and drawn scaled, so that at any scale it keeps the widths
// the block was fitted by (laid out at a smaller size, Qt's rounded font sizes would change them).
struct NamesLayout::Placed {
    std::unique_ptr<QTextLayout> layout;
    QPointF position; // of the line's top left
    double scale = 1;
    QColor colour;
};

NamesFont defaultNamesFont()
{
    NamesFont font;
    const QString face = QStringLiteral("Times New Roman");
    std::copy(face.utf16(), face.utf16() + face.size(), font.face);
    font.points = kDefaultPoints;
    return font;
}

bool isValidNamesFont(const NamesFont &font)
{
    return font.size == int32_t(sizeof(NamesFont)) && std::isfinite(font.points) && font.points > 0 &&
           std::find(std::begin(font.face), std::end(font.face), WCHAR(0)) != std::end(font.face);
}

NamesLayout::NamesLayout(const NamesContent &content, bool vertical, double width, double height, double pointLength)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        fail(E_UNEXPECTED, QStringLiteral("Names are laid out only in a program with a QGuiApplication."));
    const NamesSettings &s = content.settings;
    const std::vector<NamesRow> &rows = content.rows;
    const double labelsEm = s.labelsFont.points * pointLength, namesEm = s.namesFont.points * pointLength;
    bool scaleLabels = s.scaleLabels != 0;
    const bool justified = s.overallUsed && s.overallHorizontal == NAMES_ALIGN_JUSTIFIED;

    const QFont labels = fontOf(s.labelsFont, labelsEm), names = fontOf(s.namesFont, namesEm);

    // The measures at full size.
    Measures m;
    {
        const QFontMetricsF lm(fontOf(s.labelsFont, kMetricsEm), designDevice());
        const QFontMetricsF nm(fontOf(s.namesFont, kMetricsEm), designDevice());
        const double labelsUnit = labelsEm / kMetricsEm, namesUnit = namesEm / kMetricsEm;
        m.labelLine = labelsUnit * (lm.ascent() + lm.descent());
        m.namesLine = namesUnit * (nm.ascent() + nm.descent());
        m.labelAscent = labelsUnit * lm.ascent();
        m.namesAscent = namesUnit * nm.ascent();
        for (const NamesRow &row : rows) {
            m.labels.push_back(widthOf(row.label, labels));
            std::vector<double> widths;
            // A row's names are measured apart only where they are placed apart.
            const QStringList pieces = piecesOf(row.names);
            for (const QString &piece : vertical ? row.names : justified ? pieces : QStringList{pieces.join(QString())})
                widths.push_back(widthOf(piece, names));
            m.names.push_back(std::move(widths));
        }
    }
    const bool anyLabel =
        std::any_of(rows.begin(), rows.end(), [](const NamesRow &row) { return !row.label.isEmpty(); });

    // The block's size at a scale: sizes of the labels (k) and of the names (sc).
    const auto blockSize = [&](double sc) {
        const double k = scaleLabels ? sc : 1;
        const double labelLine = k * m.labelLine, namesLine = sc * m.namesLine;
        const double line = std::max(labelLine, namesLine);
        const double first = s.firstGap / kPercent * line, second = s.secondGap / kPercent * line;
        if (!vertical) {
            double names = 0;
            for (const auto &row : m.names)
                names = std::max(names, sc * sum(row));
            const double labels = anyLabel ? k * largest(m.labels) + first : 0;
            const double rowsHeight = rows.size() * line + (rows.empty() ? 0 : (rows.size() - 1) * second);
            return QSizeF(labels + names, rowsHeight);
        }
        double w = 0, h = 0;
        for (size_t j = 0; j < rows.size(); ++j) {
            w += std::max(k * m.labels[j], sc * largest(m.names[j])) + (j > 0 ? first : 0);
            h = std::max(h, (anyLabel ? labelLine + second : 0) + m.names[j].size() * namesLine);
        }
        return QSizeF(w, h);
    };
    const auto fits = [&](double sc) {
        const QSizeF size = blockSize(sc);
        return size.width() <= width && size.height() <= height;
    };
    const auto arrange = [&] {
        if (!fits(1)) {
            double lo = 0, hi = 1;
            for (int i = 0; i < kBisections; ++i) {
                const double mid = (lo + hi) / 2;
                (fits(mid) ? lo : hi) = mid;
            }
            m_scale = lo;
        }

        // The texts at the scale, placed.
        const double sc = m_scale, k = scaleLabels ? sc : 1;
        const QColor labelColour = ColorRefToQColor(s.labelsColour), namesColour = ColorRefToQColor(s.namesColour);
        const double labelLine = k * m.labelLine, namesLine = sc * m.namesLine;
        const double line = std::max(labelLine, namesLine);
        const double first = s.firstGap / kPercent * line, second = s.secondGap / kPercent * line;
        const QSizeF block = blockSize(sc);
        const double top = aligned(s.overallVertical, 0, height, block.height());
        const double left = s.overallUsed && !justified ? aligned(s.overallHorizontal, 0, width, block.width()) : 0;
        const auto placeLabel = [&](const QString &text, double x, double y) {
            m_placed.push_back(Placed{oneLine(text, labels), QPointF(x, y), k, labelColour});
        };
        const auto placeName = [&](const QString &text, double x, double y) {
            m_placed.push_back(Placed{oneLine(text, names), QPointF(x, y), sc, namesColour});
        };

        if (!vertical) {
            const double labelColumn = anyLabel ? k * largest(m.labels) : 0;
            const double namesLeft = left + labelColumn + (anyLabel ? first : 0);
            const double namesSpan =
                s.overallUsed && !justified ? block.width() - (namesLeft - left) : width - namesLeft;
            // Label and names share a baseline.
            const double ascent = std::max(k * m.labelAscent, sc * m.namesAscent);
            for (size_t i = 0; i < rows.size(); ++i) {
                const double y = top + i * (line + second);
                if (!rows[i].label.isEmpty())
                    placeLabel(rows[i].label, aligned(s.labelsAlignment, left, labelColumn, k * m.labels[i]),
                               y + ascent - k * m.labelAscent);
                const double namesY = y + ascent - sc * m.namesAscent;
                const QStringList pieces = piecesOf(rows[i].names);
                const double total = sc * sum(m.names[i]);
                if (justified && pieces.size() > 1) {
                    const double spare = (namesSpan - total) / (pieces.size() - 1);
                    double x = namesLeft;
                    for (int p = 0; p < pieces.size(); ++p) {
                        placeName(pieces[p], x, namesY);
                        x += sc * m.names[i][size_t(p)] + spare;
                    }
                } else if (!pieces.isEmpty()) {
                    placeName(pieces.join(QString()), aligned(s.namesAlignment, namesLeft, namesSpan, total), namesY);
                }
            }
            return;
        }

        const double spare = justified && rows.size() > 1 ? (width - block.width()) / (rows.size() - 1) : 0;
        double x = left;
        for (size_t j = 0; j < rows.size(); ++j) {
            const double column = std::max(k * m.labels[j], sc * largest(m.names[j]));
            double y = top;
            if (anyLabel) {
                placeLabel(rows[j].label, aligned(s.labelsAlignment, x, column, k * m.labels[j]), y);
                y += labelLine + second;
            }
            for (int n = 0; n < rows[j].names.size(); ++n) {
                placeName(rows[j].names[n], aligned(s.labelsAlignment, x, column, sc * m.names[j][size_t(n)]), y);
                y += namesLine;
            }
            x += column + first + spare;
        }
    };
    arrange();
    // Labels too large for the frame by themselves shrink with the names, so nothing lies outside.
    const auto inside = [&] {
        return std::all_of(m_placed.begin(), m_placed.end(), [&](const Placed &placed) {
            const QTextLine line = placed.layout->lineAt(0);
            return placed.position.x() >= -kSlack &&
                   placed.position.x() + placed.scale * line.naturalTextWidth() <= width + kSlack &&
                   placed.position.y() + placed.scale * line.height() <= height + kSlack;
        });
    };
    if (!scaleLabels && !inside()) {
        scaleLabels = true;
        m_scale = 1;
        m_placed.clear();
        arrange();
    }
}

NamesLayout::~NamesLayout() = default;

void NamesLayout::draw(QPainter &painter) const
{
    for (const Placed &placed : m_placed) {
        painter.save();
        painter.setPen(placed.colour);
        painter.translate(placed.position);
        painter.scale(placed.scale, placed.scale);
        placed.layout->draw(&painter, QPointF());
        painter.restore();
    }
}

} // namespace imaging
