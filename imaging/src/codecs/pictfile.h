#pragma once
// Macintosh PICT files, written only: a PICT 2 picture of one DirectBitsRect opcode.
#include "imaging/src/pictures/picture.h"

namespace imaging {

// Whether a PICT file can hold a picture of this size: its rectangles hold signed 16-bit coordinates
// and a pixel map's lines at most 0x3FFE bytes, 4095 pixels of 32 bits.
bool pictHolds(int width, int height);

// Encodes the picture as a PICT 2 file with its empty 512-byte header: the extended version header,
// a clip region and a DirectBitsRect of 32 bits per pixel (three 8-bit components, no alpha), each line
// packed with PackBits a component at a time, its packed length in two bytes when the pixel map's line
// is longer than 250 bytes, and a line shorter than 8 bytes (one pixel) left unpacked as the pixel
// map holds it; grey as equal components; the resolution in the header and the pixel map. The picture's size must be
// one pictHolds.
QByteArray encodePict(const Picture &picture, bool grey);

} // namespace imaging
