#pragma once
// Drawing a picture on a device context (IBitmap::Draw and IBitmap::DrawTo): the part of the picture
// is scaled to its size on the device, converted by the context's colour management when asked, and
// laid onto the device with the raster operation, through the mask for SRCCOPY. A JPEG picture whose
// full pixels are not decoded yet, shown whole on a window at half its size or less, is drawn from a
// reduced decode of its file (a few levels from the full decode shrunk), which leaves them undecoded.
#include "imaging/src/pictures/picturestate.h"
#include "platform/graphics/gditypes.h"
#include "platform/graphics/rect.h"
#include "platform/types.h"

namespace imaging {

// See IBitmap::Draw; fails with ComFailure (failure.h) before anything is drawn.
void drawPicture(HDC hdc, const PictureState &state, const CRect &destination, const CRect &source, DWORD rop,
                 bool manageColours);

} // namespace imaging
