#pragma once
// How an image holder looks on a device: the window of its picture that its placement shows (the same
// crop the renderer cuts for image export), and the rendition of picture, mask and background in a
// frame of device pixels by fill mode.
#include "imaging/src/filters/colourfilter.h"
#include "imaging/src/pictures/picture.h"
#include "platform/graphics/gditypes.h"
#include "platform/types.h"

#include <QRect>
#include <QSize>

#include <vector>

struct HolderPlacement;

namespace imaging {

// The part of a width x height picture the placement shows, in its pixels; it may reach past the
// picture (that area shows nothing). Neutral placements show the whole picture; an empty rectangle
// when nothing is shown. Offsets move by whole pixels, zoom grows or shrinks about the centre, and a
// trim cuts the largest centred part of its proportion, its larger side along the longer side.
QRect placementWindow(int width, int height, const HolderPlacement &placement);
// The window moved inside the picture where it fits (else centred on it): no empty band.
QRect correctedWindow(const QRect &window, int width, int height);

// The ARGB pixels with their colours converted by hdc's colour management, premultiplied. Fails
// (failure.h) when the colours cannot be converted.
QImage deviceColours(HDC hdc, const QImage &argb);

// What a rendition is made of: the picture, the holder's mask (null: the picture's own) and
// background (null: none), all with their pixels, and the filters applied to the composite in turn.
struct HolderLayers {
    const Picture *picture = nullptr;
    const Picture *mask = nullptr;
    const Picture *background = nullptr;
    std::vector<FilterRecipe> filters;
};

// The holder drawn into size device pixels, of which only part is made: the window (corrected:
// correctedWindow) placed by fill mode (1 fit, 3 stretch, else fill) and alignment, the picture over
// the background through the mask (stretched over the whole picture; the background fills the
// picture's area), through the filters, converted by hdc's colour management, as premultiplied ARGB. Uncovered pixels
// are transparent. At final quality a shrinking picture is area averaged, else sampled bilinearly. Fails (failure.h)
// when the colours cannot be converted.
QImage holderRendition(HDC hdc, const HolderLayers &layers, const HolderPlacement &placement, bool corrected,
                       bool finalQuality, const QSize &size, const QRect &part);

} // namespace imaging
