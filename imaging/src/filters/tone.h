#pragma once
// Pixel operations that map every pixel of an RGB888 image on its own. They write into a new buffer
// when the image shares its memory with a copy (so a first change after CopyFrom reads the shared
// pixels once, with no separate copy pass) and in place otherwise.
#include <QImage>

namespace imaging {

struct ChannelTables;

// 255 - c in every channel.
void invertPixels(QImage &rgb);
// Every pixel becomes its luma (77R + 150G + 29B + 128) >> 8 in all three channels.
void greyPixels(QImage &rgb);
// Every channel through its own table.
void mapChannels(QImage &rgb, const ChannelTables &tables);
// Every channel's distance from the pixel's luma Y scaled by multiplier / 256:
// Y + (((c - Y) * multiplier + 128) >> 8), clamped.
void saturatePixels(QImage &rgb, int multiplier);

} // namespace imaging
