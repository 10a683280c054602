#pragma once
// TGA files, read by our own decoder: Qt's plugin reads neither run-length, grey nor colour-mapped
// files. TGA has no signature, so a plausible header decides. The header is checked against the
// picture limits before any pixel memory is taken, and the file must hold every pixel it declares.
#include "imaging/src/codecs/bytesink.h"
#include "imaging/src/pictures/picture.h"
#include "imaging/src/codecs/pictureprobe.h"

namespace imaging {

// Whether the bytes open with a plausible TGA header: a colour map type of 0 or 1, an image type
// this reader reads, a known depth and a size of at least 1 x 1.
bool looksLikeTga(const QByteArray &bytes);

// Decodes a TGA file, plain or run-length: colour-mapped (8-bit indices into a map of 15/16, 24 or
// 32-bit entries from its first index on), true colour of 15/16, 24 or 32 bits, or grey of 8 bits;
// rows from the bottom or the top, right to left when the descriptor says so. As PIL reads them,
// 15/16-bit colours widen each 5-bit channel as v * 255 / 31, rounded down; 32-bit map entries, and
// 32-bit pixels when the descriptor counts attribute bits, carry alpha, which gives the picture a mask
// (255 - alpha, transparency kind 3) unless every pixel is opaque; indices past the map are black. False, with out
// untouched, when the header is not one of these, the size is above the limits, the bytes end before the pixels do, or
// a run-length packet runs past the end of its row.
bool decodeTga(const QByteArray &bytes, ColourMode mode, Picture &out);

// Encodes the picture as an uncompressed top-down TGA file: 24-bit BGR, or 32-bit BGRA with 8
// attribute bits and alpha = 255 - mask when it has a mask; grey as 8-bit indices into a grey map of
// 256 24-bit entries, without the mask. The bytes go to sink a piece at a time.
void encodeTga(const Picture &picture, bool grey, const ByteSink &sink);
// The number of bytes encodeTga gives for the picture.
int64_t tgaFileBytes(const Picture &picture, bool grey);

// Probes a TGA header (head): size, and 8 bits for grey files and colour-mapped files whose map is
// grey. False when the header is not one decodeTga reads, the map lies beyond head or the size
// exceeds the picture limits.
bool probeTga(const QByteArray &head, PictureProbe &out);

} // namespace imaging
