#pragma once
// TIFF files through libtiff, in both directions. Each open has its own error and warning handlers,
// so the texts of one import worker never reach another and nothing is printed. The reader checks
// a page's declared size, strip or tile counts and byte counts against the file and the picture
// limits before it takes pixel memory, and refuses a page it cannot read whole. The writer sets
// every tag itself (no time or software tags), so equal pictures give equal files.
#include "imaging/src/pictures/picture.h"
#include "imaging/src/codecs/pictureprobe.h"
#include "imaging/src/codecs/tiffprobe.h"

#include <QSize>
#include <QIODevice>
#include <QString>

namespace imaging {

// Whether the bytes open with a TIFF or BigTIFF header, either byte order.
bool isTiff(const QByteArray &bytes);

// Which page decodeTiff reads, and what it found.
struct TiffPage {
    QSize size;     // in: the first page of exactly this size; empty: the first page
    int index = -1; // out: the index of the page read (0 the first)
    QString error;  // out: why nothing was read (libtiff's text or ours); empty when read
};

// Decodes one page into out: pixels, grey flag, resolution and colour profile.
//  - Strips or tiles, contiguous or separate planes, 1/2/4/8/16 bits of unsigned samples,
//    min-is-white, min-is-black, palette and RGB, compressed with none, LZW, Deflate, PackBits or
//    JPEG (YCbCr JPEG decoded to RGB), classic or BigTIFF. Raw YCbCr and other photometrics libtiff
//    converts go through its RGBA-image interface, whose premultiplied colours are divided out.
//  - CMYK pages (8 or 16 bits) become sRGB through their embedded profile, after which the picture
//    keeps lcms2's sRGB profile, or by the formula without one; 8-bit CIELab and ICCLab pages and
//    16-bit CIELab pages (a* and b* rounded to whole steps) through lcms2's Lab profile
//    (srgbconversion.h); ITU Lab and 16-bit ICCLab pages are refused. Other pages keep their
//    embedded profile (tag 34675) when the picture may (embeddedprofile.h) and are never converted.
//  - mode Grey makes luma, Colour RGB; AsStored keeps grey and bilevel pages grey and expands
//    palettes. 16-bit samples become (v * 255 + 32767) / 65535; palette entries their high byte.
//  - An alpha extra sample becomes the mask (255 - alpha) with transparency kind 3; associated
//    (premultiplied) colours are first divided by it as min(255, 255 c / a).
//  - The resolution: XResolution (YResolution, else the same) with ResolutionUnit 2 or none as
//    dots per inch, 3 per centimetre (x 2.54), 1 (no unit) or no XResolution as 96 dpi.
// Pages are searched for a size up to a bounded count, and a directory chain that loops ends the
// search. False, with out untouched and page->error set, when the bytes are not TIFF, damaged,
// truncated (a strip or tile, or the data of a tag of the page read, such as its colour profile, lies
// past the end), above the limits, or hold no such page.
bool decodeTiff(const QByteArray &bytes, ColourMode mode, Picture &out, TiffPage *page = nullptr);

// Encodes the picture as TIFF: grey (8-bit luma of colour pixels) or RGB, 8 bits, an unassociated
// alpha extra sample of 255 - mask when the picture has a mask, LZW with horizontal differencing,
// a fixed number of rows per strip, X/YResolution in dots per inch and the picture's colour profile
// when it fits the file (embeddedprofile.h). Throws std::bad_alloc when memory runs out, ComFailure when libtiff fails.
QByteArray encodeTiff(const Picture &picture, bool grey);

// Probes a TIFF file on device, whose first bytes head holds, through libtiff's directory readers,
// taking at most budget bytes of it in all (bytesRead tells how many, head included): the size of
// every page the directory chain reaches within the budget (a chain that breaks, loops or runs past
// the budget ends the list), grey or colour from the first page's photometric, its
// ImageDescription, Orientation and X/YResolution tags and the UserComment of its Exif directory.
// False when the header or the first directory cannot be read or the first page is empty or above
// the picture limits.
// Plain files (tiffprobe.h) are read without libtiff, with the same answers.
bool probeTiff(QIODevice &device, const QByteArray &head, int64_t budget, PictureProbe &out, int64_t &bytesRead);

// probeTiff through libtiff alone, going on from what reads says was read already (its window is
// reused, its count added to): what probeTiff answers for files that are not plain.
bool probeTiffWithLibtiff(QIODevice &device, const QByteArray &head, int64_t budget, PictureProbe &out,
                          TiffProbeReads &reads);

} // namespace imaging
