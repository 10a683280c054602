#pragma once
// Edits of a chroma-key profile's shells by colours: each colour acts in its direction from the key
// colour, on the shell vertices within 40 degrees of it with a cosine falloff (all of the change at
// the colour's own direction, none at 40 degrees). After every edit the shells keep their invariants,
// the shell the edit is about winning where they clash, and the profile is as its own text reads back.
#include "imaging/src/chromakey/keyprofile.h"

#include <vector>

namespace imaging {

enum class Shell { Inner, Middle, Outer };

// The radius of the shell in the colour's direction is made at least (atLeast) or at most factor × the
// colour's distance from the key colour. Colours at the key colour have no direction and do nothing.
void boundShell(KeyProfile &profile, Shell shell, const std::vector<COLORREF> &colours, double factor, bool atLeast);

// The shells are multiplied by 2^exponent around the colours' directions (each vertex by the largest
// falloff weight any colour gives it; for one colour, so that its own direction takes exactly
// 2^exponent); the shell of the largest exponent wins where they clash.
struct ShellExponents {
    double inner = 0, middle = 0, outer = 0;
};
void scaleShells(KeyProfile &profile, const std::vector<COLORREF> &colours, const ShellExponents &exponents);

// Shells made from the spread of colours around the profile's key colour: the inner radius in each
// direction the 98th percentile of their distances within 40 degrees of it (of all of them where none
// lie there), times 1 + background; the middle one (1.8 − foreground) times the inner, the outer 1.6
// times the middle.
KeyShells shellsFromSpread(const KeyProfile &profile, const std::vector<COLORREF> &colours, double background,
                           double foreground);

// The key colour and shells AutoCompute finds among a picture's colours (keysample.h's dominantKey,
// then shellsFromSpread of its cluster); false, the profile unchanged, when there is no key colour.
bool autoKey(KeyProfile &profile, std::vector<COLORREF> colours, double background, double foreground);

// The profile as its canonical text reads back; answers that text (of the profile as it was given).
QByteArray canonicalise(KeyProfile &profile);

} // namespace imaging
