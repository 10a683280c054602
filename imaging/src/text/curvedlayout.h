#pragma once
// The layout of a curved text in its frame's design space (CurvedLayout; textspace.h gives the space):
// the text, its paragraph marks as blanks, laid out as one unbroken QTextLayout line in its formats
// (textformats.h), then each character placed along the ellipse inscribed in the frame, starting at
// its left end and running over the top: the middle of the character's box (its advance wide, the
// line's ascent and descent tall) on the ellipse, the character turned with it. Characters follow by
// their advances plus the kerning x their em; the alignment places the whole run on the top arc.
#include "imaging/src/text/textbody.h"

#include <QPointF>

#include <memory>
#include <vector>

class QPainter;
class QTextLayout;

namespace imaging {

class CurvedLayout {
public:
    // Lays out the characters of the body's text before its final mark in a frame `width` design
    // units wide, one size unit being unitLength design units. Fails with E_UNEXPECTED in a process
    // without a QGuiApplication.
    CurvedLayout(const TextBody &body, double width, double unitLength, double kerning, int32_t alignment);
    ~CurvedLayout();
    CurvedLayout(const CurvedLayout &) = delete;
    CurvedLayout &operator=(const CurvedLayout &) = delete;

    bool madeFor(double width, double unitLength) const { return width == m_width && unitLength == m_unitLength; }

    // Where a character stands: the middle of its box on the ellipse, and the direction of the
    // ellipse there in degrees, clockwise from the x axis (y grows downwards).
    struct Placed {
        QPointF centre;
        double angle;
    };
    const std::vector<Placed> &placed() const { return m_placed; }

    // Draws the characters in design units (the painter set to them).
    void draw(QPainter &painter) const;

private:
    double m_width;
    double m_unitLength;
    std::unique_ptr<QTextLayout> m_layout;
    std::vector<Placed> m_placed;
    std::vector<QPointF> m_boxCentres; // of the characters on the unbroken line
    std::vector<CharFormat96> m_formats;
};

} // namespace imaging
