#pragma once
// Drawing into bitmaps: a design, page picture or holder drawn into a new bitmap whose colours are
// sRGB whatever its pictures' profiles (image export, the preview bitmaps of print-job files), and
// the part of a picture that a placement shows.
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/image.h"
#include "platform/com/unknown.h"
#include "render/composition/imageholderitem.h"

class CTheDocument;
class IcmSourceSpace;
class RenderDevice;

// A new 24-bit bitmap of the item's proportions fitted into maxWidth x maxHeight (the whole of it
// without an item), white where the item draws nothing (all white for an item without area), drawn through the sRGB
// device from the document's image spaces (sRGB without a document). Null only when no bitmap object can be made; a
// failing draw raises its error after the bitmap's context is given back.
ComPtr<IBitmap> RenderPageToDevice(CTheDocument *document, IImage *item, int maxWidth, int maxHeight);
// The same drawing into a bitmap of exactly width x height pixels: the item's proportions fitted and
// centred, white around them.
ComPtr<IBitmap> RenderItemToBitmap(CTheDocument *document, IImage *item, int width, int height);

// The rectangle of the item size's proportions fitted into `rect`, centred; a turned size is fitted
// by the frame that bounds it, since the frame helpers map no turned frame.
RECT FitItemInto(const PageSize &size, const RECT &rect);
// Draws the item on the device with its whole size (turned as the size says) mapped onto `placed`,
// within the device area `area`; the draw's result.
HRESULT DrawItemOnto(RenderDevice &device, IcmSourceSpace &space, IImage *item, const PageSize &size, const RECT &area,
                     const RECT &placed);

// The part of the picture the placement shows, cut with IBitmapTransform::Crop (`fill` passed on):
// the picture itself for the neutral placement; null for an empty picture, an empty zoom rectangle,
// an empty crop or a picture that cannot be cropped. The crop may reach beyond the picture.
ComPtr<IBitmap> CropBitmapByPlacement(IBitmap *picture, const PicturePlacement &placement, LONG fill);
