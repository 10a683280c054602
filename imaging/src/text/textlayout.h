#pragma once
// The layout of a rich text in its design space (TextLayout; textspace.h gives the space): each
// paragraph is a QTextLayout of its text without the mark, broken into lines at the frame's width
// (one line while wrapping is off) and aligned by its paragraph format; the paragraphs follow one
// another down the frame and the lines together sit at its top, middle or bottom. Fonts come from
// the character formats by face through fontconfig (platform's ResolveFontFace), unhinted and with
// their design metrics, an em of size x unit length x scale design units.
//
// With the multiple-source option, a paragraph holding record ends breaks only after records
// (recordBreaks), measured on one unbroken line of it.
//
// Positions are those of the text. Each line holds the positions from its start up to the next
// line's start, a paragraph's last line its mark too. A character's box is as tall as its line and
// runs from its leading to its trailing edge; the mark and the spaces at the end of a wrapped line are
// empty boxes where the line's shown text ends. A layout is made for one design width and unit
// length and stays valid while the text it was made from is unchanged.
#include "imaging/src/text/textbody.h"

#include <QPointF>
#include <QRectF>

#include <memory>
#include <vector>

class QPainter;
class QTextLayout;
class QTextLine;

namespace imaging {

class TextLayout {
public:
    // Lays the text out in a frame width design units wide, one size unit being unitLength design
    // units. Fails with E_UNEXPECTED in a process without a QGuiApplication.
    TextLayout(const TextBody &body, double width, double unitLength);
    ~TextLayout();
    TextLayout(const TextLayout &) = delete;
    TextLayout &operator=(const TextLayout &) = delete;

    // Whether the layout was made for this width and unit length.
    bool madeFor(double width, double unitLength) const { return width == m_width && unitLength == m_unitLength; }

    int lineCount() const { return int(m_lines.size()); }
    // The index (from 0) of the line holding a position of the text.
    int lineOf(int position) const;
    // The line's rectangle: around its characters' boxes.
    QRectF lineRect(int line) const;
    // The box of the character at a position of the text.
    QRectF charBox(int position) const;
    // The position at a point: on the line whose height holds it (above them all the first, below
    // them the last), the character whose box holds its x; left of them all the line's first position,
    // right of them the one after the last character the line shows.
    int hitTest(const QPointF &point) const;
    // The rectangle around every line.
    QRectF bounds() const;
    // Whether the text fits the frame: its lines together no taller than it, none wider.
    bool fits() const;
    // The lines' height together, and the width of the widest line's text.
    double height() const { return m_height; }
    double widest() const { return m_widest; }

    // Draws the text in design units (the painter set to them), the selection [from, to) highlighted
    // in the system's highlight colours.
    void draw(QPainter &painter, int selectionFrom, int selectionTo) const;

private:
    struct Paragraph;
    struct Line {
        int paragraph;
        int index; // within the paragraph's QTextLayout
        int start;
        int end;   // the next line's start
        int shown; // after the last character it shows
    };

    QTextLine qtLine(const Line &line) const;
    // The x of a position of the line (its alignment included).
    double lineX(const Line &line, int position) const;
    double lineBottom(const Line &line) const;

    double m_width;
    double m_unitLength;
    std::vector<Paragraph> m_paragraphs;
    std::vector<Line> m_lines;
    double m_top = 0; // of the first line
    double m_height = 0;
    double m_widest = 0;
};

// Where the lines of the paragraph text[start, mark) may end when it is broken only after records:
// after each record end (a character whose format flags have bit 0) and the blanks and punctuation
// after it (a separator), and at the mark. Empty when the paragraph holds no record end.
std::vector<int> recordBreaks(const RichText &text, int start, int mark);

} // namespace imaging
