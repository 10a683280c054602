#pragma once
// Pixel operations that map every pixel of an RGB888 image on its own. They write into a new buffer
// when the image shares its memory with a copy (so a first change after CopyFrom reads the shared
// pixels once, with no separate copy pass) and in place otherwise.
#include <QImage>

namespace imaging {

// 255 - c in every channel.
void invertPixels(QImage &rgb);
// Every pixel becomes its luma (77R + 150G + 29B + 128) >> 8 in all three channels.
void greyPixels(QImage &rgb);

} // namespace imaging
