#pragma once
// The render context a request starts from, and the frame helpers only the renderer uses: a frame
// from a device rectangle, the unrotated overlap of two frames and a size rounded to the precision
// designs keep. The records themselves are the image component's (imaging/include/hvz/records.h).
#include "imaging/include/hvz/records.h"

// A context over the device rectangle: frame {1, 0, 0, 1.0 x 1.0, 0}, the mapping never set
// (hvzImage::kNeverSetFrameMapping) and zero trailing bytes. Callers then set the mapping with
// hvzImage::SetFrameMapping or SetFrameMappingFromFrames.
RenderContext MakeRenderContext(const RECT &device);

// The frame of a device rectangle in units 0: its centre, width and height, and the rotation given.
hvzImage::THvzFrame FrameFromRect(const RECT &rect, double rotation);

// The overlap of a and b as an unrotated frame in a's units; b is converted into them first when a is
// in inches, millimetres or twips. A frame turned by anything but 0, 0.25, 0.5 or 0.75 exactly gives
// the relative unit frame {2, 0, 0, 1.0 x 1.0, 0}; frames that do not overlap (touching ones
// included) give the zero frame {a.units, 0, 0, 0 x 0, 0}.
hvzImage::THvzFrame IntersectFrames(const hvzImage::THvzFrame &a, const hvzImage::THvzFrame &b);

// The frame with its width and height rounded half up to thousandths of an inch (units 3) or
// hundredths of a millimetre (units 4); other units, the centre and the rotation stay.
hvzImage::THvzFrame RoundFrameSize(const hvzImage::THvzFrame &frame);
