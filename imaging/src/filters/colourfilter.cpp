#include "imaging/src/filters/colourfilter.h"

#include "imaging/include/hvz/tonecurve.h"
#include "imaging/src/core/bands.h"
#include "imaging/src/core/angles.h"
#include "imaging/src/core/failure.h"

#include <algorithm>
#include <cmath>

namespace imaging {

namespace {

constexpr double kSepiaSaturation = 0.35;
constexpr int kBlueFloor = 24;
constexpr int kBlueCeiling = 224;
constexpr double kGreenCurveShare = 0.5; // of the full S-curve

// floor(v + 0.5) as a byte; v is within 0..255.
uchar rounded(double v)
{
    return uchar(std::floor(v + 0.5));
}

std::array<uchar, 256> asTable(const hvzImage::ToneCurve &curve)
{
    std::array<uchar, 256> table;
    std::copy(curve.begin(), curve.end(), table.begin());
    return table;
}

// The smoothstep S-curve 3t^2 - 2t^3, blended with the straight line by share.
std::array<uchar, 256> sCurve(double share)
{
    std::array<uchar, 256> table;
    for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        const double s = t * t * (3 - 2 * t);
        table[size_t(i)] = rounded(255 * (t + share * (s - t)));
    }
    return table;
}

// One RGB channel of the HSL colour (h in turns, s, l in 0..1), as CSS defines the conversion.
double hslChannel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.0 / 2)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

template <class Pixel> void filterRows(QImage &image, Pixel pixel)
{
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int width = image.width();
    inBands(image.height(), int(stride), [=](int first, int last) {
        for (int y = first; y < last; ++y)
            pixel(bits + y * stride, width);
    });
}

inline int lumaOf(int red, int green, int blue)
{
    return (77 * red + 150 * green + 29 * blue + 128) >> 8;
}

// The pixels of rows whose pixels are Step bytes apart with red at R, green at G and blue at B, each
// kind of recipe in a loop of its own.
template <int Step, int R, int G, int B> void filterImage(QImage &image, const FilterRecipe &recipe)
{
    const ChannelTables &t = recipe.tables;
    const int m = recipe.saturation;
    if (recipe.input == FilterRecipe::Input::Luma && m == 256) {
        filterRows(image, [&t](uchar *p, int width) {
            for (int x = 0; x < width; ++x, p += Step) {
                const int y = lumaOf(p[R], p[G], p[B]);
                p[R] = t.red[size_t(y)];
                p[G] = t.green[size_t(y)];
                p[B] = t.blue[size_t(y)];
            }
        });
        return;
    }
    // y + (((c - y) m + 128) >> 8) = (c m + y (256 - m) + 128) >> 8, exactly: the 256 y added before
    // the shift comes out as y. So each channel is one table lookup and one add before the clamp.
    const bool luma = recipe.input == FilterRecipe::Input::Luma;
    filterRows(image, [&t, m, luma](uchar *p, int width) {
        int scaled[3][256]; // the channel's table output times m
        int base[256];      // y (256 - m) + 128
        for (int i = 0; i < 256; ++i) {
            scaled[0][i] = t.red[size_t(i)] * m;
            scaled[1][i] = t.green[size_t(i)] * m;
            scaled[2][i] = t.blue[size_t(i)] * m;
            base[i] = i * (256 - m) + 128;
        }
        const auto out = [](int v) { return uchar(std::clamp(v >> 8, 0, 255)); };
        for (int x = 0; x < width; ++x, p += Step) {
            int red, green, blue;
            if (luma) {
                red = green = blue = lumaOf(p[R], p[G], p[B]);
            } else {
                red = p[R], green = p[G], blue = p[B];
            }
            const int y = lumaOf(t.red[size_t(red)], t.green[size_t(green)], t.blue[size_t(blue)]);
            p[R] = out(scaled[0][red] + base[y]);
            p[G] = out(scaled[1][green] + base[y]);
            p[B] = out(scaled[2][blue] + base[y]);
        }
    });
}

} // namespace

FilterRecipe blackWhiteRecipe(float a, float b)
{
    FilterRecipe recipe;
    recipe.input = FilterRecipe::Input::Luma;
    recipe.tables.red = recipe.tables.green = recipe.tables.blue = asTable(hvzImage::MakeMasterCurve(a, b));
    return recipe;
}

FilterRecipe sepiaRecipe(int hue, float a, float b)
{
    FilterRecipe recipe;
    recipe.input = FilterRecipe::Input::Luma;
    const hvzImage::ToneCurve grey = hvzImage::MakeMasterCurve(a, b);
    const double h = ((hue % int(kDegreesPerTurn) + int(kDegreesPerTurn)) % int(kDegreesPerTurn)) / kDegreesPerTurn;
    for (size_t i = 0; i < 256; ++i) {
        const double l = grey[i] / 255.0;
        const double s = kSepiaSaturation;
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        recipe.tables.red[i] = rounded(255 * hslChannel(p, q, h + 1.0 / 3));
        recipe.tables.green[i] = rounded(255 * hslChannel(p, q, h));
        recipe.tables.blue[i] = rounded(255 * hslChannel(p, q, h - 1.0 / 3));
    }
    return recipe;
}

FilterRecipe crossProcessRecipe(float a, float b, float c)
{
    FilterRecipe recipe;
    recipe.input = FilterRecipe::Input::Channels;
    const hvzImage::ToneCurve master = hvzImage::MakeMasterCurve(a, b);
    const std::array<uchar, 256> red = sCurve(1), green = sCurve(kGreenCurveShare);
    for (size_t i = 0; i < 256; ++i) {
        const uchar blue = rounded(kBlueFloor + i * double(kBlueCeiling - kBlueFloor) / 255);
        recipe.tables.red[i] = master[red[i]];
        recipe.tables.green[i] = master[green[i]];
        recipe.tables.blue[i] = master[blue];
    }
    recipe.saturation = int(std::lround(256 * (1 + double(c))));
    return recipe;
}

void applyFilter(QImage &image, const FilterRecipe &recipe)
{
    switch (image.format()) {
    case QImage::Format_RGB888:
        filterImage<3, 0, 1, 2>(image, recipe);
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        // 0xAARRGGBB words: blue, green, red, alpha in memory on a little-endian machine.
        filterImage<4, 2, 1, 0>(image, recipe);
        break;
    default:
        fail(E_INVALIDARG, QStringLiteral("Filters apply to RGB pixels only."));
    }
}

} // namespace imaging
