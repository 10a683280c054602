#pragma once
// Keying a picture with a chroma-key profile. Colours are taken to p = (wY·Y, U, V) with the BT.601
// luma Y, U = B − Y and V = R − Y; for v = p − K (K the key colour's p) and ρ = |v| against the shells'
// radii in v's direction, α is 0 inside the inner shell, rises by smoothstep to 1 at the middle shell,
// and the spill amount σ is 1 up to the middle shell and falls linearly to 0 at the outer one.
// Transition pixels are un-mixed from the key colour and σ times their chroma along the key's chroma
// is removed (and, for a solid replacement, as much of the solid colour's chroma added; for a defocus
// one, the pixels blended towards the blurred foreground around them, keyrefine.h).
#include "imaging/src/chromakey/keyprofile.h"

#include <QImage>


namespace imaging {

struct KeyValues {
    float alpha; // 0 transparent, 1 opaque
    float spill; // 0 none, 1 full
};

class ChromaKey {
public:
    explicit ChromaKey(const KeyProfile &profile);

    // The exact values of one colour.
    KeyValues exact(const uchar *rgb) const;
    // The pixel's colour un-mixed and spill-corrected in place.
    void correct(uchar *rgb, const KeyValues &values) const;

    // Keys the RGB888 pixels in place and answers the Format_Grayscale8 mask (255 − round(255α)), by
    // the profile's algorithm (the refined edge then smooths α at the edges, keyrefine.h), rows in
    // parallel. The look-up algorithm evaluates only the lattice nodes around the picture's colours.
    QImage apply(QImage &pixels) const;

private:
    class Lattice;
    KeyValues exactAt(double r, double g, double b) const;

    KeyProfile m_profile;
    double m_lumaWeight;
    Direction m_keyPoint;
    uchar m_keyRgb[3];
    double m_keyChroma[2]; // the key's (U, V) as a unit vector, or 0 for a grey key
    double m_solidChroma[2];
};

// The mask value of α.
uchar maskOf(float alpha);

} // namespace imaging
