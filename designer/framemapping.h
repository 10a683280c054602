#pragma once
// How the designer canvas ties a design, measured in its own units, to the pixels of its page
// rectangle: the frame mapping (the image component's render context, which it reads as it stands),
// a canvas pixel back in design units, and the helpers that move and size turned items by their
// axis-aligned box.
#include "imaging/include/hvz/records.h"
#include "platform/graphics/rect.h"

#include <cstdint>
#include <optional>

// The page rectangle in pixels, the design frame shown in it, and the mapping of that frame onto the
// rectangle (origin, device centre, design units per pixel); the reserved block stays zero.
using FrameMapping = RenderContext;

// The mapping of a design of size `design` (units, width, height) onto the pixel rectangle `page`.
// A relative design (units 2) is laid out in pixels of the page: a unit-1 frame of the page's size
// mapped one to one, the design frame that frame scaled by the design's width and height. Any other
// design is shown from its top-left corner, (0, 0) in its units, at the page's top-left pixel.
// Nothing for a page without width or height (the scale would divide by zero): the canvas then
// parses and draws nothing.
std::optional<FrameMapping> GetRenderMapping(const PageSize &design, const CRect &page);

// The pixel `pixel` of the canvas in the units of a design of size `design` shown in `page`, measured
// from the design's top-left corner. A page without width or height answers (0, 0).
hvzImage::THvzPoint PixelToDesign(const PageSize &design, const CRect &page, CPoint pixel);

// The axis-aligned box of a frame, in the frame's units.
struct FrameBox {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
};

// The box that bounds the frame at its turn (exact at quarter and half turns; the turned corners,
// rounded to five places, at any other turn).
FrameBox FrameBounds(const hvzImage::THvzFrame &frame);

// Changes `frame` so that its box becomes `box` as far as its turn allows: the change of the box's
// width and height is spread over the frame's width and height by the turn, the centre becomes the
// box's; turn and units stay. An unturned frame takes exactly the box.
void FrameFromBounds(hvzImage::THvzFrame &frame, const FrameBox &box);

// Converts `frame` into the unit code `units` (only inches, millimetres and twips convert; the turn
// stays); nothing when the codes are equal.
void ChangeFrameUnits(hvzImage::THvzFrame &frame, int32_t units);
