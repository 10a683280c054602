#pragma once
// Colour helpers of the chroma-key bar: the hue, saturation and value of a COLORREF and back, with
// the truncations the spill page's strips are drawn with, and the one colour a keyer sample stands
// for.
#include "platform/types.h"
#include "platform/com/variant.h"

namespace keyer {

struct Hsv {
    int Hue = 0;           // degrees 0 to 359
    double Saturation = 0; // 0 to 1
    double Value = 0;      // 0 to 1
};

// `hue` in degrees (any value from -360 on); each channel truncated and kept to its low 8 bits.
COLORREF HsvToRgb(int hue, double saturation, double value);
// The hue truncated to whole degrees; hue and saturation 0 for a grey.
Hsv RgbToHsv(COLORREF colour);

// The average colour of a sample array: -1 unless it is two-dimensional with VT_I4 or VT_UI4
// elements and valid bounds; else bytes 0 to 2 each the truncated mean over all elements, byte 3 0.
LONG AverageSampleColour(SAFEARRAY *samples);
// The colour a keyer sample stands for: an array (also by reference) its average, a VT_I4 or VT_UI4
// its value, anything else -1.
LONG SampleColour(const VARIANT &sample);

} // namespace keyer
