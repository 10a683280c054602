#pragma once
// Playing an enhanced metafile (EMF) onto a painter: our own player for the records the component's
// graphics use, each record first passed through libUEMF's record safety check. The subset: the
// header; window and viewport origins and extents under the map modes MM_TEXT, MM_ISOTROPIC and
// MM_ANISOTROPIC; the world transform; pens, brushes and fonts created, selected and deleted, with
// the stock objects; saving and restoring the state; polylines, polygons and polybeziers in their
// 16- and 32-bit forms with the current position; rectangles, ellipses, round rectangles; paths
// (begin, end, close figure, fill, stroke); text with ExtTextOutW in its colour, alignment and
// background mode; pictures with StretchDIBits and BitBlt. Other records are skipped.
#include "platform/graphics/gditypes.h"

#include <QByteArray>
#include <QRectF>

class QPainter;

namespace imaging {

// Bounds of a playback: no more states saved at once, no more points in one record or one path.
constexpr int kMaxSavedStates = 256;
constexpr qint64 kMaxPathPoints = qint64(1) << 22;

// Plays emf (a metafile parseMetafile accepted) with its frame mapped onto target, in the painter's
// coordinates. Colours and picture pixels are drawn as hdc's colour management converts them
// (DeviceColour, ConvertDevicePixels). The painter's state is restored afterwards. A damaged record
// (one the safety check refuses, an object index outside the table or naming nothing, more saved
// states than kMaxSavedStates, a restore of a state never saved, too many points, a picture the DIB
// reader refuses) stops the playback with HR_ERROR_INVALID_DATA (failure.h); what was drawn before it
// stays. Text outside a program with a QGuiApplication stops it with E_UNEXPECTED. A frame without
// area draws nothing.
void playEmf(HDC hdc, const QByteArray &emf, QPainter &painter, const QRectF &target);

} // namespace imaging
