#pragma once
// The colour-correction helpers: how an image's six correction steps become the image component's
// colour table (IBitmapLut) and saturation factor (IBitmapAdjust). The arithmetic is fixed to the
// last bit (single precision where the stored factors are single), so tables stay equal across
// machines and versions.
#include "imaging/include/hvz/bitmap.h"
#include "model/images/colourcorrection.h"
#include "platform/com/variant.h"

// The colour table of the first five steps: a VT_ARRAY|VT_UI1 of 256 x 4 bytes, column-major, the
// columns the master, red, green and blue tone curves. Each colour curve has the gamma of its channel's
// step against the mean of the other two (b = step/2 - other/4 - other/4; gamma 1 + b/20 from 0 up,
// 1 + b/80 below); the master curve has the gamma of Intensity and, for a positive Contrast, the input
// window [t, 255 - t], for a negative one the output window [-t, 255 + t], with t = trunc(255 k) / 2
// for the contrast factor k of Contrast (ContrastStepToFactor). A zero correction gives four identity tables. Raises
// std::bad_alloc when the array cannot be made.
Variant ComputeColourBalance(const ColourCorrection &correction);

// The saturation factor of the Saturation step for IBitmapAdjust::SetSaturation: v / 40 * 0.8 from 0
// up, v / 20 * 0.4 below (-20..40 gives -0.4..0.8).
float CorrectionToFactor(const ColourCorrection &correction);

// Applies a colour table (as ComputeColourBalance makes it) to the picture through its IBitmapLut. A
// picture without that interface, or an empty table, is left as it is; a failing call (or asking for
// the interface failing otherwise) raises _com_error.
void ApplyColourTable(const VARIANT &table, IBitmap *picture);
