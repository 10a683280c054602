/*
 * Tells whether a picture needs any import adjustment applied.
 */
#include "model/images/imageadjustments.h"

bool ImageAdjustments::IsSet() const
{
    return Orientation != 0 || FlipVertical || FlipHorizontal || Lut.IsSet() || Sharpen.On;
}
