#pragma once
// The import adjustments applied to a picture: quarter turns, mirrors, the look-up table and
// sharpening of an ImageAdjustments record, in the order the image component is asked for them.
// Both job stores apply them to the pictures they make for an image that carries adjustments.
#include "imaging/include/hvz/bitmap.h"
#include "model/images/imageadjustments.h"

// Applies the record to the picture in place. With IBitmapTransform: vertical mirror, horizontal
// mirror, then the turn (Orientation 1, 2, 3 as 0.25, 0.5, 0.75 of a turn; other values turn
// nothing). Without it the mirrors go through MirrorBitmap: a vertical mirror with a quarter or
// three-quarter turn is a left-right mirror before the turn, any other vertical mirror is done after
// the turn and the horizontal mirror as a quarter turn, left-right mirror, three-quarter turn. Then
// the look-up table when the entry holds one, then sharpening when it is on and the picture offers
// IBitmapTransform (without it no sharpening, still true).
// False when a mirror or a turn fails: the steps done stay done. A failing sharpen or table call,
// or asking for IBitmapTransform failing other than with E_NOINTERFACE, raises _com_error.
bool ApplyImageAdjustments(IBitmap *picture, const ImageAdjustments &adjustments);

// Mirrors the picture left to right through a raster processor (IBitmap::Process); true on success.
bool MirrorBitmap(IBitmap *picture);

// The small copy of an imported picture the import dialogs show: about 64 KiB of 24-bit pixels at
// the source's aspect ratio (factor sqrt(65536 / (w h 3)), sides truncated), scaled only when both
// sides shrink, with Resize when `resizeDraftOnly` (the option ResizeDraftOnly, which the caller
// reads on the main thread) else with Resample. The source is not changed. Null when no picture
// object can be made; a failing copy, size or scaling call raises _com_error.
ComPtr<IBitmap> MakeImportThumbnail(IBitmap *source, bool resizeDraftOnly);
