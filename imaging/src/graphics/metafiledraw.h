#pragma once
// Drawing a metafile through a device context: the one path of IGraphic::Draw and the graphic holders.
// A graphic's colours are always sRGB, whatever source colour space the context holds; the context's
// device profile, proof target and intent apply as to anything drawn into it.
#include "imaging/src/graphics/metafile.h"
#include "platform/graphics/gditypes.h"

#include <QRectF>

class QPainter;

namespace imaging {

// Draws metafile with its picture mapped onto target (in the painter's coordinates; the painter is
// hdc's), clipped to target. An EMF is played record by record (emfplayer.h), colours converted one by
// one; a WMF is drawn through SVG (wmfplayer.h), and when hdc manages colour it is drawn into pixels of
// the device first and converted with them. Failures (failure.h) as the players give them; what an EMF
// drew before a damaged record stays. hdc's colour state is as it was afterwards.
void drawMetafile(HDC hdc, QPainter &painter, const Metafile &metafile, const QRectF &target);

} // namespace imaging
