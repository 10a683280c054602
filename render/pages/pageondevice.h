#pragma once
// Whole pages on devices: one page on one sheet of a printer's paper, placed by the print
// settings' alignment and drawn as its final picture (page mode 2); a page drawn as a small sheet of
// paper into a rectangle of a view or preview (mode 0); and a page's content key, which the print
// outputs use to find pages that would print the same picture. The caller's thread; nothing is
// kept between calls.
#include "imaging/include/hvz/records.h"
#include "render/pages/page.h"

class RenderDevice;
class ThePrinterDevice;

// Print alignments: where the page sits on the paper. Any other value centres it.
enum PrintAlignment : int {
    kAlignTopLeft = 2,
    kAlignBottomLeft = 3,
    kAlignTopRight = 4,
    kAlignBottomRight = 5,
    kAlignLeft = 6,
    kAlignRight = 7,
    kAlignTop = 8,
    kAlignBottom = 9,
    kAlignCentre = 1,
};

// The centre of a page of w x h on paper of pw x ph (one unit, y down the paper) by the alignment:
// the offsets are taken in single precision, the sums in double precision, and the centre rounded to
// single precision. A page larger than the paper gets negative offsets.
struct PaperCentre {
    float x = 0;
    float y = 0;
};
PaperCentre PlaceOnPaper(int alignment, double pw, double ph, double w, double h);

// Flags of the page draws on paper: final quality, and the drawing mirrored.
constexpr INT32 kPrintFinal = 0x1;
constexpr INT32 kPrintMirrored = 0x21;

// The picture frame (any unit) placed on the paper (inches) by the device's alignment, the paper
// stretched over the device rectangle on each axis, and the page drawn so that the picture frame
// lands exactly there. A paper size or picture frame with a rotation throws
// hvzImage::IllegalMappingParameter before anything is drawn; the page's errors pass on.
void RenderPrintPageScaled(ThePrinterDevice &device, const RECT &rect, CPage &page, const hvzImage::THvzSize &paper,
                           const hvzImage::THvzFrame &picture, bool mirror);
// The page at its own size, placed on the paper (inches) by the device's alignment.
void RenderPrintPageRotated(ThePrinterDevice &device, const RECT &rect, CPage &page, const hvzImage::THvzSize &paper,
                            bool mirror);

// The dialog-unit limits of the folded corner and of the inset, in pixels, taken once.
int PageCornerLimit();
int PageInsetLimit();

// Draws the page (or the view of it given by size; {1.0, 1.0} unturned is the whole page) as a sheet
// inset from the rectangle: on white unless a subject number is given, with a grey outline and, when
// asked and the rectangle is large enough, a folded top-right corner. A page without width or height
// draws nothing and leaves `fitted` alone; otherwise `fitted` (when given) receives the largest
// rectangle of the view's proportions inside the inset rectangle.
void DrawPageImageAt(RenderDevice &device, const RECT &rect, CPage &page, const hvzImage::THvzSize &size, BYTE corner,
                     INT32 subject, RECT *fitted);

// The MD5 digest of what the page's display design draws where the view shows it (the frame
// {any unit, 0, 0, 1, 1, 0} is the whole design); 16 zero bytes for a page without design.
PageDigest GetPageContentKey(CPage &page, const hvzImage::THvzFrame &view);
