#pragma once
// Copying pixels between a rectangle of a context and a bitmap.
#include "platform/graphics/dc.h"

// Replaces what `bitmap` held with a bitmap compatible with `dc` holding the pixels of `rect`.
// False when the memory context or the bitmap cannot be made.
bool CopyRectToBitmap(CBitmap &bitmap, CDC &dc, const CRect &rect);
// Copies the bitmap's pixels from its top left corner into `rect` of `dc`.
// False when the memory context cannot be made.
bool DrawBitmapToRect(CBitmap &bitmap, CDC &dc, const CRect &rect);
