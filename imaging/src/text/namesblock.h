#pragma once
// What a names item keeps (NamesContent) and the layout of its block in the frame's design space
// (NamesLayout; imaging/include/hvz/names.h describes both items' drawing). Texts are measured once as
// one-line QTextLayouts at their full size, unhinted on the design device (textformats.h), line
// heights from the fonts' ascent and descent read large and scaled; widths and heights grow with
// the font size, so the scale at which the block fits is found on those measures, and the texts,
// laid out at full size, are drawn at that scale.
#include "imaging/include/hvz/names.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QPainter;
class QTextLayout;

namespace imaging {

struct NamesSettings {
    NamesFont labelsFont;
    NamesFont namesFont;
    COLORREF labelsColour = 0;
    COLORREF namesColour = 0;
    int16_t scaleLabels = 0;
    int16_t firstGap = 0;
    int16_t secondGap = 0;
    int16_t overallUsed = 0;
    int32_t overallHorizontal = NAMES_ALIGN_LEFT;
    int32_t overallVertical = NAMES_ALIGN_LEFT;
    int32_t labelsAlignment = NAMES_ALIGN_LEFT;
    int32_t namesAlignment = NAMES_ALIGN_LEFT;
};

struct NamesRow {
    QString label;
    QStringList names;
};

struct NamesContent {
    NamesSettings settings;
    std::vector<NamesRow> rows;
};

// A font with the item's default face and size.
NamesFont defaultNamesFont();
// Whether a font may be set: its size field, points above 0 and finite, a terminated face.
bool isValidNamesFont(const NamesFont &font);

class NamesLayout {
public:
    // Lays the block out in a frame width x height design units, one point being pointLength design
    // units; vertical for the vertical item. Fails with E_UNEXPECTED in a process without a
    // QGuiApplication.
    NamesLayout(const NamesContent &content, bool vertical, double width, double height, double pointLength);
    ~NamesLayout();
    NamesLayout(const NamesLayout &) = delete;
    NamesLayout &operator=(const NamesLayout &) = delete;

    // The scale of the names' font the block is drawn at (0 to 1).
    double scale() const { return m_scale; }
    void draw(QPainter &painter) const;

private:
    struct Placed;
    double m_scale = 1;
    std::vector<Placed> m_placed;
};

} // namespace imaging
