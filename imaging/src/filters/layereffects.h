#pragma once
// The pixel work of layer effects (imaging/include/hvz/effects.h): an item's rendition at device
// resolution gains the effects made from its alpha, below and over it, on a canvas grown by the
// margin they reach. Morphology by a disk goes through the exact distance transform, so its cost does
// not grow with the radius and which takes the item's edge where its alpha reaches half (fainter
// pixels, such as a hairline's, do not grow); large blurs run on a reduced plane, which a Gaussian of
// that σ cannot tell apart. OpenCV does the work.
#include <QImage>

#include <vector>

namespace imaging {

// One effect in device pixels of the rendition, its colours as the device shows them.
struct EffectPass {
    enum Kind { DropShadow, OuterGlow, InnerGlow, Outline, Bevel };
    Kind kind = DropShadow;
    double opacity = 1;
    QRgb colour = 0; // the bevel's highlight
    QRgb shadow = 0; // the bevel's shadow
    double dx = 0;   // the drop shadow's offset
    double dy = 0;
    // The disk the alpha is dilated by (drop shadow and outer glow spread, outline size) or eroded by
    // (inner glow choke).
    double grow = 0;
    double sigma = 0;  // the blur's
    double lightX = 0; // the bevel's unit vector towards the light
    double lightY = 0;
};

// Whether the passes go below the item (drop shadow, outer glow) or over it.
bool drawnBelow(const EffectPass &pass);
// The pixels the passes reach beyond the rendition on each side, at most kLargestEffectMargin: what
// reaches further is cut there, so that the memory an effect takes stays bounded.
constexpr int kLargestEffectMargin = 1024;
int effectsMargin(const std::vector<EffectPass> &passes);
// The rendition (any format; ARGB32 premultiplied out) on a canvas grown by margin on each side, with
// the passes drawn in their order: those below it under it, the others over it. Fails with
// std::bad_alloc when the memory for it is not there.
QImage withEffects(const QImage &rendition, const std::vector<EffectPass> &passes, int margin);

} // namespace imaging
