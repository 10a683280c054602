#pragma once
// JPEG files through libjpeg-turbo's libjpeg API, with the integer DCT everywhere so that pixels and
// written bytes are the same whatever vector extensions the CPU has. The reader checks the header
// against the picture limits before it decodes, caps libjpeg's own memory and the number of
// progressive scans, and refuses a file whose entropy-coded data is cut short or damaged instead of
// giving a picture with a grey bottom. A read decodes the file at 1/8 of its size through the DCT and
// leaves the full pixels for when they are needed; reductions decode at 1/2, 1/4 or 1/8, so large
// photographs are loaded, reduced and turned into thumbnails without decoding them whole.
#include "imaging/src/picture.h"

#include <QSize>

namespace imaging {

// Whether the bytes open with a JPEG start-of-image marker.
bool isJpeg(const QByteArray &bytes);

// Reads a grey, YCbCr, RGB, CMYK or YCCK JPEG file (baseline or progressive, any subsampling) for a
// picture whose full pixels are decoded only when first needed: checks the header against the picture
// limits of the full size, then decodes the whole file at 1/8 of its size, which finds entropy-coded
// data that is cut short or damaged. Fills out's grey flag (mode as ColourMode says; grey files are
// grey when AsStored), resolution from the JFIF density (per inch or per cm; none or unit 0 gives
// 96 dpi), else from the Exif X/YResolution, the ICC profile of its APP2 markers when the picture may
// keep it (embeddedprofile.h), and out.jpeg (the bytes, the mode, the full size and the 1/8 pixels);
// out.pixels stays null. Grey and RGB pixels are never converted. CMYK and YCCK pixels (inverted when
// Adobe's APP14 marker is present) become sRGB (srgbconversion.h): through the embedded profile,
// after which the picture keeps lcms2's sRGB profile, else by the formula, with no profile. False,
// with out untouched, when the bytes are not a complete, undamaged JPEG within the limits.
bool readJpeg(const QByteArray &bytes, ColourMode mode, Picture &out);

// Decodes the file as readJpeg reads it, but whole at once: out.pixels holds the full pixels and
// out.jpeg stays null. For bytes whose pixels are needed at once, such as a stored picture's.
bool decodeJpeg(const QByteArray &bytes, ColourMode mode, Picture &out);

// The full pixels of a file readJpeg read, as djpeg decodes them (in the origin's mode). Throws
// std::bad_alloc when memory runs out, the only way a file that was read can fail.
QImage decodeJpegPixels(const JpegOrigin &origin);

// The pixels of a file readJpeg read at the strongest DCT reduction (1/8, 1/4, 1/2, else whole) whose
// size still covers target on both sides, as djpeg -scale decodes them; the kept 1/8 pixels when that
// covers it. Throws std::bad_alloc as decodeJpegPixels does.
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

} // namespace imaging
