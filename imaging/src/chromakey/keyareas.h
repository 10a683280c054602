#pragma once
// The protect and garbage areas of a chroma key: texts of five-integer groups " shape left top right
// bottom" (shape 1 ellipse, 0 rectangle; coordinates in thousandths of the picture's width and
// height), and what they force on a keyed picture.
#include <QImage>
#include <QString>

#include <vector>

namespace imaging {

// Job files carry these lists: a text holding more areas is read up to this many.
constexpr size_t kMaxKeyAreas = 256;
constexpr int kKeyAreaScale = 1000;

struct KeyArea {
    bool ellipse = false;
    int left = 0, top = 0, right = 0, bottom = 0; // 0 to 1000, left ≤ right and top ≤ bottom
};

// The areas of a text, read group by group as blanks, tabs and line ends separate the numbers (a
// number without leading digits is 0): reading stops at a group whose shape is neither 0 nor 1 or
// that the text ends before its fifth number, except that a group ending right after its fourth
// number takes 0 as the fifth. Coordinates are clamped to 0 to 1000 and put in order.
std::vector<KeyArea> readKeyAreas(const QString &text);

struct KeyAreas {
    std::vector<KeyArea> protect; // opaque, with their colours as photographed
    std::vector<KeyArea> garbage; // transparent
    double footprintTurns = 0;    // not 0: the pixels outside the picture turned by this much are garbage
};

// Forces the areas on the mask (Format_Grayscale8, 255 transparent) of a keyed picture: garbage first,
// then protect, where the unkeyed pixels (RGB888, or null to keep the keyed ones) come back, then
// the corners outside the turned footprint, which lie outside the picture whatever the areas say.
void applyKeyAreas(const KeyAreas &areas, QImage &mask, QImage &pixels, const QImage &unkeyed);

} // namespace imaging
