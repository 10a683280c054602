#pragma once
// PNG files through libpng. The reader checks the header against the picture limits before it takes
// pixel memory and refuses damaged data (bad CRC in a critical chunk, truncation anywhere up to IEND)
// instead of giving a half picture. The writer controls every byte: no time or text chunks, fixed
// filter and zlib settings, so equal pictures give equal files.
#include "imaging/src/pictures/picture.h"
#include "imaging/src/codecs/pictureprobe.h"

namespace imaging {

// Whether the bytes open with the PNG signature.
bool isPng(const QByteArray &bytes);

// Decodes a PNG file into out (pixels, grey flag, resolution from pHYs, colour profile from iCCP when
// the picture may keep it, embeddedprofile.h; pixels are never converted):
//  - mode Grey makes luma, Colour RGB; AsStored keeps grey and bilevel files grey and expands palettes;
//  - 16-bit samples become 8 bits as (v * 255 + 32767) / 65535;
//  - an alpha channel (or a palette with partial transparency) becomes the mask, 255 - alpha, and
//    transparency kind 3; a tRNS key colour (or one fully transparent palette entry) marks the
//    mask where pixels equal it and records kind 2 with its colour.
// False, with out untouched, when the bytes are not a complete, undamaged PNG within the limits.
bool decodePng(const QByteArray &bytes, ColourMode mode, Picture &out);

// Encodes the picture as PNG: grey (8-bit luma of colour pixels) or RGB, with alpha = 255 - mask
// when the picture has a mask, pHYs from its resolution, iCCP with its colour profile when that fits
// the file (embeddedprofile.h), at zlib level 0 to 9. Throws
// std::bad_alloc when memory runs out.
QByteArray encodePng(const Picture &picture, bool grey, int zlibLevel);

// Probes the first bytes of a PNG file (head) through libpng up to its first image data: size, grey
// (grey or grey and alpha) or colour (RGB, palette) and the tags of an eXIf chunk before the data
// (one above kMaxExifBlockBytes is left out). False when those chunks are damaged, lie beyond head
// or the size exceeds the picture limits.
bool probePng(const QByteArray &head, PictureProbe &out);

} // namespace imaging
