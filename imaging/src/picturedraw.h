#pragma once
// Drawing a picture on a device context (IBitmap::Draw and IBitmap::DrawTo): the part of the picture
// is scaled to its size on the device, converted by the context's colour management when asked, and
// laid onto the device with the raster operation, through the mask for SRCCOPY.
#include "imaging/src/picture.h"
#include "platform/gditypes.h"
#include "platform/rect.h"
#include "platform/types.h"

namespace imaging {

// See IBitmap::Draw; fails with ComFailure (failure.h) before anything is drawn.
void drawPicture(HDC hdc, const Picture &picture, const CRect &destination, const CRect &source, DWORD rop,
                 bool manageColours);

} // namespace imaging
