#include "imaging/src/text/textformats.h"

#include "imaging/src/text/textspace.h"
#include "platform/graphics/dc.h"

#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace imaging {

namespace {

// Fonts are resolved for a device of 72 dots per inch, where a point is one design unit, so that
// sizes keep their fractions (pixel sizes are whole numbers).
constexpr int kFontDotsPerInch = 72;
// The em sizes Qt is given, in design units: below the smallest nothing shows, and the largest is
// 16 frames tall. Sizes outside (negative, infinite or not a number: the formats take any) are
// brought to them.
constexpr double kSmallestFontEm = 0.01;
constexpr double kLargestEm = 16 * kDesignHeight;
constexpr int kOpaqueAlpha = 255;

class DesignDevice final : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return kFontDotsPerInch;
        default:
            return QPaintDevice::metric(metric);
        }
    }
};

QString faceOf(const CharFormat96 &format)
{
    const WCHAR *face = format.face;
    const WCHAR *end = std::find(face, face + std::size(format.face), WCHAR(0));
    return ResolveFontFace(CString(face, int(end - face)));
}

} // namespace

QPaintDevice *designDevice()
{
    static DesignDevice device;
    return &device;
}

const QTextCharFormat &TextFormats::of(const CharFormat96 &format)
{
    for (const auto &made : m_made) {
        if (sameFormat(made.first, format))
            return made.second;
    }
    QTextCharFormat qt;
    qt.setFont(font(format));
    QColor colour = ColorRefToQColor(format.colour);
    colour.setAlpha(std::min<int>(format.opacity, kOpaqueAlpha));
    qt.setForeground(colour);
    m_made.emplace_back(format, qt);
    return m_made.back().second;
}

QFont TextFormats::font(const CharFormat96 &format) const
{
    QFont font(faceOf(format));
    const double em = format.fontSize * m_emPerSize;
    font.setPointSizeF(std::isnan(em) ? kSmallestFontEm : std::clamp(em, kSmallestFontEm, kLargestEm));
    font.setBold(format.effects & CharFormat96::EffectBold);
    font.setItalic(format.effects & CharFormat96::EffectItalic);
    font.setUnderline(format.effects & CharFormat96::EffectUnderline);
    font.setStrikeOut(format.effects & CharFormat96::EffectStrikeout);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QVector<QTextLayout::FormatRange> rangesOf(const std::vector<TextRun> &runs, size_t &run, int start, int mark,
                                           TextFormats &formats)
{
    QVector<QTextLayout::FormatRange> ranges;
    for (; run < runs.size() && runs[run].position < mark; ++run) {
        const int to = run + 1 < runs.size() ? std::min(runs[run + 1].position, mark) : mark;
        const int from = std::max(runs[run].position, start);
        if (to > from)
            ranges.append({from - start, to - from, formats.of(runs[run].format)});
        if (to == mark)
            break; // the run may go on into the next paragraph
    }
    return ranges;
}

} // namespace imaging
