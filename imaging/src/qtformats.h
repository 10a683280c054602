#pragma once
// Picture files read through Qt's image plugins (BMP, GIF, ICO, WebP, TGA). The header's size must
// be known and within the picture limits before the plugin decodes anything, and BMP, GIF and ICO
// files must hold all the data their headers describe (their plugins make up the rows of a file cut
// short, or allocate what a header declares).
#include "imaging/src/picture.h"

namespace imaging {

// Decodes bytes of the named Qt format into out: pixels, grey flag and resolution as
// pictureFromImage makes them; an alpha channel becomes the mask (255 - alpha) with transparency kind
// 3, and a palette with one fully transparent entry (GIF's transparent index) marks the mask where
// pixels are that entry, with kind 2 and its colour. False, with out untouched, when the plugin
// cannot read the bytes, the size is unknown or above the limits, or a BMP or GIF is cut short.
bool decodeWithQt(const QByteArray &bytes, const char *format, ColourMode mode, Picture &out);

// Whether the bytes open with a plausible TGA header, the one format without a signature.
bool looksLikeTga(const QByteArray &bytes);

} // namespace imaging
