#pragma once
// The frame value: a frame record (hvzImage::THvzFrame, records.h) as a VARIANT, the form in which the
// designer hands frames around. Its type is VT_ARRAY|VT_I1, a one-dimensional array of the record's
// 48 bytes as records.h lays them out. IImageItems (image.h) reads and writes item frames in it too.
#include "imaging/include/hvz/records.h"
#include "platform/com/variant.h"

namespace hvzImage {

constexpr VARTYPE kFrameValueType = VT_ARRAY | VT_I1;
constexpr ULONG kFrameValueBytes = sizeof(THvzFrame);

// A new frame value holding the frame; std::bad_alloc when memory runs out.
Variant MakeFrameValue(const THvzFrame &frame);

// The frame a value holds. A VT_BYREF|VT_VARIANT value is read as the value it refers to, and an
// array held by reference through its reference. A value holding no array raises
// std::invalid_argument ("Invalid argument"); an array of anything but 48 one-byte elements along
// its first dimension gives the unit frame {2, 0, 0, 1, 1, 0}.
THvzFrame ReadFrameValue(const VARIANT &value);

} // namespace hvzImage
