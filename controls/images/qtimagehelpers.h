#pragma once
// The program's pictures for its Qt windows: named PNG pictures as pixmaps, a picture of the image
// component copied into a QImage, and a short key computed from an image's pixels, by which face
// naming knows a picture again across sessions.
#include "imaging/include/hvz/bitmap.h"
#include "platform/text/cstring.h"
#include "platform/com/unknown.h"

#include <QImage>
#include <QPixmap>
#include <QString>

// The named PNG picture of the window layer's resources ("ARROWUP", "CROSS", "IDENTIFYVOIDED" ...),
// the name matched without regard to case; a null pixmap when there is none of that name or it
// cannot be decoded.
QPixmap LoadPngResourcePixmap(const CString &name);

// A copy of the picture in the 32-bit RGB format (0xFFRRGGBB), made by letting the picture hand its
// lines to a CBmpToImage. The reference is released when the call ends. A null picture raises the
// COM error E_POINTER, a failing width or height query a COM error naming IBitmap; a picture whose
// processing fails (one wider than the raster lines carry, 21,845 pixels, among them) gives a null
// image.
QImage BitmapToQImage(ComPtr<IBitmap> picture);

// 22 characters: the MD5 digest of the image's pixel bytes, line 0 first, each line without the
// padding at its end (for 32-bit formats, which have none, every byte of the lines), in URL-safe
// Base64 without padding. Equal pictures of one size and format give equal keys.
QString MakeImageKey(const QImage &image);
