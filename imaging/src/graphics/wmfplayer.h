#pragma once
// Playing a Windows metafile (WMF, placeable or plain): libwmf turns it into SVG in memory, which Qt's
// SVG renderer draws. libwmf keeps state of its own, so one conversion runs at a time.
#include <QByteArray>
#include <QRectF>

class QPainter;

namespace imaging {

// What libwmf makes of a metafile: an SVG document showing the drawn part, and that part's box in
// points (1/72 inch) of the metafile's own units.
struct WmfDrawing {
    QByteArray svg;
    QRectF box;
};

// Fails with HR_ERROR_INVALID_DATA (failure.h) when libwmf cannot read or play the metafile.
WmfDrawing wmfToSvg(const QByteArray &wmf);

// Draws wmf (a metafile parseMetafile accepted) with its picture mapped onto target, in the painter's
// coordinates, clipped to target. The picture is a placeable metafile's bounding box, so that what is
// drawn keeps its place in it; for a plain metafile, the drawn part. Failures as wmfToSvg, or
// HR_ERROR_INVALID_DATA when the SVG is not valid, before anything is drawn. The painter's state is
// restored afterwards.
void playWmf(const QByteArray &wmf, QPainter &painter, const QRectF &target);

} // namespace imaging
