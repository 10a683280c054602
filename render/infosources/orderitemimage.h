#pragma once
// The picture an order item shows in a picture holder: its image on its background with the
// image's mask and crop, as an image holder item that carries the image's type.
#include "imaging/include/hvz/image.h"
#include "platform/text/cstring.h"

class CTheDocument;

// `backgroundId` empty: the image's own background. `full`: the full-size picture and background
// (a background that cannot be read full size falls back to its prepared size); otherwise the
// prepared pictures. No item when the picture cannot be copied. COM failures raise their errors.
ComPtr<IImage> MakeOrderItemImage(CTheDocument &document, const CString &imageId, const CString &backgroundId,
                                  bool full);
