#pragma once
// Helpers both job stores and the document's topic operations share: pictures reduced or copied to
// a byte budget, pictures to and from the picture-file bytes of a stream, heights read from their
// texts, and the sort key of texts that begin with a number. CTheDocument::GetHeightFromText
// (document.h) is defined with them.
#include "document/storagetypes.h"
#include "platform/text/cstring.h"
#include "platform/storage/storageinterfaces.h"

#include <functional>

// The w x h picture reduced to fit `budget` bytes at `bytesPerPixel` (0: no budget). The factor is
// x = sqrt(budget / (w h bytesPerPixel)) (the product in 64 bits) and the new size
// (trunc(w x), trunc(h x)); when that comes out square for a picture that is not, its longer side
// gets one more pixel. Only when both sides shrink is a copy scaled to it at `bits` (24 colour,
// 8 grey), with Resize when the option ResizeDraftOnly is set, else with Resample. Otherwise the
// answer is the source itself, or with `forceCopy` an unscaled copy. Never raises: any failure (a
// picture that cannot be made, copied or scaled) gives null. The call holds its own reference to
// the source and never changes it.
IBitmapPtr MakeBitmapCopy(IBitmapPtr source, UINT32 budget, int bytesPerPixel, int bits, bool forceCopy);
// The same with the option given instead of read: the options are the main thread's, so other
// threads (the import readers) pass the value they were handed.
IBitmapPtr MakeBitmapCopy(IBitmapPtr source, UINT32 budget, int bytesPerPixel, int bits, bool forceCopy,
                          bool resizeDraftOnly);
// The same at 3 bytes and 24 bits per pixel, and at 1 byte and 8 bits.
IBitmapPtr MakeColourBitmapCopy(IBitmapPtr source, UINT32 budget, bool forceCopy);
IBitmapPtr MakeColourBitmapCopy(IBitmapPtr source, UINT32 budget, bool forceCopy, bool resizeDraftOnly);
IBitmapPtr MakeGreyBitmapCopy(IBitmapPtr source, UINT32 budget, bool forceCopy);
// The colour reduction of a picture to a job's draft of `budget` bytes (before the draft's
// adjustments), for any thread (the option given): imports make their thumbnails from it, since the
// add's draft made ahead leaves it computed.
std::function<IBitmapPtr(IBitmap *)> MakeDraftReduction(UINT32 budget, bool resizeDraftOnly);

// A new picture loaded from the picture-file bytes between the stream's position and its end (any
// format the component reads). Null, creating nothing, when there are no bytes; null when they do
// not load. A picture that cannot be made raises CMyException with the creation's result ("hr").
IBitmapPtr LoadBitmapFromBlob(IStream *blob);

// Writes the picture as a picture file into `stream` through a "~kq" file of the temporary folder
// (made exclusively, readable by the user alone, and deleted on every path): PNG when quality is 0
// or the picture has a mask, else JPEG at quality + 1 (IBitmap::SaveFile), both at 24 bits. True
// when every byte reached the stream; false with no picture, when the file cannot be made, saved or
// read, or when the stream fails or takes fewer bytes than given (what it took stays in it).
bool WriteBitmapThroughTempFile(IBitmap *picture, IStream *stream, int quality);

// The height in centimetres (truncated) of the first feet-and-inches text in `text`: feet, one or
// more ' or -, optional inches (one space may lead), an optional " (5'6" and 5-6 give 167, 5' 152).
// Without one, the text's leading integer (as _wtoi, clamped to int); 0 when there is none.
int ParseHeightText(const CString &text);

// "<number>/a/b/c": the number part is a's leading decimal number right-justified with spaces to 10
// characters (0 when it does not fit 32 bits; longer numbers are not cut), "?" when a does not start
// with a digit, "_" when a is empty. Compared as plain texts, the keys order numbered texts by their
// numbers, then the others, then the empty ones.
CString MakeLeadingNumberSortKey(const CString &a, const CString &b, const CString &c);
