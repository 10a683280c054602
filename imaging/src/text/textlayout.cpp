/*
 * Breaks a text into lines with Qt and answers questions about positions and points from the
 * result. The constructor does all the layout: it stacks the lines of every paragraph downwards
 * from zero and notes for each the text positions it covers. Queries find the line by position or
 * height, then ask its QTextLine for horizontal places. The vertical alignment is kept apart as
 * one offset, m_top, which each query and the drawing add to the stacked heights.
 */
#include "imaging/src/text/textlayout.h"

#include "imaging/src/core/failure.h"
#include "imaging/src/text/textformats.h"
#include "imaging/src/text/textspace.h"
#include "platform/graphics/dc.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace imaging {

namespace {

// The format flag of a character that ends a record.
constexpr uint16_t kRecordEnd = 1;
// Paragraph alignments and vertical alignments; the first of each (0) is left, top.
constexpr int32_t kCentred = 1;
constexpr int32_t kRight = 2;
constexpr int32_t kMiddle = 1;
constexpr int32_t kBottom = 2;

Qt::Alignment alignmentOf(const ParagraphFormat16 &format)
{
    switch (format.alignment) {
    case kCentred:
        return Qt::AlignHCenter;
    case kRight:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

// A text taller than kDesignHeight gets a negative offset here: centred it overhangs both edges
// equally, at the bottom it overhangs the top.
double verticalOffset(int32_t alignment, double height)
{
    switch (alignment) {
    case kMiddle:
        return (kDesignHeight - height) / 2;
    case kBottom:
        return kDesignHeight - height;
    default:
        return 0;
    }
}

} // namespace

// A paragraph, or a piece of one broken after records.
struct TextLayout::Paragraph {
    int start; // the position of its first character
    int mark;  // the position of its mark, or of the next piece
    std::unique_ptr<QTextLayout> layout;
};

namespace {

// The pieces [from, to) of the paragraph [start, mark), each laid out as one line: as many records
// as fit the width (at least one), measured on one unbroken line of the paragraph. breaks are
// recordBreaks'.
std::vector<std::pair<int, int>> piecesOf(const RichText &text, int start, const std::vector<int> &breaks,
                                          const QTextLayout &unbroken, double width)
{
    const QTextLine line = unbroken.lineAt(0);
    // The width of [from, to) without the blanks at its end.
    const auto widthOf = [&](int from, int to) {
        // Blanks at the end don't count, so a record is not pushed to the next line by the space
        // after it.
        while (to > from && text.text().at(to - 1).isSpace())
            --to;
        // In right-to-left text the cursor's x falls as the position rises, hence the absolute
        // value.
        return std::abs(line.cursorToX(to - start) - line.cursorToX(from - start));
    };
    std::vector<std::pair<int, int>> pieces;
    auto next = breaks.begin();
    // Each pass takes one record whatever its width, so the loop always advances, then adds
    // records while they fit. With breaks 5, 9, 14 and room up to 9, the pieces from 0 are [0, 9)
    // and [9, 14).
    for (int from = start; next != breaks.end(); from = pieces.back().second) {
        auto end = next;
        while (std::next(end) != breaks.end() && widthOf(from, *std::next(end)) <= width)
            ++end;
        pieces.emplace_back(from, *end);
        next = std::next(end);
    }
    return pieces;
}

} // namespace

// Gives the positions where a new record begins, then the mark; empty if no character ends a
// record, which tells the constructor to wrap in the usual way. Signs and blanks after a record
// stay with it: in "Ann; Bob" with the second n flagged, the search passes positions 3 and 4 and
// the breaks are 5 and 8.
std::vector<int> recordBreaks(const RichText &text, int start, int mark)
{
    std::vector<int> ends;
    for (int position = start; position < mark; ++position) {
        if (text.formatAt(position).formatFlags & kRecordEnd)
            ends.push_back(position);
    }
    std::vector<int> breaks;
    const QString &chars = text.text();
    for (size_t i = 0; i < ends.size(); ++i) {
        // The search stops at the next flagged character, so a record made only of signs still
        // gets its own break.
        const int limit = i + 1 < ends.size() ? ends[i + 1] : mark;
        int at = ends[i] + 1;
        while (at < limit && !chars.at(at).isLetterOrNumber())
            ++at;
        if (at < mark && (breaks.empty() || at > breaks.back()))
            breaks.push_back(at);
    }
    if (!ends.empty())
        breaks.push_back(mark);
    return breaks;
}

TextLayout::TextLayout(const TextBody &body, double width, double unitLength) : m_width(width), m_unitLength(unitLength)
{
    // The cast also yields null when there is no application object at all, so that case fails
    // here too.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        fail(E_UNEXPECTED, QStringLiteral("Text is laid out only in a program with a QGuiApplication."));

    const RichText &text = body.text;
    const std::vector<TextRun> runs = text.runs();
    const std::vector<TextParagraph> &paragraphs = text.paragraphs();
    TextFormats formats(unitLength * body.layout.scale);
    const bool wrap = body.layout.wrapMode == TEXT_WRAP_ON;
    const bool afterRecords = wrap && body.layout.multipleSource == 1;
    QTextOption option;
    option.setUseDesignMetrics(true);

    double y = 0;
    size_t run = 0;
    m_paragraphs.reserve(paragraphs.size());
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        const int start = paragraphs[p].position;
        // A paragraph's mark is the character just before the next paragraph, or the last of the
        // text. With paragraphs at 0 and 6, the first has its mark at 5. The mark itself is not
        // handed to Qt.
        const int mark = p + 1 < paragraphs.size() ? paragraphs[p + 1].position - 1 : text.length() - 1;
        // An empty line takes the height of the layout's own font: the mark's.
        const QFont markFont = formats.font(text.formatAt(mark));
        option.setAlignment(alignmentOf(paragraphs[p].format));
        const auto newLayout = [&](int from, int to, size_t &fromRun, bool wrapped) {
            auto layout = std::make_unique<QTextLayout>(text.text().mid(from, to - from), markFont, designDevice());
            // The option is shared by all layouts, so the wrap mode is set anew for each.
            option.setWrapMode(wrapped ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
            layout->setTextOption(option);
            // Kept whole: measuring and drawing come back to it again and again.
            layout->setCacheEnabled(true);
            layout->setFormats(rangesOf(runs, fromRun, from, to, formats));
            return layout;
        };

        std::vector<std::pair<int, int>> pieces{{start, mark}};
        const std::vector<int> breaks = afterRecords ? recordBreaks(text, start, mark) : std::vector<int>();
        if (!breaks.empty()) {
            // Measuring uses a copy of the run index, because the pieces made afterwards must
            // start from the same run.
            size_t measureRun = run;
            const auto unbroken = newLayout(start, mark, measureRun, false);
            unbroken->beginLayout();
            unbroken->createLine();
            unbroken->endLayout();
            pieces = piecesOf(text, start, breaks, *unbroken, width);
        }
        for (const auto &[from, to] : pieces) {
            // Pieces broken after records are not wrapped again. A single record wider than the
            // frame therefore stays on one line, and fits reports it through m_widest.
            auto layout = newLayout(from, to, run, wrap && breaks.empty());
            layout->beginLayout();
            for (int index = 0;; ++index) {
                QTextLine line = layout->createLine();
                // Qt gives one valid line even for empty text, so each paragraph adds at least one
                // entry and m_lines.back() below is its own.
                if (!line.isValid())
                    break;
                // Must come before the height is read, since the leading is part of the step to
                // the next line.
                line.setLeadingIncluded(true);
                line.setLineWidth(width);
                line.setPosition(QPointF(0, y));
                y += line.height();
                m_widest = std::max(m_widest, line.naturalTextWidth());
                const int lineFrom = from + line.textStart();
                const int lineTo = lineFrom + line.textLength();
                int shown = lineTo;
                // Blanks at a wrapped end are left out of shown. For "one two" broken after the
                // space, the first line has start 0, end 4 and shown 3.
                while (shown > lineFrom && text.text().at(shown - 1).isSpace())
                    --shown;
                m_lines.push_back(Line{int(m_paragraphs.size()), index, lineFrom, lineTo, shown});
            }
            layout->endLayout();
            m_paragraphs.push_back(Paragraph{from, to, std::move(layout)});
        }
        // The paragraph's last line holds its mark and shows every character before it.
        m_lines.back().end = mark + 1;
        m_lines.back().shown = mark;
    }
    m_height = y;
    // The offset needs the full height, so it is known only after the last line.
    m_top = verticalOffset(body.layout.verticalAlignment, y);
}

TextLayout::~TextLayout() = default;

int TextLayout::lineOf(int position) const
{
    const auto after = std::upper_bound(m_lines.begin(), m_lines.end(), position,
                                        [](int p, const Line &line) { return p < line.start; });
    return int(after - m_lines.begin()) - 1;
}

QTextLine TextLayout::qtLine(const Line &line) const
{
    return m_paragraphs[size_t(line.paragraph)].layout->lineAt(line.index);
}

double TextLayout::lineX(const Line &line, int position) const
{
    // Qt counts from the start of the piece's own string, not of the whole text.
    return qtLine(line).cursorToX(position - m_paragraphs[size_t(line.paragraph)].start);
}

double TextLayout::lineBottom(const Line &line) const
{
    const QTextLine qt = qtLine(line);
    return m_top + qt.y() + qt.height();
}

QRectF TextLayout::charBox(int position) const
{
    const Line &line = m_lines[size_t(lineOf(position))];
    const QTextLine qt = qtLine(line);
    double left, right;
    // The mark and the blanks at a wrapped end get a box without width at the end of the shown
    // text.
    if (position >= line.shown) {
        left = right = lineX(line, line.shown);
    } else {
        const double a = lineX(line, position);
        const double b = lineX(line, position + 1);
        left = std::min(a, b);
        right = std::max(a, b);
    }
    const double top = m_top + qt.y();
    return QRectF(QPointF(left, top), QPointF(right, top + qt.height()));
}

QRectF TextLayout::lineRect(int index) const
{
    const Line &line = m_lines[size_t(index)];
    QRectF rect = charBox(line.start);
    // Every character is looked at because in mixed-direction text the first and last need not be
    // the outermost. The position shown is included only if it belongs to this line.
    for (int position = line.start + 1; position <= line.shown && position < line.end; ++position) {
        const QRectF box = charBox(position);
        rect.setLeft(std::min(rect.left(), box.left()));
        rect.setRight(std::max(rect.right(), box.right()));
    }
    return rect;
}

// A point above or below the text counts as on the first or last line. Beside the characters it
// gives the leftmost one or the position shown. On a line showing nothing, left stays infinite and
// the result is the line's start.
int TextLayout::hitTest(const QPointF &point) const
{
    size_t index = 0;
    while (index + 1 < m_lines.size() && lineBottom(m_lines[index]) <= point.y())
        ++index;
    const Line &line = m_lines[index];
    double left = std::numeric_limits<double>::infinity();
    int leftmost = line.start;
    for (int position = line.start; position < line.shown; ++position) {
        const QRectF box = charBox(position);
        if (box.left() <= point.x() && point.x() < box.right())
            return position;
        if (box.left() < left) {
            left = box.left();
            leftmost = position;
        }
    }
    return point.x() < left ? leftmost : line.shown;
}

bool TextLayout::fits() const
{
    return m_height <= kDesignHeight && m_widest <= m_width;
}

QRectF TextLayout::bounds() const
{
    QRectF rect = lineRect(0);
    for (int line = 1; line < lineCount(); ++line) {
        const QRectF next = lineRect(line);
        rect.setLeft(std::min(rect.left(), next.left()));
        rect.setRight(std::max(rect.right(), next.right()));
        rect.setBottom(next.bottom());
    }
    return rect;
}

void TextLayout::draw(QPainter &painter, int selectionFrom, int selectionTo) const
{
    QTextCharFormat highlight;
    highlight.setBackground(ColorRefToQColor(GetSysColor(COLOR_HIGHLIGHT)));
    highlight.setForeground(ColorRefToQColor(GetSysColor(COLOR_HIGHLIGHTTEXT)));
    for (const Paragraph &paragraph : m_paragraphs) {
        QVector<QTextLayout::FormatRange> selection;
        // The selection is clipped to the piece and made relative to its start: 3 to 9 over a
        // piece [5, 12) becomes offset 0, length 4. Marks are never highlighted, so a selected
        // empty paragraph shows nothing.
        const int from = std::max(selectionFrom, paragraph.start);
        const int to = std::min(selectionTo, paragraph.mark);
        if (to > from)
            selection.append({from - paragraph.start, to - from, highlight});
        paragraph.layout->draw(&painter, QPointF(0, m_top), selection);
    }
}

} // namespace imaging
