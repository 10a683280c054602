#pragma once
// BMP files and packed DIBs, read by our own decoder rather than Qt's plugin, which refuses top-down files (negative
// height), widens 5- and 6-bit channels by a shift (white 565 comes out 248) and fills the rows of a
// file cut short. The header is checked against the picture limits before any pixel memory is taken,
// and the file must hold every row or run its header describes.
#include "imaging/src/pictures/picture.h"
#include "imaging/src/codecs/pictureprobe.h"
#include "platform/com/globalmemory.h"

namespace imaging {

// Decodes a BMP file (the OS/2 core header or a Windows header of 40 to 124 bytes): 1, 4 and 8 bits
// through the palette, RLE8 and RLE4, 16 bits (5-5-5 unless bit fields say otherwise), 24 bits, and
// 32 bits (BGR and a byte left over unless bit fields say otherwise), bottom-up or top-down. A
// channel of n bits widens to 8 as v * 255 / (2^n - 1), rounded down; an alpha mask among the bit
// fields gives the picture a mask (255 - alpha, transparency kind 3) unless every pixel is
// opaque. Pixels an RLE file leaves out take palette entry 0. Resolution from the header's dots per
// metre. False, with out untouched, when the header is not one of these, the size is above the
// limits, or the bytes end before the pixels do.
bool decodeBmp(const QByteArray &bytes, ColourMode mode, Picture &out);

// Decodes a packed DIB as decodeBmp decodes a file, without the file header: a header of 40 to 124
// bytes, BI_RGB or BI_BITFIELDS, the rows right after the bit fields and the colour table the header
// declares (for 1, 4 and 8 bits no more entries than the bits can index). Greys stay grey pictures.
// False, with out untouched, for any other header, a size above the limits, or bytes that end
// before the rows do; nothing is read beyond size.
bool decodePackedDib(const uchar *bytes, size_t size, Picture &out);

// Probes a BMP file's headers (head, the file's first bytes): size, and 8 bits when its pixels are
// indices into a grey palette. False when decodeBmp would refuse the headers or the size.
bool probeBmp(const QByteArray &head, PictureProbe &out);

// Encodes the picture as a BMP file through Qt's writer: 24-bit BGR, or grey as 8-bit indices into a
// grey palette of 256 entries; the resolution as pels per metre.
QByteArray encodeBmp(const Picture &picture, bool grey);

// A new global block holding the picture as a packed DIB: a 40-byte header, 24 bits, bottom-up, rows
// padded to 4 bytes, the resolution in dots per metre. Throws std::bad_alloc when no block can be had.
HGLOBAL packedDibOf(const Picture &picture);

} // namespace imaging
