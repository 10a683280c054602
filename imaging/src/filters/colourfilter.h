#pragma once
// The maths of the colour filters (imaging/include/hvz/filters.h) as 8-bit tables, and their
// application to pixels. A recipe is made once per filter state and applied to every pixel.
#include "imaging/src/filters/colourtable.h"

#include <QImage>

namespace imaging {

struct FilterRecipe {
    // Luma: each pixel's luma (77R + 150G + 29B + 128) >> 8 goes through the three tables. Channels:
    // each channel through its own table.
    enum class Input { Luma, Channels } input = Input::Channels;
    ChannelTables tables;
    // Then every channel's distance from the luma scaled by saturation / 256 (256: unchanged):
    // Y + (((c - Y) * saturation + 128) >> 8), clamped.
    int saturation = 256;
};

// The recipes of the three filters; the values as the filters check them (a > 0 or 0, b in -1..1,
// c in -1..4).
FilterRecipe blackWhiteRecipe(float a, float b);
FilterRecipe sepiaRecipe(int hue, float a, float b);
FilterRecipe crossProcessRecipe(float a, float b, float c);

// Applies the recipe to every pixel of an RGB888, RGB32 or ARGB32 image (alpha kept), in bands on
// several threads. Other formats fail with E_INVALIDARG (failure.h).
void applyFilter(QImage &image, const FilterRecipe &recipe);

} // namespace imaging
