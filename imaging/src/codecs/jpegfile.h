#pragma once
// JPEG files through libjpeg-turbo's libjpeg API, with the integer DCT everywhere so that pixels and
// written bytes are the same whatever vector extensions the CPU has. A read checks the header against
// the picture limits and walks the markers to the end of the image (a file cut short is refused at
// once) without decoding; the pixels are decoded once, at the scale their first need asks (whole, or
// 1/2, 1/4 or 1/8 through the DCT for reductions), and that decode refuses data that is damaged
// instead of giving a picture with a grey bottom or garbled rows. libjpeg's own memory and the number
// of progressive scans are capped.
#include "imaging/src/pictures/picture.h"
#include "imaging/src/codecs/pictureprobe.h"

#include <QSize>

namespace imaging {

// Whether the bytes open with a JPEG start-of-image marker.
bool isJpeg(const QByteArray &bytes);

// Reads a grey, YCbCr, RGB, CMYK or YCCK JPEG file (baseline or progressive, any subsampling) for a
// picture whose pixels are decoded only when needed: checks the header against the picture limits of
// the full size, and the markers: every segment within the bytes, every scan's data ended by a marker,
// the end of the image reached, and a progressive file's scans following on from each other (libjpeg's
// check, which shows a missing scan). Fills out's grey flag (mode as ColourMode says; grey files are
// grey when AsStored), resolution from the JFIF density (per inch or per cm; none or unit 0 gives
// 96 dpi), else from the Exif X/YResolution, the ICC profile of its APP2 markers when the picture may
// keep it (embeddedprofile.h), and out.jpeg; out.pixels stays null. Grey and RGB pixels are never
// converted. CMYK and YCCK pixels (inverted when Adobe's APP14 marker is present) become sRGB
// (srgbconversion.h): through the embedded profile, after which the picture keeps lcms2's sRGB
// profile, else by the formula, with no profile. ICC markers that do not fit together leave the
// profile out, and refuse a CMYK file. False, with out untouched, when the bytes are not a whole JPEG
// within the limits, or a CMYK one whose ICC markers are damaged.
bool readJpeg(const QByteArray &bytes, ColourMode mode, Picture &out);

// The full pixels of a file readJpeg read, as djpeg decodes them (in the origin's mode). Fails with
// ComFailure HR_ERROR_INVALID_DATA, "The picture's JPEG file is damaged (libjpeg's message).", when
// the decode finds the data damaged (corrupt or missing entropy-coded data, a bad Huffman or
// arithmetic code), then and on every later need; throws std::bad_alloc when memory runs out.
QImage decodeJpegPixels(const JpegOrigin &origin);

// The pixels of a file readJpeg read at the strongest DCT reduction (1/8, 1/4, 1/2, else whole) whose
// size still covers target on both sides, as djpeg -scale decodes them. The origin keeps the last such
// decode for its copies, so a second need of the same scale decodes nothing. Fails as decodeJpegPixels.
QImage jpegPixelsCovering(const JpegOrigin &origin, const QSize &target);

// The libjpeg quality of a writer's quality argument: -1 and below mean level 2, 0 to 10 a level L
// with quality 98 - 4L, 11 to 100 the quality itself. Above 100 fails with ComFailure E_INVALIDARG.
int jpegQuality(long quality);

// Encodes the picture as a JPEG file: grey (luma) or YCbCr, chroma 4:4:4 at quality 90 and above,
// else 4:2:0, optimised Huffman tables, baseline or progressive, the JFIF density of its resolution
// in whole dpi (1 to 65535) and its colour profile when it fits the file (embeddedprofile.h); no Exif
// or comments. Equal pictures give equal
// bytes. Throws std::bad_alloc when memory runs out.
QByteArray encodeJpeg(const Picture &picture, bool grey, int quality, bool progressive);

// Probes the first bytes of a JPEG file (head), reading its header up to the first scan without
// decoding: size, grey or colour, the format code (Adobe or CMYK, else with Exif, else plain; baseline
// or progressive) and the tags of the first APP1 Exif block. False when the header is damaged, lies
// beyond head, has a colour space readJpeg refuses or exceeds the picture limits.
bool probeJpeg(const QByteArray &head, PictureProbe &out);

} // namespace imaging
