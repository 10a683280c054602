#pragma once
// PCX files, read and written by our own code. PCX has no signature beyond its first byte, so a
// plausible header decides. The reader checks the header against the picture limits before it takes
// pixel memory and decodes the run-length data a scan line at a time: a run that would pass the end
// of its line, or data that ends before the last line, refuses the file.
#include "imaging/src/codecs/bytesink.h"
#include "imaging/src/pictures/picture.h"
#include "imaging/src/codecs/pictureprobe.h"

namespace imaging {

// Bytes of the colour table that follows the pixels of a 256-colour file: a marker and 256 RGB entries.
constexpr int kPcxTrailingPaletteBytes = 1 + 256 * 3;

// Whether the bytes open with a plausible PCX header: the maker byte, a known version, run-length
// encoding, a layout this reader reads (1 bit in 1 or 4 planes, 4 bits in 1 plane, 8 bits in 1 or 3
// planes), a window of at least 1 x 1 and lines long enough for it.
bool looksLikePcx(const QByteArray &bytes);

// Decodes a PCX file: 1-bit files are black and white; 16-colour files (1 bit in 4 planes or 4 bits in
// 1 plane) take the header's colours; 8-bit files of one plane the 256-colour table at the end of the
// file, or grey levels when there is none; 8-bit files of three planes are RGB. Resolution from the
// header's dots per inch (0 gives 96). False, with out untouched, when the header is not one of these,
// the size is above the limits, or the data is damaged or cut short.
bool decodePcx(const QByteArray &bytes, ColourMode mode, Picture &out);

// Probes a PCX header (head) and, for a 256-colour file, the table at its end (tail: the file's last
// kPcxTrailingPaletteBytes or fewer): size, and 8 bits when the picture is grey.
bool probePcx(const QByteArray &head, const QByteArray &tail, PictureProbe &out);

// Encodes the picture as PCX version 5 with run-length lines: 24 bits as three 8-bit planes, grey as
// one 8-bit plane with a grey 256-colour table at the end; the resolution in whole dpi. The bytes go
// to sink a piece at a time.
void encodePcx(const Picture &picture, bool grey, const ByteSink &sink);

} // namespace imaging
