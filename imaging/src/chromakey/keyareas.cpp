/*
 * Turns the text lists of protect and garbage areas into rectangles and ellipses, then forces them
 * onto a keyed picture's mask. readKeyAreas yields ordered, clamped areas in thousandths of the
 * picture, and forEachPixel relies on that to map them to pixels at any picture size.
 * applyKeyAreas writes the mask in passes where a later one overrides an earlier one, so their
 * order is part of the result.
 */
#include "imaging/src/chromakey/keyareas.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace imaging {

namespace {

constexpr int kAreaValues = 5;
constexpr int kShortestGroup = 4; // a group ending after four numbers takes 0 as its fifth
constexpr double kFullTurn = 2 * M_PI;

// Decimal string-to-integer conversion: the leading digits (with a sign), 0 without any.
int tokenValue(const QString &token)
{
    const QByteArray bytes = token.toLatin1();
    const long value = std::strtol(bytes.constData(), nullptr, 10);
    return int(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// Takes a point in thousandths; the edges count as inside.
bool inside(const KeyArea &area, double x, double y)
{
    if (x < area.left || x > area.right || y < area.top || y > area.bottom)
        return false;
    if (!area.ellipse)
        return true;
    const double rx = (area.right - area.left) / 2.0, ry = (area.bottom - area.top) / 2.0;
    // A flat ellipse holds no pixel, and leaving here avoids dividing by a zero radius below.
    if (rx <= 0 || ry <= 0)
        return false;
    // Offsets from the centre in units of the radii. For 200 to 600 across and 0 to 400 down, the
    // point (500, 300) gives 0.5 and 0.5, and 0.25 + 0.25 is within 1.
    const double dx = (x - area.left - rx) / rx, dy = (y - area.top - ry) / ry;
    return dx * dx + dy * dy <= 1;
}

// Runs set(x, y) for each pixel of the picture whose centre lies in the area.
template <class Set> void forEachPixel(const KeyArea &area, const QSize &size, Set set)
{
    // Thousandths per pixel. At a width of 500, sx is 2, and an area from 101 to 201 tries columns
    // 50 to 101; inside then drops 101, whose centre is at 203. The box may be too wide but must
    // not be too narrow.
    const double sx = double(kKeyAreaScale) / size.width(), sy = double(kKeyAreaScale) / size.height();
    const int x0 = std::max(0, int(area.left / sx)), x1 = std::min(size.width(), int(std::ceil(area.right / sx)) + 1);
    const int y0 = std::max(0, int(area.top / sy)), y1 = std::min(size.height(), int(std::ceil(area.bottom / sy)) + 1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (inside(area, (x + 0.5) * sx, (y + 0.5) * sy))
                set(x, y);
}

} // namespace

std::vector<KeyArea> readKeyAreas(const QString &text)
{
    static const QRegularExpression kSeparators(QStringLiteral("[ \\t\\r\\n]+"));
    const QStringList tokens = text.split(kSeparators, Qt::SkipEmptyParts);
    std::vector<KeyArea> areas;
    for (int at = 0; areas.size() < kMaxKeyAreas; at += kAreaValues) {
        const int left = tokens.size() - at;
        if (left < kShortestGroup)
            break;
        // Zeroed so that a missing fifth number reads as 0: "0 100 300 500" has top 300 and bottom
        // 0, which the ordering below turns into 0 to 300.
        int v[kAreaValues] = {};
        for (int i = 0; i < std::min(left, kAreaValues); ++i)
            v[i] = tokenValue(tokens[at + i]);
        // The unsigned cast makes negative shapes large, so one comparison refuses them as well.
        if (uint32_t(v[0]) > 1)
            break;
        const auto clamped = [](int value) { return std::clamp(value, 0, kKeyAreaScale); };
        KeyArea area;
        area.ellipse = v[0] == 1;
        area.left = clamped(std::min(v[1], v[3]));
        area.right = clamped(std::max(v[1], v[3]));
        area.top = clamped(std::min(v[2], v[4]));
        area.bottom = clamped(std::max(v[2], v[4]));
        areas.push_back(area);
    }
    return areas;
}

void applyKeyAreas(const KeyAreas &areas, QImage &mask, QImage &pixels, const QImage &unkeyed)
{
    const QSize size = mask.size();
    constexpr uchar kTransparent = 255, kOpaque = 0;
    for (const KeyArea &area : areas.garbage)
        forEachPixel(area, size, [&](int x, int y) { mask.scanLine(y)[x] = kTransparent; });
    for (const KeyArea &area : areas.protect)
        forEachPixel(area, size, [&](int x, int y) {
            // Keying has already altered the colours in place, so an opaque mask alone would show
            // the corrected pixel. The copy takes both images to have the mask's size.
            mask.scanLine(y)[x] = kOpaque;
            if (!unkeyed.isNull())
                std::memcpy(pixels.scanLine(y) + 3 * x, unkeyed.constScanLine(y) + 3 * x, 3);
        });
    if (areas.footprintTurns != 0) {
        // The picture turned counter-clockwise on screen about its centre: a pixel lies in the
        // footprint when turning it back lands inside the picture's rectangle.
        const double angle = areas.footprintTurns * kFullTurn, c = std::cos(angle), s = std::sin(angle);
        const double cx = size.width() / 2.0, cy = size.height() / 2.0;
        for (int y = 0; y < size.height(); ++y) {
            uchar *m = mask.scanLine(y);
            for (int x = 0; x < size.width(); ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                // With y pointing down this is the inverse of a counter-clockwise turn. For a
                // quarter turn of a 400 × 200 picture, by equals dx, so only columns 100 to 299
                // stay within cy = 100.
                const double bx = dx * c - dy * s, by = dx * s + dy * c;
                if (std::abs(bx) > cx || std::abs(by) > cy)
                    m[x] = kTransparent;
            }
        }
    }
}

} // namespace imaging
